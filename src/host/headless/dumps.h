// What a headless run writes about the shell: the state as JSON, the screen as a grey-level
// map of palette indices or as a colour picture, and the tones the speaker sounded.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "desktop/shell_face.h"
#include "host/headless/headless_host.h"
#include "host/headless/output_file.h"

namespace dovrin {

// "running" (no reason: the run goes on), "shutdown", "no-mouse", "config-error" or
// "stopped".
const char* exitReasonName(std::optional<ExitReason> reason);

// The shell's state: exit reason, time of day, the shared values, the window table, the
// script slots, the configuration, the text grid, the mouse and the files in \tmp. Text is
// stored byte for byte, each byte as the character of that code (0-255).
nlohmann::json stateJson(const ShellSnapshot& shell, const HeadlessHost& host,
                         std::optional<ExitReason> reason);

// Where a dump goes: the user's own path as given, or a timeline's path beneath the dump
// folder (folderFd), never onto the drive's own files.
struct DumpPlace {
    std::string path;
    int folderFd = -1;  // -1: the path as given
    std::optional<DriveFiles> drive;
    StopAsked stopAsked;
};

// Opens the dump's file; false, with a message on standard error naming `what`.
bool openDump(const DumpPlace& place, const char* what, OutputFile& file);

// Each writer reports a file it cannot write on standard error and returns false.
bool writeStateFile(const DumpPlace& path, const ShellSnapshot& shell, const HeadlessHost& host,
                    std::optional<ExitReason> reason);
// Binary PGM (P5, maxval 255) at the current mode's size, one palette index a pixel.
bool writeFrameFile(const DumpPlace& path, const FrameView& screen);
enum class PointerDrawing { Leave, Draw };
// PNG in the palette's colours, 6-bit components scaled to 8 bits; with PointerDrawing::Draw
// the mouse pointer, when it is shown, is drawn over the picture as a window host shows it.
bool writePngFile(const DumpPlace& path, const FrameView& screen,
                  PointerDrawing pointer = PointerDrawing::Leave);
// One line "start frequency duration" a tone, in virtual seconds and hertz, sorted by start
// (tones of the same start keep the order they sounded in).
bool writeTonesFile(const DumpPlace& path, const HeadlessHost& host);
constexpr uint32_t kWavSampleRateHz = 44100;
constexpr int kWavVolumePercent = 30;
// The speaker's tones from second 0 to `endSeconds` (or the last tone's end, if later) as a
// mono 16-bit WAV file at kWavSampleRateHz, through the window host's band-limited square-wave
// synthesiser.
bool writeWavFile(const DumpPlace& path, const HeadlessHost& host, double endSeconds);

}  // namespace dovrin
