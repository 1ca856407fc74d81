// The checker over a corpus of scripts (the test fixtures, the sample drive, the language
// page's examples and a set of generated scripts), each diagnostic confirmed by running the
// script on the headless shell:
// - a line said never to run is never reached;
// - a variable said to be undeclared is not declared whenever its line runs, and a let to an
//   undeclared integer, or a goto to no label, shows its fault on that line;
// - a line said to do nothing, or to do what another line does (an argument read from the
//   last token, a number held at its bound, a title cut), is replaced by that other line (a
//   comment, the line as the shell reads it), and the run is the same: the variables at every
//   statement, the screen, the tones and the messages;
// - a file said not to load leaves the shell without a script;
// - a line said to do something else than it shows (a quote that is not closed) runs
//   differently from the line as its author meant it, and a window kind said to be none of
//   the three is the kind of a window that the script opened;
// - a line said to run only once another is mended never runs, and its diagnostic holds in
//   the script with that line mended.
// A diagnostic that no rule confirms fails the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "script/script_checker.h"
#include "support/test_drive.h"

namespace dovrin::test {
namespace {

constexpr double kRunSeconds = 4;
constexpr std::size_t kMostSteps = 3000;

struct Step {
    int16_t line = 0;   // the loaded line's index
    std::string state;  // the slot's variables, names and values
};

// What a run of a script as the boot script did.
struct ScriptRun {
    std::vector<Step> steps;
    std::set<int> fileLinesRun;
    std::map<int, std::vector<std::string>> declaredWhenRun;  // file line -> names, per run
    std::vector<uint8_t> screen;
    std::string tones;
    std::vector<ScriptMessage> messages;
    std::set<int> windowKinds;  // of the windows that scripts own, whenever a statement ran
};

int fileLineOf(int index, int fileLines) {
    return index < 60 || fileLines <= 61 ? index + 1 : fileLines;
}

class Recorder : public ScriptEngine::StatementObserver {
public:
    Recorder(ScriptRun& run, int fileLines, const WindowManager& windows)
        : run_(run), fileLines_(fileLines), windows_(windows) {}
    void statementRuns(int, const ScriptSlot& script, int16_t line) override {
        if (script.fileName != "BOOT.BAS") {
            return;
        }
        for (const WindowSlot& window : windows_.windows) {
            if (window.owner != 0) {
                run_.windowKinds.insert(static_cast<int>(window.kind));
            }
        }
        if (run_.steps.size() >= kMostSteps) {
            // Long enough: a run and its variant are compared over their first steps.
            throw HostStopped("the script has run long enough");
        }
        std::string names;
        std::string state;
        for (int v = 1; v <= script.intVarCount; ++v) {
            names += script.intVarNames[v] + " ";
            state += script.intVarNames[v] + "=" + std::to_string(script.intVarValues[v]) + " ";
        }
        for (int v = 1; v <= script.strVarCount; ++v) {
            names += script.strVarNames[v] + " ";
            state += script.strVarNames[v] + "=\"" + script.strVarValues[v] + "\" ";
        }
        state += "\"" + script.strVarValues[0] + "\"";
        run_.steps.push_back(Step{line, state});
        const int fileLine = fileLineOf(line, fileLines_);
        run_.fileLinesRun.insert(fileLine);
        run_.declaredWhenRun[fileLine].push_back(" " + names);
    }

private:
    ScriptRun& run_;
    int fileLines_;
    const WindowManager& windows_;
};

ScriptRun runScript(const std::vector<std::string>& lines) {
    TestDrive drive;
    drive.writeBootScript(lines);
    ShellRun shell(drive);
    shell.host.setEchoMessages(false);
    shell.shell.settings.bootWaits = BootWaits::Skipped;
    ScriptRun run;
    Recorder recorder(run, static_cast<int>(lines.size()), shell.shell.windows);
    shell.shell.scripts.setStatementObserver(&recorder);
    shell.runFor(kRunSeconds);
    run.screen = shell.shell.machine.display.pixels();
    for (const ToneEvent& tone : shell.host.tones()) {
        run.tones +=
            std::to_string(tone.frequencyHz) + "/" + std::to_string(tone.durationSeconds) + " ";
    }
    run.messages = shell.host.scriptMessages();
    return run;
}

bool sameRun(const ScriptRun& a, const ScriptRun& b) {
    if (a.steps.size() != b.steps.size() || a.screen != b.screen || a.tones != b.tones ||
        a.messages.size() != b.messages.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.steps.size(); ++i) {
        if (a.steps[i].line != b.steps[i].line || a.steps[i].state != b.steps[i].state) {
            return false;
        }
    }
    for (std::size_t i = 0; i < a.messages.size(); ++i) {
        if (scriptMessageLine(a.messages[i]) != scriptMessageLine(b.messages[i])) {
            return false;
        }
    }
    return true;
}

bool says(const Diagnostic& diagnostic, std::string_view part) {
    return diagnostic.message.find(part) != std::string::npos;
}

// The text between the first two double quotes after `after` in the message.
std::string quotedAfter(const std::string& message, std::string_view after) {
    const std::size_t at = message.find(after);
    const std::size_t open = message.find('"', at == std::string::npos ? 0 : at + after.size());
    const std::size_t close = message.find('"', open + 1);
    return open == std::string::npos || close == std::string::npos
               ? std::string()
               : message.substr(open + 1, close - open - 1);
}

bool faultOnLine(const ScriptRun& run, int line, std::string_view text, int fileLines) {
    for (const ScriptMessage& message : run.messages) {
        if (message.file == "BOOT.BAS" && fileLineOf(message.line - 1, fileLines) == line &&
            message.text == text) {
            return true;
        }
    }
    return false;
}

// The script with one file line put in another's place.
std::vector<std::string> withLine(std::vector<std::string> lines, int line, std::string text) {
    lines[static_cast<std::size_t>(line - 1)] = std::move(text);
    return lines;
}

// The words of a line as the shell cuts them, with where each begins.
std::vector<std::pair<std::size_t, std::string>> wordsOf(const std::string& line) {
    std::vector<std::pair<std::size_t, std::string>> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == ',')) {
            ++i;
        }
        const std::size_t first = i;
        while (i < line.size() && line[i] != ' ' && line[i] != ',') {
            ++i;
        }
        if (i > first) {
            words.emplace_back(first, line.substr(first, i - first));
        }
    }
    return words;
}

