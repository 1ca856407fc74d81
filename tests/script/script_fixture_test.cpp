// The script fixtures of tests/scripts: each .BAS file runs as the boot script of a shell on
// the headless host, and the expectations written at its end are checked afterwards. The
// format is described in tests/scripts/README.md.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/case_names.h"
#include "support/test_drive.h"

namespace dovrin::test {
namespace {

// Each .BAS file in the folder becomes one parameterised test. readFixture splits the file into
// the script and its trailing directives, and the test body then puts the script and any "file"
// directives on a fresh drive, boots a shell from it, schedules the keys and runs the main loop
// for a span of virtual time. Only then does Checker compare each "expect" with the state the
// shell and host are left in, so an expectation sees the end of the run and not a moment within
// it. The drive has to be filled before the shell starts, and key times can be fixed only after
// the desktop is up.
const std::filesystem::path kFixtureFolder =
    std::filesystem::path(DOVRIN_SOURCE_DIR) / "tests" / "scripts";

// The line number serves only the failure messages, so that they point into the fixture file.
struct Directive {
    int lineNumber = 0;  // 1-based line of the fixture file
    std::string kind;    // "expect", "run", "key" or "file"
    std::string text;    // what follows the colon, without blanks around it
};

// An empty error means the split succeeded; the test stops on a non-empty one before it starts a
// shell.
struct Fixture {
    std::vector<std::string> script;
    std::vector<Directive> directives;
    std::string error;  // a fault of the fixture itself
};

// Strips blanks and tabs only. A text of nothing else returns early, since substr with a start of
// npos would throw.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// The directive a line holds, if it is one.
bool parseDirective(const std::string& line, int lineNumber, Directive& directive) {
    // The prefix must stand at column one in exactly this spelling: "' key: 1.5 enter" gives kind
    // "key" and text "1.5 enter". Any other line leaves the directive untouched and counts as
    // script text.
    for (const char* kind : {"expect", "run", "key", "file"}) {
        const std::string prefix = std::string("' ") + kind + ":";
        if (line.rfind(prefix, 0) == 0) {
            directive = {lineNumber, kind, trimmed(std::string_view(line).substr(prefix.size()))};
            return true;
        }
    }
    return false;
}

Fixture readFixture(const std::filesystem::path& path) {
    // Binary mode hands over the line ends as they are stored; the loop below removes them itself.
    std::ifstream in(path, std::ios::binary);
    const std::string contents((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A line end closes a line and opens no new one, so "a\r\nb\r\n" gives two lines, while a last
    // line without a line end is still kept.
    while (start < contents.size()) {
        std::size_t end = contents.find('\n', start);
        if (end == std::string::npos) {
            end = contents.size();
        }
        std::string line = contents.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        start = end + 1;
    }

    Fixture fixture;
    // The directives are the trailing block of directive (and blank) lines.
    std::size_t scriptEnd = lines.size();
    // Walks up from the last line. scriptEnd is both the count of lines not yet taken and the
    // 1-based number of the line being looked at, which is why it goes into the directive as it
    // stands.
    while (scriptEnd > 0) {
        Directive directive;
        const std::string& line = lines[scriptEnd - 1];
        if (parseDirective(line, static_cast<int>(scriptEnd), directive)) {
            // The walk goes upwards, so inserting at the front restores the order of the file.
            fixture.directives.insert(fixture.directives.begin(), directive);
        } else if (!trimmed(line).empty()) {
            // The first line that is neither blank nor a directive is the script's last line;
            // blank lines below it are dropped from the script.
            break;
        }
        --scriptEnd;
    }
    fixture.script.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(scriptEnd));
    // A directive still found here has a script line somewhere below it. It was not collected, so
    // an expectation in it would never be checked; the fixture is refused instead. With several
    // such lines, the last one is reported.
    for (std::size_t i = 0; i < fixture.script.size(); ++i) {
        Directive ignored;
        if (parseDirective(fixture.script[i], static_cast<int>(i) + 1, ignored)) {
            fixture.error = "line " + std::to_string(i + 1) +
                            ": a directive above a script line (directives go at the end)";
        }
    }
    return fixture;
}

// Names are matched in lower case only. Any other name stands for its first character, so "q" is
// the q key, and "Enter" would type a capital E.
KeyStroke keyNamed(const std::string& name) {
    if (name == "enter") {
        return asciiKey('\r');
    }
    if (name == "esc") {
        return asciiKey(27);
    }
    if (name == "tab") {
        return asciiKey(9);
    }
    if (name == "space") {
        return asciiKey(' ');
    }
    if (name == "backspace") {
        return asciiKey(8);
    }
    if (name == "up") {
        return extendedKey(72);
    }
    if (name == "down") {
        return extendedKey(80);
    }
    return asciiKey(name.empty() ? ' ' : name[0]);
}

// The text between the first double quote and the last one of the text.
std::string quotedText(const std::string& text) {
    // Taking the outermost quotes keeps inner ones: from = "say "hi" now" comes say "hi" now.
    const auto open = text.find('"');
    const auto close = text.rfind('"');
    // No quote at all and a single quote both give the empty text; for a single one the length
    // below would wrap round to a huge value.
    if (open == std::string::npos || close == open) {
        return {};
    }
    return text.substr(open + 1, close - open - 1);
}

// Reads words and integers off an expectation.
class Words {
public:
    // The words are consumed from left to right, so callers must ask for them in the order they
    // are written.
    explicit Words(const std::string& text) : in_(text) {}
    // Gives "" once the text is used up; checkWindow ends its loop on that.
    std::string word() {
        std::string w;
        in_ >> w;
        return w;
    }
    // The whole word must be a number: "12x" stops after two of three characters and fails. stol
    // throws on an empty, non-numeric or too large word, which also counts as a failure. The value
    // may have been changed even when false is returned.
    bool number(long& value) {
        std::string w = word();
        try {
            std::size_t used = 0;
            value = std::stol(w, &used);
            return used == w.size();
        } catch (...) {
            return false;
        }
    }
    // An optional slot number 1-5 before a name.
    int slotOr(int fallback, std::string& next) {
        // For "2 n% = 5" this returns 2 with next set to "n%"; for "n% = 5" it returns the
        // fallback and next is the same "n%". The word after the slot is always consumed, so the
        // caller must not read it again.
        next = word();
        if (next.size() == 1 && next[0] >= '1' && next[0] <= '5') {
            const int slot = next[0] - '0';
            next = word();
            return slot;
        }
        return fallback;
    }

private:
    std::istringstream in_;
};

// Evaluates one expectation at a time against the finished run. Every path answers with a string,
// so a malformed expectation fails the test just as a wrong value does.
class Checker {
public:
    // Holds references into the run, which must therefore outlive the checker.
    Checker(ShellRun& run, bool shutDown) : run_(run), shell_(run.shell), shutDown_(shutDown) {}

    // "" when the expectation holds, else what was found.
    std::string check(const std::string& text) {
        Words words(text);
        const std::string what = words.word();
        if (what == "int" || what == "str" || what == "undeclared") {
            return checkVariable(what, words, text);
        }
        if (what == "pc" || what == "lineCount") {
            std::string next;
            // The slot is optional, so next should be the "=" either way: "pc 2 = 7" looks at slot
            // 2 and "pc = 7" at slot 1.
            const int slot = words.slotOr(1, next);
            long expected = 0;
            if (next != "=" || !words.number(expected)) {
                return "cannot read the expectation";
            }
            const ScriptSlot& s = shell_.scripts.slots()[static_cast<std::size_t>(slot)];
            return same(what == "pc" ? s.programCounter : s.lineCount, expected);
        }
        if (what == "currentScript" || what == "scriptCount" || what == "windowCount" ||
            what == "focusedWindow" || what == "beeps" || what == "tones") {
            long expected = 0;
            if (words.word() != "=" || !words.number(expected)) {
                return "cannot read the expectation";
            }
            return same(counter(what), expected);
        }
        if (what == "tone") {
            long index = 0;
            long frequency = 0;
            if (!words.number(index) || !words.number(frequency)) {
                return "cannot read the expectation";
            }
            const auto& tones = run_.host.tones();
            // The index counts from 0 in the order of the host's list, so "tone 0 440" is about
            // its first tone.
            if (index < 0 || static_cast<std::size_t>(index) >= tones.size()) {
                return "only " + std::to_string(tones.size()) + " tones";
            }
            const double found = tones[static_cast<std::size_t>(index)].frequencyHz;
            // Fixtures give whole numbers, while the host records a fractional frequency: 440
            // accepts 440.4 but not 440.6.
            return std::abs(found - static_cast<double>(frequency)) <= 0.5
                       ? ""
                       : "found " + std::to_string(found) + " Hz";
        }
        if (what == "text" || what == "no") {
            if (what == "no" && words.word() != "text") {
                return "cannot read the expectation";
            }
            // Taken from the full text and not from the words, which would lose the blanks inside
            // the quotes.
            const std::string wanted = quotedText(text);
            bool shown = false;
            for (const std::string& row : shell_.machine.display.textCells()) {
                // Each row is searched by itself, so a text that runs on into the next row is not
                // found.
                shown = shown || row.find(wanted) != std::string::npos;
            }
            // One comparison serves both forms: "text" holds when the text is shown, "no text"
            // when it is not.
            if (shown == (what == "text")) {
                return "";
            }
            return shown ? "the text is shown" : "the text is not shown";
        }
        if (what == "pixel") {
            long x = 0;
            long y = 0;
            long colour = 0;
            // The operands are evaluated in order, which reads "10 20 = 14" as x, y, the sign and
            // the colour.
            if (!words.number(x) || !words.number(y) || words.word() != "=" ||
                !words.number(colour)) {
                return "cannot read the expectation";
            }
            return same(shell_.machine.display.getPixel(static_cast<int>(x), static_cast<int>(y)),
                        colour);
        }
        if (what == "window" || what == "title") {
            return checkWindow(what, words, text);
        }
        if (what == "exit") {
            const std::string sign = words.word();
            const std::string wanted = words.word();
            if (sign != "=" || (wanted != "shutdown" && wanted != "running")) {
                return "cannot read the expectation";
            }
            const bool ended = shutDown_;
            return ended == (wanted == "shutdown") ? "" : ended ? "it shut down" : "still running";
        }
        return "unknown expectation";
    }

private:
    static std::string same(long found, long expected) {
        return found == expected ? "" : "found " + std::to_string(found);
    }

    long counter(const std::string& what) const {
        if (what == "currentScript") {
            return shell_.snapshot().currentScript;
        }
        if (what == "scriptCount") {
            return shell_.snapshot().scriptCount;
        }
        if (what == "windowCount") {
            return shell_.snapshot().windowCount;
        }
        if (what == "focusedWindow") {
            return shell_.snapshot().focusedWindow;
        }
        const auto& tones = run_.host.tones();
        if (what == "tones") {
            return static_cast<long>(tones.size());
        }
        // What is left is "beeps": tones within half a hertz of 800 Hz, whichever statement played
        // them. They are counted among "tones" as well.
        return std::count_if(tones.begin(), tones.end(), [](const ToneEvent& t) {
            return std::abs(t.frequencyHz - 800) < 0.5;
        });
    }

    // The first word is already consumed, so the words go on with an optional slot and the name.
    std::string checkVariable(const std::string& what, Words& words, const std::string& text) {
        std::string name;
        const int slot = words.slotOr(1, name);
        const ScriptSlot& s = shell_.scripts.slots()[static_cast<std::size_t>(slot)];
        const int intIndex = shell_.scripts.findIntVariable(slot, name);
        const int stringIndex = shell_.scripts.findStringVariable(slot, name);
        if (what == "undeclared") {
            // The name must be missing from both tables; index 0 stands for not found in either.
            return intIndex == 0 && stringIndex == 0 ? "" : "it is declared";
        }
        if (words.word() != "=") {
            return "cannot read the expectation";
        }
        if (what == "int") {
            long expected = 0;
            if (!words.number(expected)) {
                return "cannot read the expectation";
            }
            // Has to come before the value is read, or entry 0 would be compared as if it were the
            // variable.
            if (intIndex == 0) {
                return "not declared";
            }
            return same(s.intVarValues[static_cast<std::size_t>(intIndex)], expected);
        }
        if (stringIndex == 0) {
            return "not declared";
        }
        const std::string& found = s.strVarValues[static_cast<std::size_t>(stringIndex)];
        return found == quotedText(text) ? "" : "found \"" + found + "\"";
    }

    std::string checkWindow(const std::string& what, Words& words, const std::string& text) {
        long position = 0;
        // The position indexes the window array directly, so the range is checked before the
        // access.
        if (!words.number(position) || position < 0 || position > 5) {
            return "cannot read the window position";
        }
        const WindowSlot& w = shell_.windows.windows[static_cast<std::size_t>(position)];
        if (what == "title") {
            return w.title == quotedText(text) ? "" : "found \"" + w.title + "\"";
        }
        std::string report;
        // Reads pairs such as "left 10 top 20" until the words run out. Wrong values are gathered
        // so that one failure shows them all, but an unknown field or unreadable number returns at
        // once.
        for (std::string field = words.word(); !field.empty(); field = words.word()) {
            long expected = 0;
            if (!words.number(expected)) {
                return "cannot read the value of " + field;
            }
            long found = 0;
            if (field == "left") {
                found = w.left;
            } else if (field == "top") {
                found = w.top;
            } else if (field == "width") {
                found = w.width;
            } else if (field == "height") {
                found = w.height;
            } else if (field == "kind") {
                found = static_cast<int>(w.kind);
            } else if (field == "owner") {
                found = w.owner;
            } else if (field == "textX") {
                found = w.textX;
            } else if (field == "textY") {
                found = w.textY;
            } else {
                return "unknown window field " + field;
            }
            if (found != expected) {
                report += field + " " + std::to_string(found) + " ";
            }
        }
        return report.empty() ? "" : "found " + report;
    }

    ShellRun& run_;
    Shell& shell_;
    bool shutDown_;  // the script shut the shell down
};

// The error_code form makes a folder that cannot be opened give an empty list in place of an
// exception. The extension is compared with its case, so "X.bas" is passed over.
std::vector<std::string> fixtureNames() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(kFixtureFolder, error)) {
        if (entry.path().extension() == ".BAS") {
            names.push_back(entry.path().filename().string());
        }
    }
    // The order of a directory listing is unspecified; sorting keeps the order of the tests the
    // same everywhere.
    std::sort(names.begin(), names.end());
    return names;
}

class ScriptFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(ScriptFixture, Runs) {
    const Fixture fixture = readFixture(kFixtureFolder / GetParam());
    ASSERT_TRUE(fixture.error.empty()) << GetParam() << ": " << fixture.error;
    ASSERT_FALSE(fixture.script.empty()) << GetParam() << ": no script";

