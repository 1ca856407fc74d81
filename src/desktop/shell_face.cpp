// The shell's face for hosts: the snapshot of its tables and screen, the run behind a pointer
// so that hosts need none of the core's headers, and the names and the font they take from
// the core.
#include "desktop/shell_face.h"

#include "desktop/shell.h"
#include "machine/dos_names.h"
#include "machine/font.h"

namespace dovrin {

// The face's tables have the core's sizes, so the copies below read no entry past them.
static_assert(std::tuple_size_v<decltype(ShellSnapshot::windows)> == WindowManager::kPositions);
// Slots are numbered from 1, so the table has one entry more than there are slots, and slot n can
// be copied to entry n without shifting.
static_assert(std::tuple_size_v<decltype(ShellSnapshot::scripts)> == ScriptEngine::kSlots + 1);
static_assert(std::tuple_size_v<decltype(ShellSnapshot::config)> ==
              std::tuple_size_v<decltype(ConfigTable::entries)>);

namespace {

// Both snapshot() and scriptSnapshot() build their result here. Strings and tables are copied, so
// the result stays as it was when the script runs on.
ScriptSnapshot snapshotOf(const ScriptSlot& slot) {
    ScriptSnapshot script;
    script.fileName = slot.fileName;
    script.lineCount = slot.lineCount;
    script.programCounter = slot.programCounter;
    // Declared variables start at entry 1 and the count is inclusive: with a count of 2, entries 1
    // and 2 are copied. The second bound keeps the index below kVariables whatever the count says.
    for (int k = 1; k <= slot.intVarCount && k < ScriptSlot::kVariables; ++k) {
        script.intVars.emplace_back(slot.intVarNames[static_cast<std::size_t>(k)],
                                    slot.intVarValues[static_cast<std::size_t>(k)]);
    }
    for (int k = 1; k <= slot.strVarCount && k < ScriptSlot::kVariables; ++k) {
        script.strVars.emplace_back(slot.strVarNames[static_cast<std::size_t>(k)],
                                    slot.strVarValues[static_cast<std::size_t>(k)]);
    }
    // The loop above starts at 1 and so passes over entry 0, which is copied on its own here.
    script.sharedString = slot.strVarValues[0];
    script.inputActive = slot.inputActive;
    script.sleepStart = slot.sleepStart;
    // The whole table is taken, whatever lineCount says, so an index into these lines equals the
    // script's own line index.
    script.lines.assign(slot.lines.begin(), slot.lines.end());
    return script;
}

}  // namespace

ShellSnapshot Shell::snapshot() const {
    ShellSnapshot shot;
    shot.displayMode = static_cast<int16_t>(values.displayMode());
    shot.focusedWindow = values.focusedWindow();
    shot.windowCount = values.windowCount();
    shot.fullScreenActive = values.fullScreenActive();
    shot.currentScript = values.currentScript();
    shot.scriptCount = scripts.scriptCount();
    shot.bootScriptName = settings.bootScriptName;
    for (std::size_t n = 0; n < shot.windows.size(); ++n) {
        const WindowSlot& slot = windows.windows[n];
        // The values are matched to WindowSnapshot's members by position. Several neighbours share
        // the type int16_t, so reordering the members there would still compile and mix the values
        // up.
        shot.windows[n] = {slot.left,   slot.top,   slot.width,
                           slot.height, slot.title, static_cast<int16_t>(slot.kind),
                           slot.owner,  slot.textX, slot.textY};
    }
    for (std::size_t n = 1; n <= ScriptEngine::kSlots; ++n) {
        shot.scripts[n] = snapshotOf(scripts.slots()[n]);
    }
    shot.config = config.entries;
    // Listing entries start at 1 but the vector at 0: entry 1 becomes listing[0]. The count is
    // copied separately below, unclipped by the kEntries bound.
    for (int i = 1; i <= listing.listingCount && i < ListingTable::kEntries; ++i) {
        shot.listing.push_back(listing.entries[static_cast<std::size_t>(i)]);
    }
    shot.listingCount = listing.listingCount;
    shot.textScreen = machine.display.textCells();
    shot.mouseX = machine.input.mouseX();
    shot.mouseY = machine.input.mouseY();
    shot.mouseButtons = machine.input.mouseButtons();
    shot.pointerVisible = machine.mouse.visible();
    const DosServices& dos = machine.dos;
    // The folder is listed anew at each call, so this part of the snapshot comes from the drive
    // and not from a table in memory.
    for (const DosDirectoryEntry& entry : dos.listFolder(dos.currentPath() + "\\tmp")) {
        if (!entry.isFolder) {
            shot.tmpFiles.push_back({entry.dosName(), entry.sizeBytes});
        }
    }
    shot.lastKey = values.lastKey();
    shot.idleClock = values.idleClock();
    shot.passes = passes_;
    shot.idleWaits = idleWaits_;
    shot.framesOffered = machine.frames.framesOffered();
    return shot;
}

FrameView Shell::screen() const {
    return machine.display.frameView(machine.mouse.visible(), machine.input.mouseX(),
                                     machine.input.mouseY());
}

// Passes the engine's statements on to the host's watcher in the face's own terms.
class ShellFace::StatementRelay : public ScriptEngine::StatementObserver {
public:
    explicit StatementRelay(StatementWatcher& watcher) : watcher_(watcher) {}
    void statementRuns(int slot, const ScriptSlot& script, int16_t line) override {
        // `line` indexes the script's lines unchecked, so it must be a valid line of the slot. The
        // watcher receives views, and has to copy any text it wants to keep after the call.
        watcher_.statementRuns(slot, script.fileName, line,
                               script.lines[static_cast<std::size_t>(line)]);
    }

