// The state, frame, picture and tone dumps of a headless run.
#include "host/headless/dumps.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <string_view>
#include <vector>

#include "host/common/picture.h"
#include "host/common/square_wave.h"
#include "platform/clock.h"

namespace dovrin {

namespace {

// Each byte becomes the character of that code, so JSON (which must be UTF-8) keeps bytes
// 128-255 of window titles and glyphs as they are instead of refusing them.
std::string bytesAsText(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        auto code = static_cast<unsigned char>(c);
        if (code < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | (code >> 6));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return text;
}

std::string withoutTrailingBlanks(const std::string& row) {
    std::size_t end = row.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : row.substr(0, end + 1);
}

nlohmann::json windowsJson(const Shell& shell) {
    nlohmann::json list = nlohmann::json::array();
    for (const WindowSlot& slot : shell.windows.windows) {
        list.push_back({{"left", slot.left},
                        {"top", slot.top},
                        {"width", slot.width},
                        {"height", slot.height},
                        {"title", bytesAsText(slot.title)},
                        {"kind", slot.kind},
                        {"owner", slot.owner},
                        {"textX", slot.textX},
                        {"textY", slot.textY}});
    }
    return list;
}

nlohmann::json scriptsJson(const Shell& shell) {
    nlohmann::json list = nlohmann::json::array();
    for (int n = 1; n <= ScriptEngine::kSlots; ++n) {
        const ScriptSlot& slot = shell.scripts.slots()[static_cast<std::size_t>(n)];
        nlohmann::json intVars = nlohmann::json::object();
        for (int k = 1; k <= slot.intVarCount && k < ScriptSlot::kVariables; ++k) {
            intVars[bytesAsText(slot.intVarNames[static_cast<std::size_t>(k)])] =
                slot.intVarValues[static_cast<std::size_t>(k)];
        }
        nlohmann::json strVars = nlohmann::json::object();
        for (int k = 1; k <= slot.strVarCount && k < ScriptSlot::kVariables; ++k) {
            strVars[bytesAsText(slot.strVarNames[static_cast<std::size_t>(k)])] =
                bytesAsText(slot.strVarValues[static_cast<std::size_t>(k)]);
        }
        // The 1-based number of the line that runs next, 0 for a free slot.
        list.push_back({{"file", bytesAsText(slot.fileName)},
                        {"line", slot.lineCount == 0 ? 0 : slot.programCounter + 1},
                        {"lineCount", slot.lineCount},
                        {"programCounter", slot.programCounter},
                        {"intVars", intVars},
                        {"strVars", strVars},
                        {"sharedString", bytesAsText(slot.strVarValues[0])},
                        {"inputActive", slot.inputActive},
                        {"sleepStart", slot.sleepStart}});
    }
    return list;
}

nlohmann::json tmpFilesJson(const Shell& shell) {
    const DosServices& dos = shell.machine.dos;
    nlohmann::json list = nlohmann::json::array();
    for (const DosDirectoryEntry& entry : dos.listFolder(dos.currentPath() + "\\tmp")) {
        if (entry.isFolder) {
            continue;
        }
        list.push_back({{"name", bytesAsText(entry.dosName())}, {"size", entry.sizeBytes}});
    }
    return list;
}

nlohmann::json programsJson(const HeadlessHost& host) {
    nlohmann::json list = nlohmann::json::array();
    for (const ProgramRecord& program : host.programsRun()) {
        nlohmann::json record = {{"name", bytesAsText(program.dosName)},
                                 {"hostPath", bytesAsText(program.hostPath.string())}};
        if (program.runnerAsked) {
            record["ran"] = program.ran;
            record["exitStatus"] = program.exitStatus ? nlohmann::json(*program.exitStatus)
                                                      : nlohmann::json(nullptr);
            record["seconds"] = program.seconds;
        }
        list.push_back(record);
    }
    return list;
}

// Script faults, each with where it happened.
nlohmann::json messagesJson(const HeadlessHost& host) {
    nlohmann::json list = nlohmann::json::array();
    for (const ScriptMessage& message : host.scriptMessages()) {
        list.push_back({{"slot", message.slot},
                        {"file", bytesAsText(message.file)},
                        {"line", message.line},
                        {"statement", bytesAsText(message.statement)},
                        {"text", bytesAsText(message.text)},
                        {"name", bytesAsText(message.name)}});
    }
    return list;
}

// The shell's other messages (a configuration refused, a backing file lost), as lines.
nlohmann::json noticesJson(const HeadlessHost& host) {
    nlohmann::json list = nlohmann::json::array();
    for (const std::string& line : host.messages()) {
        list.push_back(bytesAsText(line));
    }
    return list;
}

// The entries 1..listingCount as the listing table holds them.
nlohmann::json listingJson(const Shell& shell) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 1; i <= shell.listing.listingCount && i < ListingTable::kEntries; ++i) {
        list.push_back(bytesAsText(shell.listing.entries[static_cast<std::size_t>(i)]));
    }
    return list;
}