// The line that the diagnostic says this line is the same as; nullopt when it says no such
// thing.
std::optional<std::string> equivalentLine(const Diagnostic& d, const std::string& line) {
    const std::size_t column = static_cast<std::size_t>(d.column - 1);
    if (says(d, "does nothing in this language") || says(d, "is no keyword") ||
        says(d, "unknown statement word") || says(d, "begins with a tab") ||
        says(d, "dim declares nothing") || says(d, "is ignored") ||
        says(d, "this line is never a target") || says(d, "without its end_if") ||
        says(d, "the line draws nothing") || says(d, "goes on at once")) {
        return "rem";
    }
    if (says(d, "reads a plain number")) {
        // The token in its place, as the number it is read as.
        const std::size_t at = d.message.find("is read as ") + 11;
        const std::string value = d.message.substr(at, d.message.find_first_of(", ", at) - at);
        for (const auto& [start, word] : wordsOf(line)) {
            if (start == column) {
                return line.substr(0, start) + value + line.substr(start + word.size());
            }
        }
        return std::nullopt;
    }
    if (says(d, "at the text cursor")) {
        return "print \"" + quotedAfter(d.message, "it prints ") + "\"" +
               (line.ends_with(';') ? ";" : "");
    }
    if (says(d, "is no text in quotes")) {
        return "let " + wordsOf(line)[1].second + " = \"\"";
    }
    if (says(d, "is compared with")) {
        return "if " + wordsOf(line)[1].second + " = \"" +
               quotedAfter(d.message, "is compared with ") + "\"";
    }
    if (says(d, "does nothing here") || says(d, "a window title is one word") ||
        says(d, "the music player stops at") || says(d, "the ring tone's")) {
        std::string cut = line.substr(0, column);
        while (!cut.empty() && (cut.back() == ' ' || cut.back() == ',')) {
            cut.pop_back();
        }
        return cut;
    }
    if (says(d, "end takes nothing after it")) {
        return "end";
    }
    if (says(d, "is no comparison")) {
        // The block always runs, as it does after a comparison that always holds.
        const auto words = wordsOf(line);
        return "if " + words[1].second + " = " + words[1].second;
    }
    if (says(d, "lies outside the 16-bit range")) {
        const std::string value = d.message.substr(d.message.rfind(' ') + 1);
        const auto words = wordsOf(line);
        for (const auto& [at, word] : words) {
            if (at == column) {
                return line.substr(0, at) + value + line.substr(at + word.size());
            }
        }
        return std::nullopt;
    }
    if (says(d, "read from the line's last token")) {
        const auto words = wordsOf(line);
        std::string filled = line;
        // As many copies of the last token as the statement asks for beyond the line.
        const std::string usage = d.message.substr(0, d.message.find(": the missing"));
        int wanted = 0;
        for (const auto& [at, word] : wordsOf(usage.substr(usage.find(" takes ") + 7))) {
            (void)at;
            wanted += word.front() == '[' ? 0 : 1;
        }
        for (int n = static_cast<int>(words.size()) - 1; n < wanted; ++n) {
            filled += " " + words.back().second;
        }
        return filled;
    }
    return std::nullopt;
}

