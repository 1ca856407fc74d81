// The state, frame, picture and tone dumps of a headless run.
#include "host/headless/dumps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <string_view>
#include <vector>

#include "host/common/picture.h"
#include "host/common/png_file.h"
#include "host/common/square_wave.h"

namespace dovrin {

namespace {

// Each byte becomes the character of that code, so JSON (which must be UTF-8) keeps bytes
// 128-255 of window titles and glyphs as they are instead of refusing them.
std::string bytesAsText(std::string_view bytes) {
    // A byte below 128 is copied as it is and a byte from 128 up becomes two bytes of UTF-8, so
    // the result can be up to twice as long as the input and the reserve is only a first guess. No
    // two different inputs give the same text, so a reader can turn each character back into its
    // byte.
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        // Where char is signed, bytes from 128 up are negative: without this conversion they would
        // pass the test below as plain ASCII and reach the JSON unconverted.
        auto code = static_cast<unsigned char>(c);
        if (code < 0x80) {
            text += c;
        } else {
            // For example 0xE9: the top two bits (3) give 0xC3 and the low six (0x29) give 0xA9,
            // which is the UTF-8 form of U+00E9.
            text += static_cast<char>(0xC0 | (code >> 6));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return text;
}

// Only spaces at the end go; leading ones stay, as they hold the column of the text. "AB  " has
// its last non-blank at 1, so two characters are kept. A row that is empty or all spaces gives an
// empty string.
std::string withoutTrailingBlanks(const std::string& row) {
    std::size_t end = row.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : row.substr(0, end + 1);
}

nlohmann::json windowsJson(const ShellSnapshot& shell) {
    // Made an array at the start, here and in the lists below, so that with nothing to add the
    // dump shows [] and not null.
    nlohmann::json list = nlohmann::json::array();
    for (const WindowSnapshot& slot : shell.windows) {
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

// Slot 0 of the snapshot is left out, so the entry at position 0 of the JSON list is script slot
// 1. Free slots are still listed, which keeps the positions in step with the slot numbers.
nlohmann::json scriptsJson(const ShellSnapshot& shell) {
    nlohmann::json list = nlohmann::json::array();
    for (std::size_t n = 1; n < shell.scripts.size(); ++n) {
        const ScriptSnapshot& slot = shell.scripts[n];
        nlohmann::json intVars = nlohmann::json::object();
        for (const auto& [name, value] : slot.intVars) {
            // The converted names stay distinct, so no variable overwrites another here.
            intVars[bytesAsText(name)] = value;
        }
        nlohmann::json strVars = nlohmann::json::object();
        for (const auto& [name, value] : slot.strVars) {
            strVars[bytesAsText(name)] = bytesAsText(value);
        }
        // The 1-based number of the line that runs next, 0 for a free slot.
        list.push_back({{"file", bytesAsText(slot.fileName)},
                        {"line", slot.lineCount == 0 ? 0 : slot.programCounter + 1},
                        {"lineCount", slot.lineCount},
                        {"programCounter", slot.programCounter},
                        {"intVars", intVars},
                        {"strVars", strVars},
                        {"sharedString", bytesAsText(slot.sharedString)},
                        {"inputActive", slot.inputActive},
                        {"sleepStart", slot.sleepStart}});
    }
    return list;
}

nlohmann::json tmpFilesJson(const ShellSnapshot& shell) {
    nlohmann::json list = nlohmann::json::array();
    for (const TmpFileSnapshot& file : shell.tmpFiles) {
        list.push_back({{"name", bytesAsText(file.name)}, {"size", file.sizeBytes}});
    }
    return list;
}

// A program's "ran", "exitStatus" and "seconds" appear only when a runner was asked to run it, so
// a reader has to test for the keys first. An exitStatus of null means that a runner was asked but
// no status is held.
nlohmann::json programsJson(const HeadlessHost& host) {
    nlohmann::json list = nlohmann::json::array();
    for (const ProgramRecord& program : host.programsRun()) {
        nlohmann::json record = {{"name", bytesAsText(program.dosName)},
                                 {"hostPath", bytesAsText(program.hostPath.string())}};
        if (program.runnerAsked) {
            record["ran"] = program.ran;
            // Both branches are made JSON values because the two sides of the conditional need a
            // common type, and an int and a null have none.
            record["exitStatus"] =
                program.exitStatus ? nlohmann::json(*program.exitStatus) : nlohmann::json(nullptr);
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
nlohmann::json listingJson(const ShellSnapshot& shell) {
    nlohmann::json list = nlohmann::json::array();
    for (const std::string& entry : shell.listing) {
        list.push_back(bytesAsText(entry));
    }
    return list;
}

// The reason is optional: when `why` is empty the line ends after the path, without a colon.
void reportUnwritable(const std::string& path, const char* what, const std::string& why) {
    std::cerr << "dovrin-headless: cannot write the " << what << " to " << path
              << (why.empty() ? "" : ": " + why) << "\n";
}

// Lets `write` fill the file and reports it when the file cannot be opened, written or
// closed; closing is checked too, as the last of the text only reaches the file then.
template <typename Write>
bool writeDumpFile(const DumpPlace& place, const char* what, Write write) {
    // A failed open has already been reported by openDump, so this returns without a second
    // message, and `write` is never called.
    OutputFile file;
    if (!openDump(place, what, file)) {
        return false;
    }
    {
        // The stream and its buffer live in a block of their own so that they are gone before the
        // file is closed; the flush hands on what the buffer still holds while the file is open.
        // The stream's state is not looked at afterwards: the result of close() alone decides
        // between success and a report.
        OutputBuffer buffer(file);
        std::ostream out(&buffer);
        write(out);
        out.flush();
    }
    if (!file.close()) {
        reportUnwritable(place.path, what, file.error());
        return false;
    }
    return true;
}

}  // namespace

// With a folder descriptor (0 or more) the path is opened beneath that folder; a negative one
// means that the path is used by itself. A failure is reported here, so callers need only pass the
// false on.
bool openDump(const DumpPlace& place, const char* what, OutputFile& file) {
    const bool opened = place.folderFd >= 0 ? file.openBeneath(place.folderFd, place.path,
                                                               place.drive, place.stopAsked)
                                            : file.open(place.path, place.stopAsked);
    if (!opened) {
        reportUnwritable(place.path, what, file.error());
    }
    return opened;
}

// No reason yet means that the state is dumped while the run still goes on. The switch has no
// default, so a compiler can warn when a new ExitReason lacks a name; the return after it serves
// values outside the enumeration.
const char* exitReasonName(std::optional<ExitReason> reason) {
    if (!reason) {
        return "running";
    }
    switch (*reason) {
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

nlohmann::json stateJson(const ShellSnapshot& shell, const HeadlessHost& host,
                         std::optional<ExitReason> reason) {
    nlohmann::json config = nlohmann::json::array();
    for (const std::string& entry : shell.config) {
        config.push_back(bytesAsText(entry));
    }
    // Blank rows stay in the list as empty strings, so a position in it is still the row of the
    // screen.
    nlohmann::json textScreen = nlohmann::json::array();
    for (const std::string& row : shell.textScreen) {
        textScreen.push_back(bytesAsText(withoutTrailingBlanks(row)));
    }
    // The time of day from the virtual clock itself: asking the host through the clock
    // would cost a poll and move the run on.
    double timeOfDay = std::fmod(host.startTimeOfDaySeconds() + host.now(), kSecondsPerDay);
    // The time wraps at midnight: a start at 86000 s and 1000 s of run give 87000, which is 600 s
    // into the next day. "tones" holds only how many there were; writeTonesFile lists them.
    return {
        {"exitReason", exitReasonName(reason)},
        {"time", timeOfDay},
        {"displayMode", shell.displayMode},
        {"focusedWindow", shell.focusedWindow},
        {"windowCount", shell.windowCount},
        {"fullScreenActive", shell.fullScreenActive},
        {"currentScript", shell.currentScript},
        {"scriptCount", shell.scriptCount},
        {"windows", windowsJson(shell)},
        {"scripts", scriptsJson(shell)},
        {"config", config},
        {"listing", listingJson(shell)},
        {"listingCount", shell.listingCount},
        {"textScreen", textScreen},
        {"mouse",
         {{"x", shell.mouseX},
          {"y", shell.mouseY},
          {"buttons", shell.mouseButtons},
          {"visible", shell.pointerVisible}}},
        {"tmpFiles", tmpFilesJson(shell)},
        {"lastKey", bytesAsText(shell.lastKey)},
        {"idleClock", shell.idleClock},
        {"tones", host.tones().size()},
        {"passes", shell.passes},
        {"idleWaits", shell.idleWaits},
        {"framesOffered", shell.framesOffered},
        {"programsRun", programsJson(host)},
        {"messages", messagesJson(host)},
        {"notices", noticesJson(host)},
    };
}

// dump() throws on a string that is not valid UTF-8, so a new field of stateJson that holds raw
// bytes must go through bytesAsText as the others do. The 2 is the indent for each level.
bool writeStateFile(const DumpPlace& path, const ShellSnapshot& shell, const HeadlessHost& host,
                    std::optional<ExitReason> reason) {
    return writeDumpFile(path, "state", [&](std::ostream& out) {
        out << stateJson(shell, host, reason).dump(2) << "\n";
    });
}

// A binary PGM: a text header with the size and the largest value, then one byte a pixel, row
// after row with no padding. The bytes are the frame's own, without the palette that writePngFile
// applies.
bool writeFrameFile(const DumpPlace& path, const FrameView& screen) {
    return writeDumpFile(path, "frame", [&](std::ostream& out) {
        out << "P5\n" << screen.width << " " << screen.height << "\n255\n";
        // The width is widened before the multiplication, so the product is not worked out in int.
        // A frame of 320 by 200 writes 64000 bytes.
        out.write(reinterpret_cast<const char*>(screen.pixels),
                  static_cast<std::streamsize>(screen.width) * screen.height);
    });
}

bool writePngFile(const DumpPlace& path, const FrameView& screen, PointerDrawing pointer) {
    // The window host's picture: the palette's colours, and its arrow with the tip at the
    // pointer (in the current mode's pixels) when asked for.
    FrameCopy frame;
    // The picture is composed from a copy, so the pointer can be switched off below without
    // changing the caller's view.
    frame.assign(screen);
    // Asking for the pointer does not force it: it is drawn only when the screen shows it as well.
    frame.pointerVisible = pointer == PointerDrawing::Draw && screen.pointerVisible;
    std::vector<uint32_t> rgb;
    composePicture(frame, rgb);
    std::string error;
    // Encoded before the file is opened, so a picture that cannot be encoded leaves the file
    // untouched. An empty result is the sign of failure, with the reason in `error`.
    const std::vector<uint8_t> encoded = encodePng(rgb, frame.width, frame.height, error);
    if (encoded.empty()) {
        reportUnwritable(path.path, "picture", error);
        return false;
    }
    return writeDumpFile(path, "picture", [&](std::ostream& out) {
        out.write(reinterpret_cast<const char*>(encoded.data()),
                  static_cast<std::streamsize>(encoded.size()));
    });
}

namespace {

// Sorts a copy, as the host's own list is not to change. Tones with the same start keep the host's
// order: starts of 2.0, 0.5 and 2.0 come out as 0.5, then the two at 2.0 as they were.
std::vector<ToneEvent> tonesByStart(const HeadlessHost& host) {
    std::vector<ToneEvent> tones = host.tones();
    std::stable_sort(tones.begin(), tones.end(), [](const ToneEvent& a, const ToneEvent& b) {
        return a.startSeconds < b.startSeconds;
    });
    return tones;
}

// Writes the lowest `bytes` bytes of the value, least significant first: 44100 (0xAC44) in 4 bytes
// is 44 AC 00 00. `bytes` may be 4 at most, since a shift by 32 is undefined for this type.
void putLittleEndian(std::ostream& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

}  // namespace

// One line a tone: start, frequency and duration, in order of start. A run without tones gives an
// empty file and still succeeds.
bool writeTonesFile(const DumpPlace& path, const HeadlessHost& host) {
    return writeDumpFile(path, "tones", [&](std::ostream& out) {
        // Fixed notation keeps the fractions of late tones: by default a stream prints six
        // significant digits, so 12345.678 would come out as 12345.7.
        out << std::fixed << std::setprecision(6);
        for (const ToneEvent& tone : tonesByStart(host)) {
            out << tone.startSeconds << " " << tone.frequencyHz << " " << tone.durationSeconds
                << "\n";
        }
    });
}

bool writeWavFile(const DumpPlace& path, const HeadlessHost& host, double endSeconds) {
    // The window host's synthesiser at its default volume, so a recording sounds as a run in
    // the window does.
    SquareWaveSynth synth(static_cast<int>(kWavSampleRateHz), kWavVolumePercent);
    // A tone that outlasts the run lengthens the recording: with an end of 10 s, a tone of 2 s
    // that starts at 9.5 s moves it to 11.5 s.
    for (const ToneEvent& tone : host.tones()) {
        synth.addTone(tone);
        endSeconds = std::max(endSeconds, tone.startSeconds + tone.durationSeconds);
    }
    // At most an hour of sound, so that a run with a long time limit cannot fill the disk.
    endSeconds = std::clamp(endSeconds, 0.0, 3600.0);
    // The clamp has to come first, as a negative length cannot be converted to a size. A length of
    // 0 gives no samples, and the file is then just its header of 44 bytes.
    std::vector<int16_t> samples(static_cast<std::size_t>(endSeconds * kWavSampleRateHz));
    synth.render(samples.data(), static_cast<int>(samples.size()), 0.0);
    return writeDumpFile(path, "sound", [&](std::ostream& out) {
        const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
        out.write("RIFF", 4);
        // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk
        // and 8 for the head of the data chunk make 36. With 1000 samples the data is 2000 bytes,
        // this field 2036 and the file 2044.
        putLittleEndian(out, 36 + dataBytes, 4);
        out.write("WAVEfmt ", 8);
        putLittleEndian(out, 16, 4);  // format chunk size
        putLittleEndian(out, 1, 2);   // PCM
        putLittleEndian(out, 1, 2);   // mono
        // The rate, the bytes a second, the bytes a frame and the bits a sample depend on one
        // another and on the mono, 16-bit samples; a change to one of these means changing the
        // others and dataBytes too.
        putLittleEndian(out, kWavSampleRateHz, 4);
        putLittleEndian(out, kWavSampleRateHz * 2, 4);  // bytes a second
        putLittleEndian(out, 2, 2);                     // bytes a sample frame
        putLittleEndian(out, 16, 2);                    // bits a sample
        out.write("data", 4);
        putLittleEndian(out, dataBytes, 4);
        for (int16_t sample : samples) {
            // The cast keeps the bit pattern of negative samples: -2 becomes 0xFFFE and is written
            // as FE FF.
            putLittleEndian(out, static_cast<uint16_t>(sample), 2);
        }
    });
}

}  // namespace dovrin