void reportUnwritable(const std::string& path, const char* what) {
    std::cerr << "dovrin-headless: cannot write the " << what << " to " << path << "\n";
}

// Lets `write` fill the file and reports it when the file cannot be opened, written or
// closed; closing is checked too, as the last of the text only reaches the file then.
template <typename Write>
bool writeDumpFile(const std::string& path, const char* what, Write write) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) {
        write(out);
        out.close();
    }
    if (!out) {
        reportUnwritable(path, what);
        return false;
    }
    return true;
}

}  // namespace

const char* exitReasonName(ExitReason reason) {
    switch (reason) {
        case ExitReason::Running:
            return "running";
        case ExitReason::Shutdown:
            return "shutdown";
        case ExitReason::NoMouse:
            return "no-mouse";
        case ExitReason::ConfigError:
            return "config-error";
        case ExitReason::Stopped:
            return "stopped";
    }
    return "stopped";
}

nlohmann::json stateJson(const Shell& shell, const HeadlessHost& host, ExitReason reason) {
    const Machine& machine = shell.machine;
    nlohmann::json config = nlohmann::json::array();
    for (const std::string& entry : shell.config.entries) {
        config.push_back(bytesAsText(entry));
    }
    nlohmann::json textScreen = nlohmann::json::array();
    for (const std::string& row : machine.display.textCells()) {
        textScreen.push_back(bytesAsText(withoutTrailingBlanks(row)));
    }
    // The time of day from the virtual clock itself: asking the host through the clock
    // would cost a poll and move the run on.
    double timeOfDay = std::fmod(host.startTimeOfDaySeconds() + host.now(), Clock::kSecondsPerDay);
    return {
        {"exitReason", exitReasonName(reason)},
        {"time", timeOfDay},
        {"displayMode", shell.values.displayMode},
        {"focusedWindow", shell.windows.focusedWindow},
        {"windowCount", shell.windows.windowCount},
        {"fullScreenActive", shell.windows.fullScreenActive},
        {"currentScript", shell.values.currentScript},
        {"scriptCount", shell.scripts.scriptCount()},
        {"windows", windowsJson(shell)},
        {"scripts", scriptsJson(shell)},
        {"config", config},
        {"listing", listingJson(shell)},
        {"listingCount", shell.listing.listingCount},
        {"textScreen", textScreen},
        {"mouse",
         {{"x", machine.input.mouseX()},
          {"y", machine.input.mouseY()},
          {"buttons", machine.input.mouseButtons()},
          {"visible", machine.mouse.visible()}}},
        {"tmpFiles", tmpFilesJson(shell)},
        {"lastKey", bytesAsText(shell.values.lastKey)},
        {"idleClock", shell.values.idleClock},
        {"tones", host.tones().size()},
        {"passes", shell.passes()},
        {"idleWaits", shell.idleWaits()},
        {"framesOffered", machine.frames.framesOffered()},
        {"programsRun", programsJson(host)},
        {"messages", messagesJson(host)},
        {"notices", noticesJson(host)},
    };
}

bool writeStateFile(const std::string& path, const Shell& shell, const HeadlessHost& host,
                    ExitReason reason) {
    return writeDumpFile(path, "state", [&](std::ostream& out) {
        out << stateJson(shell, host, reason).dump(2) << "\n";
    });
}