    TestDrive drive;
    drive.writeBootScript(fixture.script);
    // Virtual seconds to run when the fixture has no "run" directive; with several, the last one
    // counts.
    double seconds = 2;
    std::vector<std::pair<double, KeyStroke>> keys;
    for (const Directive& d : fixture.directives) {
        std::istringstream in(d.text);
        if (d.kind == "run") {
            ASSERT_TRUE(in >> seconds) << GetParam() << ":" << d.lineNumber << ": " << d.text;
        } else if (d.kind == "key") {
            double at = 0;
            std::string name;
            ASSERT_TRUE(in >> at >> name) << GetParam() << ":" << d.lineNumber << ": " << d.text;
            // Kept aside with its relative time, because the start it counts from is known only
            // after the boot.
            keys.emplace_back(at, keyNamed(name));
        } else if (d.kind == "file") {
            std::string path;
            // The path ends at the first blank and the rest of the line is the contents: "DATA.TXT
            // a b" writes the single line "a b".
            ASSERT_TRUE(in >> path) << GetParam() << ":" << d.lineNumber << ": " << d.text;
            std::string contents;
            std::getline(in, contents);
            drive.writeFile(path, trimmed(contents) + "\r\n");
        }
    }

    // Times count from the first pass of the main loop; the boot before it takes a few
    // virtual seconds of its own.
    ShellRun run(drive);
    ASSERT_EQ(run.shell.startup(), std::nullopt) << GetParam();
    run.shell.boot();
    run.shell.showDesktop();
    // Taken after the boot and the desktop, so that a key at 0.5 falls half a second into the
    // script's run whatever the boot took.
    const double start = run.host.now();
    for (const auto& [at, key] : keys) {
        run.host.scheduleKey(start + at, key);
    }
    run.runPassesFor(seconds);

    // Whether the program ended is read once here, after the last pass, for the "exit"
    // expectation.
    Checker checker(run, run.shell.values.programEnded());
    for (const Directive& d : fixture.directives) {
        if (d.kind == "expect") {
            const std::string found = checker.check(d.text);
            // EXPECT and not ASSERT, so one run reports all the expectations that fail.
            EXPECT_TRUE(found.empty())
                << GetParam() << ":" << d.lineNumber << ": expect: " << d.text << " -- " << found;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptFixture, ::testing::ValuesIn(fixtureNames()),
                         namedBy([](const std::string& file) {
                             // gtest allows no dot in a parameter's name, so the extension goes:
                             // "END.BAS" becomes "END".
                             return std::filesystem::path(file).stem().string();
                         }));

}  // namespace
}  // namespace dovrin::test