    StatementWatcher& watcher() const { return watcher_; }

private:
    StatementWatcher& watcher_;
};

ShellFace::ShellFace(Host& host, std::filesystem::path driveRoot, ShellSettings settings)
    : shell_(std::make_unique<Shell>(host, std::move(driveRoot))) {
    // The settings arrive after the Shell is constructed, so its constructor cannot depend on
    // them; they are in place before run() can be called.
    shell_->settings = std::move(settings);
}

// Defined here because the header only declares Shell and StatementRelay, and a unique_ptr needs
// the complete type to delete its object.
ShellFace::~ShellFace() = default;

ExitReason ShellFace::run() {
    return shell_->run();
}

void ShellFace::finishStoppedRun() {
    shell_->finishStoppedRun();
}

ShellSnapshot ShellFace::snapshot() const {
    return shell_->snapshot();
}

FrameView ShellFace::screen() const {
    return shell_->screen();
}

ScriptSnapshot ShellFace::scriptSnapshot(int slot) const {
    // A slot number out of range gives a default snapshot, whose lineCount of 0 reads like a free
    // slot.
    if (slot < 1 || slot > ScriptEngine::kSlots) {
        return {};
    }
    return snapshotOf(shell_->scripts.slots()[static_cast<std::size_t>(slot)]);
}

std::string ShellFace::setScriptVariable(int slot, std::string_view name, std::string_view value) {
    // The range test comes first, so the table is not indexed with a bad slot number.
    if (slot < 1 || slot > ScriptEngine::kSlots ||
        shell_->scripts.slots()[static_cast<std::size_t>(slot)].lineCount == 0) {
        return "no script is loaded in slot " + std::to_string(slot);
    }
    ScriptSlot& script = shell_->scripts.slot(slot);
    if (!name.empty() && name.back() == '%') {
        const int index = shell_->scripts.findIntVariable(slot, name);
        // Index 0 means that the name was not found, which works because declared variables start
        // at 1.
        if (index == 0) {
            return "the script has no integer " + std::string(name);
        }
        std::string digits(value);
        const std::size_t sign = !digits.empty() && (digits[0] == '-' || digits[0] == '+') ? 1 : 0;
        // Refuses an empty text, a lone sign, more than six digits and anything but digits after
        // the sign. Six digits at most also keep std::stol from overflowing: "70000" passes here
        // and is refused by the range test below, while "1234567" already stops here.
        if (digits.size() <= sign || digits.size() > sign + 6 ||
            digits.find_first_not_of("0123456789", sign) != std::string::npos) {
            return "\"" + digits + "\" is no whole number";
        }
        const long number = std::stol(digits);
        if (number < INT16_MIN || number > INT16_MAX) {
            return digits + " is outside -32768 to 32767";
        }
        script.intVarValues[static_cast<std::size_t>(index)] = static_cast<int16_t>(number);
        return {};
    }
    if (!name.empty() && name.back() == '$') {
        const int index = shell_->scripts.findStringVariable(slot, name);
        // Returning on 0 also protects string entry 0: writing there would change what all
        // undeclared names read.
        if (index == 0) {
            return "the script has no string " + std::string(name);
        }
        if (value.size() > DosFiles::kMaxLineLength) {
            return "a string holds at most " + std::to_string(DosFiles::kMaxLineLength) +
                   " characters";
        }
        script.strVarValues[static_cast<std::size_t>(index)] = std::string(value);
        return {};
    }
    return "\"" + std::string(name) + "\" names no variable (it ends in % or $)";
}

void ShellFace::watchStatements(StatementWatcher* watcher) {
    StatementRelay* relay = nullptr;
    if (watcher != nullptr) {
        // Watchers are matched by address, so setting the same one again reuses its relay and the
        // list grows only with new watchers.
        for (const std::unique_ptr<StatementRelay>& kept : relays_) {
            if (&kept->watcher() == watcher) {
                relay = kept.get();
            }
        }
        if (relay == nullptr) {
            // The engine is handed a plain pointer to the relay. Each relay is allocated on its
            // own, so that pointer stays good when the vector grows and moves its elements.
            relay = relays_.emplace_back(std::make_unique<StatementRelay>(*watcher)).get();
        }
    }
    shell_->scripts.setStatementObserver(relay);
}

uint64_t ShellFace::passes() const {
    return shell_->passes();
}

std::optional<std::string> plainDosName(std::string_view hostName) {
    // The name is tested as the host spells it and put in capitals only afterwards.
    if (!isShortName(hostName)) {
        return std::nullopt;
    }
    return upperCase(hostName);
}

std::string asciiUpperCase(std::string_view text) {
    // The same upperCase serves plainDosName, so a host that matches names through this function
    // gets the same capitals.
    return upperCase(text);
}

std::string asciiLowerCase(std::string_view text) {
    return lowerCase(text);
}

uint8_t shellFontRow(int code, int row) {
    return romFontRow(code, row);
}

}  // namespace dovrin