bool writeFrameFile(const std::string& path, const Shell& shell) {
    const DisplayDevice& display = shell.machine.display;
    return writeDumpFile(path, "frame", [&](std::ostream& out) {
        out << "P5\n" << display.width() << " " << display.height() << "\n255\n";
        const std::vector<uint8_t>& pixels = display.pixels();
        out.write(reinterpret_cast<const char*>(pixels.data()),
                  static_cast<std::streamsize>(pixels.size()));
    });
}

namespace {

// The window host's arrow, its tip at the pointer, which is in the current mode's pixels.
void drawPointer(std::vector<uint8_t>& rgb, int width, int height, const Shell& shell) {
    forEachPointerPixel(shell.machine.input.mouseX(), shell.machine.input.mouseY(), width, height,
                        [&](int x, int y, PointerInk ink) {
                            const uint8_t level = ink == PointerInk::Outline ? 0 : 255;
                            const std::size_t at =
                                (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                 static_cast<std::size_t>(x)) *
                                3;
                            rgb[at] = rgb[at + 1] = rgb[at + 2] = level;
                        });
}

}  // namespace

bool writePngFile(const std::string& path, const Shell& shell, PointerDrawing pointer) {
    const DisplayDevice& display = shell.machine.display;
    const auto& palette = display.palette();
    const std::vector<uint8_t>& pixels = display.pixels();
    std::vector<uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (uint8_t index : pixels) {
        for (uint8_t component : palette[index]) {
            rgb.push_back(static_cast<uint8_t>(component * 255 / 63));
        }
    }
    if (pointer == PointerDrawing::Draw && shell.machine.mouse.visible()) {
        drawPointer(rgb, display.width(), display.height(), shell);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(display.width());
    image.height = static_cast<png_uint_32>(display.height());
    image.format = PNG_FORMAT_RGB;
    if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
        reportUnwritable(path, "picture");
        png_image_free(&image);
        return false;
    }
    return true;
}

namespace {

std::vector<ToneEvent> tonesByStart(const HeadlessHost& host) {
    std::vector<ToneEvent> tones = host.tones();
    std::stable_sort(tones.begin(), tones.end(), [](const ToneEvent& a, const ToneEvent& b) {
        return a.startSeconds < b.startSeconds;
    });
    return tones;
}

void putLittleEndian(std::ostream& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

}  // namespace

bool writeTonesFile(const std::string& path, const HeadlessHost& host) {
    return writeDumpFile(path, "tones", [&](std::ostream& out) {
        out << std::fixed << std::setprecision(6);
        for (const ToneEvent& tone : tonesByStart(host)) {
            out << tone.startSeconds << " " << tone.frequencyHz << " " << tone.durationSeconds
                << "\n";
        }
    });
}

bool writeWavFile(const std::string& path, const HeadlessHost& host, double endSeconds) {
    // The window host's synthesiser at its default volume, so a recording sounds as a run in
    // the window does.
    SquareWaveSynth synth(static_cast<int>(kWavSampleRateHz), kWavVolumePercent);
    for (const ToneEvent& tone : host.tones()) {
        synth.addTone(tone);
        endSeconds = std::max(endSeconds, tone.startSeconds + tone.durationSeconds);
    }
    // At most an hour of sound, so that a run with a long time limit cannot fill the disk.
    endSeconds = std::clamp(endSeconds, 0.0, 3600.0);
    std::vector<int16_t> samples(static_cast<std::size_t>(endSeconds * kWavSampleRateHz));
    synth.render(samples.data(), static_cast<int>(samples.size()), 0.0);
    return writeDumpFile(path, "sound", [&](std::ostream& out) {
        const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
        out.write("RIFF", 4);
        putLittleEndian(out, 36 + dataBytes, 4);
        out.write("WAVEfmt ", 8);
        putLittleEndian(out, 16, 4);  // format chunk size
        putLittleEndian(out, 1, 2);   // PCM
        putLittleEndian(out, 1, 2);   // mono
        putLittleEndian(out, kWavSampleRateHz, 4);
        putLittleEndian(out, kWavSampleRateHz * 2, 4);  // bytes a second
        putLittleEndian(out, 2, 2);                     // bytes a sample frame
        putLittleEndian(out, 16, 2);                    // bits a sample
        out.write("data", 4);
        putLittleEndian(out, dataBytes, 4);
        for (int16_t sample : samples) {
            putLittleEndian(out, static_cast<uint16_t>(sample), 2);
        }
    });
}

}  // namespace dovrin