// Why the diagnostic is confirmed, or empty when it is not.
std::string confirm(const Diagnostic& d, const std::vector<std::string>& lines,
                    const ScriptRun& run) {
    const int fileLines = static_cast<int>(lines.size());
    if (const std::size_t once = d.message.find(" (this line runs only once line");
        once != std::string::npos) {
        if (run.fileLinesRun.count(d.line) != 0) {
            return "";
        }
        // The lines named, mended: an "end if" as end_if, an empty line as a comment, a let
        // to an undeclared integer by its dim after the first line.
        std::vector<std::string> mended = lines;
        std::vector<std::string> dims;
        const std::string named = d.message.substr(once);
        for (std::size_t at = named.find_first_of("0123456789"); at != std::string::npos;
             at = named.find_first_of("0123456789", named.find_first_not_of("0123456789", at))) {
            const int line = std::stoi(named.substr(at));
            std::string& text = mended[static_cast<std::size_t>(line - 1)];
            const auto words = wordsOf(text);
            if (words.empty()) {
                text = "rem";
            } else if (words[0].second == "end") {
                text = "end_if";
            } else if (words[0].second == "let") {
                dims.push_back("dim " + words[1].second);
            }
        }
        mended.insert(mended.begin() + 1, dims.begin(), dims.end());
        Diagnostic inMended = d;
        inMended.message = d.message.substr(0, once);
        inMended.line += d.line > 1 ? static_cast<int>(dims.size()) : 0;
        const std::string why = confirm(inMended, mended, runScript(mended));
        return why.empty() ? "" : "mended, " + why;
    }
    if (says(d, "is not closed")) {
        // The line with its quote closed, as its author meant it, runs otherwise.
        if (run.fileLinesRun.count(d.line) == 0) {
            return "";
        }
        return sameRun(run, runScript(withLine(lines, d.line,
                                               lines[static_cast<std::size_t>(d.line - 1)] + "\"")))
                   ? ""
                   : "runs otherwise than meant";
    }
    if (says(d, "is none of 0, 1 and 2")) {
        const int kind = std::stoi(d.message.substr(5));
        return run.windowKinds.count(kind) != 0 ? "runs with a window of that kind" : "";
    }
    if (says(d, "not the marker") || says(d, "the file is empty")) {
        return run.steps.empty() ? "nothing ran" : "";
    }
    if (says(d, "never runs")) {
        return run.fileLinesRun.count(d.line) == 0 ? "never reached" : "";
    }
    if (says(d, "never loaded")) {
        for (int line = 61; line < fileLines; ++line) {
            if (run.fileLinesRun.count(line) != 0) {
                return "";
            }
        }
        return "never reached";
    }
    if (says(d, "LABEL NOT FOUND")) {
        return faultOnLine(run, d.line, "LABEL NOT FOUND", fileLines) ? "fault shown" : "";
    }
    if (says(d, "never declared") || says(d, "no dim of it can have run")) {
        const std::string name = quotedAfter(d.message, "variable ");
        const auto found = run.declaredWhenRun.find(d.line);
        if (found == run.declaredWhenRun.end()) {
            return "";
        }
        for (const std::string& names : found->second) {
            if (names.find(" " + name + " ") != std::string::npos) {
                return "";
            }
        }
        if (says(d, "variable not dimmed") &&
            !faultOnLine(run, d.line, "variable not dimmed", fileLines)) {
            return "";
        }
        return "undeclared whenever it ran";
    }
    if (std::optional<std::string> other =
            equivalentLine(d, lines[static_cast<std::size_t>(d.line - 1)])) {
        if (run.fileLinesRun.count(d.line) == 0) {
            return "never reached, so it does nothing";
        }
        return sameRun(run, runScript(withLine(lines, d.line, *other)))
                   ? "runs as \"" + *other + "\""
                   : "";
    }
    return "";
}

