// The shell as programs and hosts see it: set up a run, run it, finish a run that the host
// stopped, and read a snapshot of the tables and the screen. It names none of the core's own
// types beyond the Host seam, so a host compiles against this header and machine/host.h
// alone.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/host.h"

namespace dovrin {

class Shell;

// Why a run ended: the shutdown (Escape on the desktop or "system"), no mouse driver, a
// configuration that the desktop cannot run on, or the host stopped it (HostStopped).
enum class ExitReason { Shutdown, NoMouse, ConfigError, Stopped };

// Whether the timed pauses of startup and boot are kept, or skipped as a key typed during
// them skips them (a host restarting the shell on the same drive skips them).
enum class BootWaits { Kept, Skipped };

// How a run is set up before it starts.
struct ShellSettings {
    // The reference mode: every pass is made, each in full, and the shell never waits.
    bool everyPass = false;
    // The script of \desk that the boot sequence loads.
    std::string bootScriptName = "boot.BAS";
    BootWaits bootWaits = BootWaits::Kept;
    // A script of \desk (its DOS name) launched once the desktop shows, as a click on its
    // icon would launch it: the restart on a saved script sets it.
    std::string launchAfterBoot;
};

// One z-order position of the window table (0 is the desktop).
struct WindowSnapshot {
    int16_t left = 0;
    int16_t top = 0;
    int16_t width = 0;
    int16_t height = 0;
    std::string title;
    int16_t kind = 0;   // 0 text, 1 panel, 2 canvas
    int16_t owner = 0;  // script slot 1-5; 0 = position free
    int16_t textX = 0;
    int16_t textY = 0;
};

// One script slot; a free slot has lineCount 0.
struct ScriptSnapshot {
    std::string fileName;  // the DOS name of the script's file
    int16_t lineCount = 0;
    int16_t programCounter = 0;
    // The declared variables in the order of declaration, names with their suffix.
    std::vector<std::pair<std::string, int16_t>> intVars;
    std::vector<std::pair<std::string, std::string>> strVars;
    std::string sharedString;  // string entry 0, which every undeclared name reads
    int16_t inputActive = 0;
    float sleepStart = 0;
    std::vector<std::string> lines;  // the kept lines 0-60
};

// A file of \tmp, by its DOS name.
struct TmpFileSnapshot {
    std::string name;
    uint64_t sizeBytes = 0;
};

// The tables and counters of the shell at one moment.
struct ShellSnapshot {
    int16_t displayMode = 0;
    int16_t focusedWindow = 0;
    int16_t windowCount = 0;
    int16_t fullScreenActive = 0;
    int16_t currentScript = 0;
    int16_t scriptCount = 0;
    std::string bootScriptName;
    std::array<WindowSnapshot, 6> windows;  // positions 0-5
    std::array<ScriptSnapshot, 6> scripts;  // slots 1-5; entry 0 is never used
    std::array<std::string, 11> config;     // entries 1-10 of \dovrin.ini; 0 is never used
    std::vector<std::string> listing;       // the listing's entries 1..listingCount
    int16_t listingCount = 0;
    std::vector<std::string> textScreen;  // the text mode's rows, 80 cells each
    int16_t mouseX = 0;                   // the pointer as the input port holds it
    int16_t mouseY = 0;
    uint16_t mouseButtons = 0;
    bool pointerVisible = false;
    std::vector<TmpFileSnapshot> tmpFiles;  // the files of \tmp in listing order
    std::string lastKey;
    float idleClock = 0;
    uint64_t passes = 0;
    uint64_t idleWaits = 0;
    uint64_t framesOffered = 0;
};

// Told of every statement as the stepper begins it: the slot, the script's file, the line
// (0-60) and its text.
class StatementWatcher {
public:
    virtual ~StatementWatcher() = default;
    virtual void statementRuns(int slot, std::string_view fileName, int16_t line,
                               std::string_view text) = 0;
};

class ShellFace {
public:
    // driveRoot: the host folder mounted as drive C:.
    ShellFace(Host& host, std::filesystem::path driveRoot, ShellSettings settings = {});
    ~ShellFace();
    ShellFace(const ShellFace&) = delete;
    ShellFace& operator=(const ShellFace&) = delete;

    // Startup, boot, desktop and the main loop until the shell ends by itself or the host
    // stops it (ExitReason::Stopped). Any other exception of the host passes through.
    ExitReason run();
    // The end of a run that the host stopped (the timeline used up, the time limit, the
    // window closed): empties tmp as the shutdown does, so no backing files stay behind.
    // Call it after any final dumps.
    void finishStoppedRun();

    ShellSnapshot snapshot() const;
    // The screen as a host is shown it; the pixels are the display's own, valid until it
    // draws again.
    FrameView screen() const;
    // One script slot (1-5) as snapshot() shows it, read without the rest of the shell.
    ScriptSnapshot scriptSnapshot(int slot) const;
    // Sets a declared variable of the script in a slot (a debugger's change): an integer
    // ("n%") to a whole number from -32768 to 32767, a string ("a$") to a text no longer than
    // a line of a text file. Empty on success, else why nothing was changed.
    std::string setScriptVariable(int slot, std::string_view name, std::string_view value);
    // Watches the statements from now on; nullptr stops watching. The watcher outlives the
    // watch. A watcher may change the watch while it is told of a statement.
    void watchStatements(StatementWatcher* watcher);
    // The main-loop passes made so far; a pass runs at most one statement.
    uint64_t passes() const;

private:
    class StatementRelay;
    std::unique_ptr<Shell> shell_;
    // One relay for each watcher there has been (a few), kept while the shell lives, since
    // the statement that changed the watch still tells the relay that was watching.
    std::vector<std::unique_ptr<StatementRelay>> relays_;
};

// The names and the font of the shell, for hosts that show or match them as the shell does.

// The name that a host file keeps in the shell's listing of its folder when it is already an
// 8.3 name: the same name in capitals ("boot.bas" is listed as "BOOT.BAS"); nullopt for a
// name that the listing shows by an alias ("LONGNA~1.TXT").
std::optional<std::string> plainDosName(std::string_view hostName);

// The text with its ASCII letters in capitals, or in small letters, as the shell compares
// names and words in either case; other bytes unchanged.
std::string asciiUpperCase(std::string_view text);
std::string asciiLowerCase(std::string_view text);

// Row 0-7 of the 8x8 glyph of a code 0-255 in the shell's own font; bit 7 is the leftmost
// pixel. Out-of-range codes or rows give 0.
uint8_t shellFontRow(int code, int row);

}  // namespace dovrin