struct Script {
    std::string name;
    std::vector<std::string> lines;
};

std::vector<std::string> fileLines(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return scriptFileLines(text.str());
}

// Straight-line scripts from lines that do what they say and lines that the checker reports,
// in a window of kind 2 so that everything drawn shows.
std::vector<Script> generatedScripts() {
    const std::vector<std::vector<std::string>> kPieces = {
        {"dim a%"},
        {"dim b%"},
        {"dim s$"},
        {"let a% = 5"},
        {"let b% = a% + 2"},
        {"let a% = a% * 3"},
        {"let a% = 1 + 2 + 3"},
        {"let a% = 40000"},
        {"let b% inc 1"},
        {"circle 50 50 20 14 1"},
        {"circle 60 40 10"},
        {"circle a% 20 10 12 0"},
        {"circle z% 20 10 12 0"},
        {"line 0 0 100 100 9"},
        {"line 1 2 3"},
        {"pset 5 5 15"},
        {"pset 7"},
        {"print 10 10 \"hi\" 14"},
        {"Print 10 10 \"x\" 9"},
        {"prnt 1"},
        {"for"},
        {"loop"},
        {"\tbeep"},
        {"beep"},
        {"sound 440 2"},
        {"sound 300"},
        {"cls"},
        {"newwin 2 60 60 Second Window"},
        {"if a% == 5", "cls", "end_if"},
        {"if a% > 3", "circle 30 30 5 10 0", "end_if"},
        {"if s$ > \"a\"", "beep", "end_if"},
        {"goto nowhere"},
        {"goto skip", "circle 80 80 30 4 1", "skip"},
        {"loop2", "let b% inc 1", "if b% < 3", "goto loop2", "end_if"},
        {"dim c% "},
        {"sleep 0.1"},
        {"wait"},
        {"let s$ = \"text\""},
        {"print 5 30 q$ 11"},
        {"GOTO skip"},
        {"else"},
        {"if b% = 100"},
    };
    const std::vector<std::vector<std::string>> kEnds = {
        {},           {"end"},        {"end", "beep"}, {"end if", "circle 5 5 5 5 5"},
        {"", "beep"}, {"let u% = 1"}, {"system"},
    };
    std::mt19937 random(23);
    std::vector<Script> scripts;
    for (int n = 0; n < 40; ++n) {
        Script script{"generated " + std::to_string(n),
                      {"' Vyro_file generated", "newwin 2 10 10 W"}};
        const int pieces = 3 + static_cast<int>(random() % 10);
        for (int p = 0; p < pieces; ++p) {
            for (const std::string& line : kPieces[random() % kPieces.size()]) {
                script.lines.push_back(line);
            }
        }
        for (const std::string& line : kEnds[random() % kEnds.size()]) {
            script.lines.push_back(line);
        }
        scripts.push_back(std::move(script));
    }
    return scripts;
}

std::vector<Script> corpus() {
    std::vector<Script> scripts;
    const std::filesystem::path source = DOVRIN_SOURCE_DIR;
    for (const char* folder : {"tests/scripts", "examples/drive/desk"}) {
        for (const auto& entry : std::filesystem::directory_iterator(source / folder)) {
            if (entry.path().extension() == ".BAS") {
                scripts.push_back(Script{entry.path().string(), fileLines(entry.path())});
            }
        }
    }
    std::ifstream page(source / "docs/language.md");
    int number = 0;
    std::optional<Script> example;
    for (std::string line; std::getline(page, line);) {
        ++number;
        if (!example && line == "```bas") {
            example = Script{"docs/language.md:" + std::to_string(number + 1), {}};
        } else if (example && line == "```") {
            scripts.push_back(std::move(*example));
            example.reset();
        } else if (example) {
            example->lines.push_back(line);
        }
    }
    for (Script& script : generatedScripts()) {
        scripts.push_back(std::move(script));
    }
    // Scripts that once got a warning where they run as meant, and lines that run quietly
    // otherwise than they look, in windows of each kind.
    scripts.push_back(Script{"a quit key",
                             {"' Vyro_file quit on q", "dim k$", "newwin 0 10 10 Keys", "inkey$ k$",
                              "if k$ = \"q\"", "end", "end_if", "print \"still here\""}});
    const std::vector<std::string> kQuiet = {
        "dim d%",
        "dim n%",
        "dim s$",
        "let d% = 5",
        "let n% = 10",
        "let n% inc d%",
        "let n% dec d%",
        "let n% = rnd d%",
        "let s$ = chr$ d%",
        "dim a%, b%",
        "pset 5 5 15",
        "print 10 20 \"placed\" 14",
        "print 30 40 word 12",
        "play C XYZ Q9",
        "play.nokia 4c2 zz 4d2",
        "line 1 2 30 40 5 q",
        "sleep",
        "sleep -1",
        "print 5 50 \"unterminated 14",
        "let s$ = \"open",
        "if s$ = \"a b\"",
        "end_if",
        "let s$ = \"a\" + \"b\"",
        "let s$ = bare",
        "print s$",
        "sleep d%",
    };
    for (const char* kind : {"0", "1", "2", "3"}) {
        Script script{std::string("quiet faults in kind ") + kind,
                      {"' Vyro_file quiet", std::string("newwin ") + kind + " 10 10 W", "cls"}};
        script.lines.insert(script.lines.end(), kQuiet.begin(), kQuiet.end());
        scripts.push_back(std::move(script));
    }
    scripts.push_back(
        Script{"a variable as a kind",
               {"' Vyro_file", "dim k%", "let k% = 2", "newwin k% 10 10 Plain", "pset 5 5 15"}});
    // Three faults, each behind the one before, which stops the script.
    scripts.push_back(Script{"three faults",
                             {"' Vyro_file three", "newwin 2 10 10 W", "dim n%", "if n% = 0",
                              "end if", "let m% = 1", "dim d%", "let n% inc d%", "end_if"}});
    // Files that are no scripts, and the longest script.
    scripts.push_back(Script{"a read-me", {"This is the read-me.", "", "It has paragraphs."}});
    Script longest{"a long script", {"' Vyro_file long", "newwin 2 10 10 Long"}};
    for (int n = 0; n < 64; ++n) {
        longest.lines.push_back("circle " + std::to_string(n * 4) + " 50 5 " +
                                std::to_string(n % 16) + " 1");
    }
    scripts.push_back(std::move(longest));
    return scripts;
}

TEST(CheckerCorpus, EveryDiagnosticIsConfirmedByARun) {
    int diagnostics = 0;
    std::map<std::string, int> confirmations;
    for (const Script& script : corpus()) {
        SCOPED_TRACE(script.name);
        const std::vector<Diagnostic> found = checkScript(script.lines);
        if (found.empty()) {
            continue;
        }
        const ScriptRun run = runScript(script.lines);
        for (const Diagnostic& diagnostic : found) {
            ++diagnostics;
            const std::string why = confirm(diagnostic, script.lines, run);
            EXPECT_FALSE(why.empty())
                << "unconfirmed: " << diagnosticText("BOOT.BAS", diagnostic) << "\n"
                << crlfLines(script.lines);
            ++confirmations[why.substr(0, why.find(' '))];
        }
    }
    // The corpus holds every kind of confirmation.
    EXPECT_GT(diagnostics, 100);
    for (const char* kind : {"never", "nothing", "fault", "undeclared", "runs"}) {
        EXPECT_GT(confirmations[kind], 0) << kind;
    }
}

}  // namespace
}  // namespace dovrin::test
