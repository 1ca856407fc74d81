// The script checker: the loaded lines and their statements as the engine makes them, the
// lines the stepper can reach, the variables certainly declared at each line, and one rule
// per quiet failure of the language.
#include "script/script_checker.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "machine/dos_names.h"
#include "machine/dos_services.h"
#include "machine/music_player.h"
#include "script/ringtone_converter.h"
#include "script/script_engine.h"
#include "script/statement_handlers.h"
#include "script/tokenizer.h"

namespace dovrin {

namespace {

// Finds faults in a script from its text alone, without running it. scriptFileLines cuts the
// file's contents into lines, and checkScript hands them to a Checker, whose run loads them
// through the engine's own reader and then builds tables: the dims, the reachable lines, the
// declared variables and the window kinds. The rules for single lines read those tables, so the
// tables must be complete before the first rule runs. checkScript then repeats the whole analysis
// on mended copies of the script, to look behind the lines that stop it, and merges the findings
// in file order.
constexpr int kLines = ScriptSlot::kLines;
// The highest index that the model of the stepper goes on to: successors adds the next line, or
// the line after an end_if, only below it, and the searches for labels and following lines end at
// it.
constexpr int kLastIndex = script_loading::kLastLine;
// Applies to integers and strings separately. The message in collectDims writes the number out as
// 15, so a change here has to reach that text too.
constexpr int kMostVariables = ScriptSlot::kVariables - 1;
// The DOS end-of-file character, Ctrl-Z. scriptFileLines drops it and whatever follows it.
constexpr char kTextEnd = '\x1a';

// Words of other BASIC dialects that do nothing here, with what to write instead.
struct DialectWord {
    std::string_view word;
    // Continues a sentence, after "does nothing in this language: ", so it begins in lower case
    // and has no full stop.
    std::string_view advice;
};
// The words are compared exactly, so they must be in lower case here. checkLine looks in this
// table before the keyword table: an entry that is also a keyword would hide that keyword's own
// rules. The size must match the entries, since a spare one would hold an empty word.
constexpr std::array<DialectWord, 13> kDialectWords{{
    {"for", "loops are written with a label, if and goto"},
    {"next", "loops are written with a label, if and goto"},
    {"do", "loops are written with a label, if and goto"},
    {"loop", "loops are written with a label, if and goto"},
    {"while", "loops are written with a label, if and goto"},
    {"wend", "loops are written with a label, if and goto"},
    {"until", "loops are written with a label, if and goto"},
    {"gosub", "there are no subroutines; the next line runs"},
    {"return", "there are no subroutines; the next line runs"},
    {"else", "there is no else; write a second if"},
    {"elseif", "there is no else; write a second if"},
    {"then", "an if is its comparison alone, with its block on the following lines"},
    {"endif", "a block ends with end_if"},
}};

// The Levenshtein distance: the fewest letters inserted, removed or replaced to turn a into b. A
// single row of the table is kept and overwritten for each letter of a. Two swapped letters count
// as two replacements, so "lien" is 2 away from "line", while "prnt" is 1 away from "print".
int editDistance(std::string_view a, std::string_view b) {
    std::vector<int> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = static_cast<int>(j);
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Holds the entry up and to the left, which the row has already overwritten by the time it
        // is needed; that is why the old row[j] is saved in above before the assignment.
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            // The three choices are removing a letter of a, inserting a letter of b, and replacing
            // one, which costs nothing when the letters are equal, since the comparison adds 0 or
            // 1.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The keyword nearest to the word, when one is near enough to be a slip of the keys.
std::optional<std::string_view> nearestKeyword(std::string_view word) {
    constexpr std::size_t kLongestSlip = 16;  // longer than any keyword by a few letters
    if (word.size() > kLongestSlip) {
        return std::nullopt;
    }
    // Compared in lower case, so that capitals do not use up the few edits allowed.
    const std::string lower = lowerCase(word);
    std::optional<std::string_view> best;
    // The largest distance still taken for a slip: one edit in a word of up to four letters, two
    // in a longer one. With two edits allowed, a short word would come near many unrelated
    // keywords.
    int bestDistance = word.size() <= 4 ? 1 : 2;
    for (const ScriptEngine::Keyword& keyword : ScriptEngine::keywords()) {
        // The comment sign is one character long, so any other one-letter word would be a single
        // edit away from it and would be given it as a hint.
        if (keyword.word == "'") {
            continue;
        }
        const int distance = editDistance(lower, keyword.word);
        // The first keyword that lies exactly at the limit is accepted, because best is still
        // empty; after that only a strictly nearer one replaces it. Among equally near keywords
        // the earlier one in the table therefore wins.
        if (distance < bestDistance || (distance == bestDistance && !best)) {
            best = keyword.word;
            bestDistance = distance;
        }
    }
    return best;
}

// The result points into the constant table and stays valid for the whole run; nullptr means that
// the word is not in it.
const DialectWord* dialectWordOf(std::string_view word) {
    for (const DialectWord& entry : kDialectWords) {
        if (entry.word == word) {
            return &entry;
        }
    }
    return nullptr;
}

// A word of the script as a message quotes it: a long one is cut, and characters that a
// terminal would take as controls are shown as "?".
std::string inQuotes(std::string_view text) {
    constexpr std::size_t kLongest = 40;
    std::string shown(text.substr(0, kLongest));
    for (char& c : shown) {
        // The cast keeps bytes of 128 and above, which are negative where char is signed, from
        // being taken for control characters. They are shown as they are.
        if (static_cast<unsigned char>(c) < 32 || c == 127) {
            c = '?';
        }
    }
    return "\"" + shown + (text.size() > kLongest ? "...\"" : "\"");
}

// A variable's kind by its last character: '%' integer, '$' string, 0 for neither.
char kindOf(std::string_view name) {
    if (name.ends_with('%')) {
        return '%';
    }
    if (name.ends_with('$')) {
        return '$';
    }
    return 0;
}

// Whether a token is written as a number, judged by its beginning: one optional sign, one optional
// point, then a digit, or an ampersand as the first character. "-.5", "&h3da" and "12abc" pass;
// "+", "." and "x%" do not. The rules use it to tell a number in the text, whose value is known
// here, from a variable.
bool beginsWithNumber(std::string_view token) {
    if (token.empty()) {
        return false;
    }
    std::size_t i = token[0] == '+' || token[0] == '-' ? 1 : 0;
    if (i < token.size() && token[i] == '.') {
        ++i;
    }
    return token[0] == '&' || (i < token.size() && token[i] >= '0' && token[i] <= '9');
}

// One analysis of one script: construct it, call run once, then ask reachedLines and
// mistakenStops, which read the tables that run left behind. Inside, a line is an index into
// lines_ from 0; diagnostics and both of those results use file lines from 1, and lineOf converts.
class Checker {
    using Declared = std::bitset<kLines>;  // one bit per declared variable

public:
    // Keeps a reference to the lines and not a copy, so the vector has to outlive the object.
    explicit Checker(const std::vector<std::string>& fileLines) : fileLines_(fileLines) {}

    // The order of the steps matters. collectDims gives each variable its bit, which stopsForGood
    // and dimsBefore look up; findReachable needs those bits; findDeclarations and findWindowKinds
    // follow reachable lines only. A second call would add its findings to those of the first.
    std::vector<Diagnostic> run() {
        if (fileLines_.empty()) {
            report(1, 1, Severity::Error,
                   "the file is empty: it has no first line with the marker " +
                       std::string(script_loading::kMarker) + ", so the shell loads nothing");
            return diagnostics_;
        }
        load();
        ScriptEngine::readScript(lines_, lineCount_, program_);
        // This return and the one for an empty file come before findReachable, so reachable_ stays
        // all false and mistakenStops gives nothing. checkScript then makes no rounds, which it
        // could not do on an empty file, where there is no first line to insert dims after.
        if (!checkMarker()) {
            return diagnostics_;  // the shell loads nothing, so nothing else of the file matters
        }
        collectDims();
        findReachable();
        findDeclarations();
        findWindowKinds();
        for (int i = 0; i < kLines; ++i) {
            checkLine(i);
        }
        checkDuplicateLabels();
        // The rules report in their own order, not by column. A stable sort keeps findings at the
        // same place in the order in which they were made.
        std::stable_sort(diagnostics_.begin(), diagnostics_.end(),
                         [](const Diagnostic& a, const Diagnostic& b) {
                             return a.line != b.line ? a.line < b.line : a.column < b.column;
                         });
        return diagnostics_;
    }

    // The file lines that a run can reach.
    std::set<int> reachedLines() const {
        std::set<int> reached;
        for (int i = 0; i < kLines; ++i) {
            if (reachable_[static_cast<std::size_t>(i)] &&
                fileLine_[static_cast<std::size_t>(i)] > 0) {
                reached.insert(lineOf(i));
            }
        }
        return reached;
    }

    // The reachable lines that stop the script by mistake and cut lines off, each with the
    // line that mends it: "end if" for "end_if", an empty line for a comment, and a let to an
    // integer that no dim can have declared for its dim.
    std::vector<std::pair<int, std::string>> mistakenStops() const {
        std::vector<std::pair<int, std::string>> stops;
        // Starts at 1 because the marker line is not mended. A stop that cuts nothing off, such as
        // an empty line at the end of the file, is taken as meant, and so is a plain "end" or
        // "system", for which there is no case below.
        for (int i = 1; i < kLines; ++i) {
            const Statement& statement = program_[static_cast<std::size_t>(i)];
            if (!reachable_[static_cast<std::size_t>(i)] || !cutsOff(i)) {
                continue;
            }
            if (statement.text().empty()) {
                stops.emplace_back(lineOf(i), "rem");
            } else if (statement.token(1) == "end" && statement.tokenCount() > 1 &&
                       statement.token(2) == "if") {
                stops.emplace_back(lineOf(i), "end_if");
            } else if (stopsForGood(i)) {
                // Unlike the other two, this text does not replace the line but is added to the
                // script. checkScript tells the cases apart by the beginning "dim ".
                stops.emplace_back(lineOf(i), "dim " + std::string(statement.token(2)));
            }
        }
        return stops;
    }

private:
    // The lines as the engine keeps them: the first 60, and in line 60 the file's last line.
    void load() {
        int16_t index = 0;
        for (std::size_t n = 0; n < fileLines_.size(); ++n) {
            // Must come before keepLine, which returns the index for the next line. In a file of
            // more than 61 lines the index stays at 60, so this entry is overwritten until it
            // holds the number of the file's last line.
            fileLine_[static_cast<std::size_t>(index)] = static_cast<int>(n) + 1;
            index = script_loading::keepLine(lines_, index, fileLines_[n]);
        }
        lineCount_ = index;
        const int total = static_cast<int>(fileLines_.size());
        if (total > kLines) {
            const std::string dropped = total - 1 == kLines
                                            ? "line 61 is"
                                            : "lines 61 to " + std::to_string(total - 1) + " are";
            report(kLines, 1, Severity::Error,
                   dropped + " never loaded: a script keeps 61 lines, and line " +
                       std::to_string(total) + " takes the place of line 61");
        }
    }

    // False, with the error reported, when the first line lacks the marker.
    bool checkMarker() {
        const Statement& first = program_[0];
        const std::string_view marker = first.token(2);
        if (marker == script_loading::kMarker) {
            return true;
        }
        // With a single word on the line there is no second word to point at, so the finding goes
        // to column 1.
        const int column = first.tokenCount() >= 2 ? columnOf(0, marker) : 1;
        std::string message = "the first line's second word is not the marker " +
                              std::string(script_loading::kMarker) +
                              ": the shell does not load this file";
        // The hint is given for two slips: the marker in another letter case, and the marker with
        // one character stuck to its front, as when the blank after the comment sign is left out.
        if (lowerCase(marker) == lowerCase(script_loading::kMarker) ||
            (marker.size() > 1 && marker.substr(1) == script_loading::kMarker)) {
            message += " (did you mean ' " + std::string(script_loading::kMarker) + "?)";
        }
        report(1, column, Severity::Error, message);
        return false;
    }

    // Lines the stepper can reach from line 0, following "goto", both ways of an "if", and
    // stopping at an empty line, "end" and "system".
    std::vector<int> successors(int i) const {
        const Statement& statement = program_[static_cast<std::size_t>(i)];
        if (statement.text().empty()) {
            return {};
        }
        const std::string_view keyword = statement.token(1);
        std::vector<int> next;
        // Tested before anything else, since these lines have no way onward. stopsForGood reads
        // mayDeclared_, so the answer for a let can change between the rounds of findReachable,
        // and successors must be asked again each time and not stored.
        if (keyword == "end" || keyword == "system" || stopsForGood(i)) {
            return next;
        }
        if (statement.op == Op::Goto && statement.jumpTarget != Statement::kNoTarget) {
            next.push_back(statement.jumpTarget);
            return next;
        }
        // Any other line falls through to the next one, and so does a goto whose label was not
        // found. The last index has no next line.
        if (i < kLastIndex) {
            next.push_back(i + 1);
        }
        // A failed comparison goes on after the end_if, not at it: an if at index 3 with its
        // end_if at 7 gives 4 and 8. An if that does not compare gets no second way, as its block
        // always runs.
        if (statement.compares() && statement.jumpTarget != Statement::kNoTarget &&
            statement.jumpTarget < kLastIndex) {
            next.push_back(statement.jumpTarget + 1);
        }
        return next;
    }

    // Whether line i is a let to an integer that no dim can have declared when it runs: it
    // says "variable not dimmed" and runs again, in every pass.
    bool stopsForGood(int i) const {
        const Statement& statement = program_[static_cast<std::size_t>(i)];
        if (!statement.letsInteger()) {
            return false;
        }
        // Keys in variableIds_ begin with the kind, so the integer x% is looked up as "%x%". A
        // name without an entry has no dim that counts, and the let then stops wherever it stands.
        const auto found = variableIds_.find("%" + std::string(statement.token(2)));
        return found == variableIds_.end() || !mayDeclared_[static_cast<std::size_t>(i)].test(
                                                  static_cast<std::size_t>(found->second));
    }

    // Whether the "if" on line i compares at all (otherwise its block always runs).
    bool isComparison(int i) const { return program_[static_cast<std::size_t>(i)].compares(); }

    // The reachable lines and the variables that a dim may have declared before each: a let
    // to an integer that none can have declared stops the script, so each depends on the
    // other. Both only grow from round to round, until they hold.
    void findReachable() {
        // mayDeclared_ starts empty, so in the first round any let to an integer is a stop. Take
        // "dim x%" at index 1, "let x% = 1" at 2 and a print at 3: round one reaches 2 and learns
        // that the dim may have run before it, round two gets past the let to 3, and a later round
        // finds nothing new and returns. It ends because there are finitely many bits and they are
        // only added.
        for (;;) {
            reachable_.fill(false);
            std::vector<int> work{0};
            reachable_[0] = true;
            while (!work.empty()) {
                const int i = work.back();
                work.pop_back();
                for (const int next : successors(i)) {
                    if (!reachable_[static_cast<std::size_t>(next)]) {
                        // Marked when it is put on the list and not when it is taken off, so a
                        // line enters the list once per round and a loop in the script cannot keep
                        // the search going.
                        reachable_[static_cast<std::size_t>(next)] = true;
                        work.push_back(next);
                    }
                }
            }
            const std::array<Declared, kLines> may = dimsBefore(Meet::Some);
            if (may == mayDeclared_) {
                return;
            }
            mayDeclared_ = may;
        }
    }

    // The variables that the script's dims declare, each with its bit.
    void collectDims() {
        // One count for integers and one for strings, since each kind has its own limit.
        std::array<int, 2> counts{};
        for (int i = 0; i < kLines; ++i) {
            const Statement& statement = program_[static_cast<std::size_t>(i)];
            if (statement.token(1) != "dim") {
                continue;
            }
            // The kind comes from the end of the whole line, not from the name: "dim n x%"
            // declares the name n as an integer, under the key "%n".
            const char kind = statement.text().ends_with('%')   ? '%'
                              : statement.text().ends_with('$') ? '$'
                                                                : '\0';
            if (kind == 0) {
                report(lineOf(i), static_cast<int>(statement.text().size()), Severity::Warning,
                       "dim declares nothing: the kind comes from the last character of the line, "
                       "which is neither % nor $");
                continue;
            }
            const std::string name(statement.token(2));
            const std::string key = std::string(1, kind) + name;
            // A repeated dim shares the bit of the first one and does not count towards the limit,
            // but it still marks its line as a place where the variable is declared.
            if (variableIds_.count(key) != 0) {
                dimOf_[static_cast<std::size_t>(i)] = variableIds_[key];
                continue;
            }
            int& count = counts[kind == '%' ? 0 : 1];
            // Past the limit the name gets no bit and its line keeps -1 in dimOf_, so later uses
            // of it are treated as undeclared.
            if (count == kMostVariables) {
                report(lineOf(i), columnOf(i, statement.token(2)), Severity::Warning,
                       std::string("more than 15 ") + (kind == '%' ? "integer" : "string") +
                           " variables: this dim of " + inQuotes(name) + " is ignored");
                continue;
            }
            ++count;
            // The size has to be read before the next line inserts the key. Numbers run on over
            // both kinds, at most 2 times 15, which fits the 61 bits of Declared.
            const int id = static_cast<int>(variableIds_.size());
            variableIds_[key] = id;
            dimOf_[static_cast<std::size_t>(i)] = id;
        }
    }

    // The dims that have run before each reachable line, over the ways the stepper can get
    // there: on every way (an intersection), or on some (a union).
    enum class Meet { Every, Some };
    std::array<Declared, kLines> dimsBefore(Meet meet) const {
        std::array<Declared, kLines> in;
        in.fill(meet == Meet::Every ? Declared().set() : Declared());
        in[0].reset();
        for (bool changed = true; changed;) {
            changed = false;
            for (int i = 0; i < kLines; ++i) {
                // An unreachable line passes nothing on; otherwise a way that no run takes would
                // change the result of its successors.
                if (!reachable_[static_cast<std::size_t>(i)]) {
                    continue;
                }
                Declared out = in[static_cast<std::size_t>(i)];
                if (dimOf_[static_cast<std::size_t>(i)] >= 0) {
                    out.set(static_cast<std::size_t>(dimOf_[static_cast<std::size_t>(i)]));
                }
                for (const int next : successors(i)) {
                    Declared& into = in[static_cast<std::size_t>(next)];
                    const Declared merged = meet == Meet::Every ? into & out : into | out;
                    // The bits of a set move in one direction, which is why the outer loop ends
                    // even when the script jumps backwards.
                    if (merged != into) {
                        into = merged;
                        changed = true;
                    }
                }
            }
        }
        return in;
    }

    // The variables that a "dim" surely declared before each reachable line runs.
    void findDeclarations() { declaredAt_ = dimsBefore(Meet::Every); }

    // Goes from general to special: the empty line, the tab, labels, words of other dialects,
    // unknown words, and last the rules of the single keyword. Each early return means that the
    // later rules have nothing true to say about the line.
    void checkLine(int i) {
        const Statement& statement = program_[static_cast<std::size_t>(i)];
        const std::string_view text = statement.text();
        const int line = lineOf(i);
        if (i > 0 && text.empty()) {
            reportUnreachedAfter(
                i, Severity::Error,
                "the script stops for good at the empty line " + std::to_string(line));
            return;
        }
        if (statement.tokenCount() == 0) {
            return;
        }
        // What a line is (its keyword) is checked on every line; what it does when it runs,
        // only where the stepper can get.
        const bool reachable = reachable_[static_cast<std::size_t>(i)];
        const std::string_view keyword = statement.token(1);
        if (keyword.starts_with('\t')) {
            report(line, 1, Severity::Warning,
                   "the line begins with a tab, so its first word is no keyword and the line is "
                   "skipped; indent with blanks");
            return;
        }
        if (i == 0) {
            return;  // the marker line runs as a comment, or as the statement it begins with
        }
        const int column = columnOf(i, keyword);
        // A label is the whole line and not just its first word. The test stands before the
        // dialect words and the keywords, so a label called "loop" or "next" draws no warning
        // while a goto uses it.
        if (labels().count(std::string(text)) != 0) {
            return;  // a label that a goto jumps to, whatever its word
        }
        if (const DialectWord* dialect = dialectWordOf(keyword)) {
            report(line, column, Severity::Warning,
                   inQuotes(keyword) +
                       " does nothing in this language: " + std::string(dialect->advice) +
                       (keyword == "endif" ? " (did you mean end_if?)" : ""));
            return;
        }
        const ScriptEngine::Keyword* entry = ScriptEngine::keywordOf(keyword);
        if (entry == nullptr) {
            checkUnknownWord(i, keyword);
            return;
        }
        if (!reachable || entry->run == nullptr) {
            return;  // comments, a block's end and the words accepted read nothing
        }
        if (keyword == "end" || keyword == "system") {
            reportUnreachedAfter(i, Severity::Warning,
                                 "the script ends at line " + std::to_string(line));
        } else if (stopsForGood(i)) {
            // checkUses, further down, reports the let itself; this warning belongs to the first
            // line that the let cuts off.
            reportUnreachedAfter(i, Severity::Warning,
                                 "the script stays on line " + std::to_string(line) +
                                     ", whose let to an undeclared variable runs again and again");
        }
        checkUses(i);
        checkArgumentCount(i, *entry);
        if (keyword == "goto") {
            checkGoto(i);
        } else if (keyword == "if") {
            checkIf(i);
        } else if (keyword == "let") {
            checkLet(i);
        } else if (keyword == "newwin") {
            checkNewwin(i);
        } else if (keyword == "dim") {
            checkDimNames(i);
        } else if (keyword == "pset") {
            checkPset(i);
        } else if (keyword == "print" || keyword == "input") {
            checkPrint(i);
        } else if (keyword == "play" || keyword == "play.nokia") {
            checkMusic(i);
        } else if (keyword == "line") {
            checkLineMode(i);
        } else if (keyword == "sleep") {
            checkSleep(i);
        } else if (keyword == "end" && statement.tokenCount() > 1) {
            report(line, columnOf(i, statement.token(2)), Severity::Warning,
                   "end takes nothing after it: this line ends the script" +
                       std::string(statement.token(2) == "if" ? " (did you mean end_if?)" : ""));
        }
        checkNumbers(i);
        checkPlainNumbers(i);
    }

    // An empty line stops the script for good: the lines after it run only when a jump from
    // above passes over it.
    // Likewise the lines after an "end" or a "system", which the stepper leaves for good.
    void reportUnreachedAfter(int stop, Severity severity, const std::string& why) {
        // Called for unreachable stops too, which cut nothing off themselves. Only the first line
        // after the stop is reported, so one stop gives one finding however many lines follow it.
        if (!reachable_[static_cast<std::size_t>(stop)]) {
            return;
        }
        if (const int j = lineAfter(stop); j >= 0 && !reachable_[static_cast<std::size_t>(j)]) {
            report(lineOf(j), 1, severity, "this line never runs: " + why);
        }
    }

    // The first line after `stop` that is not empty and not an end_if that a reachable if
    // passes over when its comparison fails (the run goes on after it), -1 for none.
    int lineAfter(int stop) const {
        for (int j = stop + 1; j <= std::min<int>(lineCount_, kLastIndex); ++j) {
            // An end_if that a failing if passes over counts as no line, because successors leads
            // past it. With an if at 3, "end" at 4, end_if at 5 and a print at 6, the end at 4
            // makes the end_if unreachable, yet the print still runs, so nothing is reported.
            if (!program_[static_cast<std::size_t>(j)].text().empty() && !passedOver(j)) {
                return j;
            }
        }
        return -1;
    }
    bool passedOver(int j) const {
        for (int i = 0; i < j; ++i) {
            const Statement& statement = program_[static_cast<std::size_t>(i)];
            if (reachable_[static_cast<std::size_t>(i)] && statement.token(1) == "if" &&
                statement.jumpTarget == j) {
                return true;
            }
        }
        return false;
    }
    // Whether a stop on reachable line i leaves the next line that does something unreached.
    bool cutsOff(int i) const {
        // Expects i to be reachable. With no later line there is nothing to cut off, and the
        // answer is false.
        const int j = lineAfter(i);
        return j >= 0 && !reachable_[static_cast<std::size_t>(j)];
    }

    // A statement that asks for more tokens than the line has reads the line's last token in
    // their place; the optional ones (in brackets in the keyword table) are left out freely.
    void checkArgumentCount(int i, const ScriptEngine::Keyword& entry) {
        const Statement& statement = program_[static_cast<std::size_t>(i)];
        if (entry.word == "goto" || entry.word == "dim") {
            return;  // their own checks say what happens
        }
        std::vector<std::string_view> missing;
        int wanted = 0;
        std::string_view rest = entry.arguments;
        bool optional = false;  // inside brackets, which may hold several names ("[x y]")
        while (!rest.empty()) {
            const std::size_t blank = rest.find(' ');
            const std::string_view name = rest.substr(0, blank);
            rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
            const bool opens = name.starts_with('[');
            // In "[x y]" the first name opens the group and does not end with a bracket, so
            // optional stays true until "y]" closes it. Names inside are not counted as wanted.
            if (optional || opens) {
                optional = !name.ends_with(']');
                continue;
            }
            ++wanted;
            // tokenCount includes the keyword, so the argument numbered n is token n + 1 and is
            // missing when n has reached the count. "pset 5 6" has three tokens: its third
            // argument, the colour, is missing and is read from the 6.
            if (wanted >= statement.tokenCount()) {
                missing.push_back(name);
            }
        }
        if (missing.empty()) {
            return;
        }
        std::string names;
        for (std::size_t n = 0; n < missing.size(); ++n) {
            // Builds a list in words: one name alone, two joined by "and", more with commas before
            // the last "and".
            names += (n == 0                    ? ""
                      : n + 1 == missing.size() ? " and "
                                                : ", ") +
                     std::string(missing[n]);
        }
        const std::string_view last = statement.token(statement.tokenCount());
        // The negated test also covers a value that is not a number. For a bare "sleep" the
        // operand is the keyword itself, standing in for the missing time.
        const bool noWait = entry.word == "sleep" && !(statement.operand(2)->value > 0);
        report(lineOf(i), columnOf(i, statement.token(1)), Severity::Warning,
               std::string(entry.word) + " takes " + std::string(entry.arguments) +
                   ": the missing " + names + (missing.size() == 1 ? " is" : " are") +
                   " read from the line's last token, " + inQuotes(last) +
                   (noWait ? ", so the line does not wait" : ""));
    }

    void checkUnknownWord(int i, std::string_view word) {
        const Statement& statement = program_[static_cast<std::size_t>(i)];
        const int line = lineOf(i);
        const int column = columnOf(i, word);
        const std::string lower = lowerCase(word);
        // Wrong letter case is tried before the nearest keyword, because here the word meant is
        // certain and no distance has to be judged.
        if (word != lower && ScriptEngine::keywordOf(lower) != nullptr) {
            report(line, column, Severity::Error,
                   inQuotes(word) +
                       " is no keyword, since keywords are lower case: the line does "
                       "nothing (did you mean " +
                       lower + "?)");
            return;
        }
        if (labels().count(std::string(statement.text())) != 0) {
            return;  // a label that a goto jumps to
        }
        const std::optional<std::string_view> nearest = nearestKeyword(word);
        const std::string hint = nearest ? " (did you mean " + std::string(*nearest) + "?)" : "";
        if (statement.tokenCount() == 1 && !nearest) {
            return;  // a line of one word: a label nothing jumps to, which does no harm
        }
        report(line, column, Severity::Error,
               "unknown statement word " + inQuotes(word) + ": the line does nothing" + hint);
    }

    // Every token after the keyword that ends in "%" or "$", outside the line's quoted text,
    // names a variable.
    void checkUses(int i) {
        const Statement& statement = program_[static_cast<std::size_t>(i)];
        const std::string_view keyword = statement.token(1);
        // In these statements a word ending in % or $ is no use of a variable: dim declares it,
        // goto takes it as a label, and the two play statements hand their text to the music
        // player as it stands.
        if (keyword == "dim" || keyword == "play" || keyword == "play.nokia" || keyword == "goto") {
            return;
        }
        const std::string_view text = statement.text();
        // The range of the quoted text, as offsets into the line. With no closing quote the range
        // runs to the end of the line, so the words after the quote are not checked either.
        const std::size_t open = text.find('"');
        const std::size_t close = open == std::string_view::npos ? open : text.find('"', open + 1);
        std::set<std::string> seen;
        const std::vector<int> plain = plainNumberTokens(i);
        for (int n = 2; n <= statement.tokenCount(); ++n) {
            if (std::find(plain.begin(), plain.end(), n) != plain.end()) {
                continue;  // a plain number reads no variable, and checkPlainNumbers says so
            }
            const std::string_view token = statement.token(n);
            // Tokens are views into the statement's text, so the difference of the pointers is the
            // token's offset.
            const auto at = static_cast<std::size_t>(token.data() - text.data());
            if (open != std::string_view::npos && at >= open &&
                (close == std::string_view::npos || at <= close)) {
                continue;
            }
            const char kind = kindOf(token);
            // chr$ ends like a string variable but is a function. The set keeps a name used
            // several times on a line from being reported more than once.
            if (kind == 0 || token == "chr$" || !seen.insert(std::string(token)).second) {
                continue;
            }
            const auto found = variableIds_.find(std::string(1, kind) + std::string(token));
            const bool assigned = n == 2 && keyword == "let";
            const std::string what =
                kind == '%'
                    ? (assigned ? "stops the script on this line, which says \"variable not "
                                  "dimmed\" in every pass"
                                : "reads 0")
                    : (assigned ? "sets the text shared by all undeclared names"
                                : "reads the text shared by all undeclared names");
            if (found == variableIds_.end()) {
                report(lineOf(i), columnOf(i, token), Severity::Error,
                       "variable " + inQuotes(token) + " is never declared with dim: here it " +
                           what + similarName(token));
            } else if (!declaredAt_[static_cast<std::size_t>(i)].test(
                           static_cast<std::size_t>(found->second))) {
                report(lineOf(i), columnOf(i, token), Severity::Error,
                       "variable " + inQuotes(token) +
                           " is used where no dim of it can have run yet: here it " + what);
            }
        }
    }

    // A hint for a name that differs from a declared one only in letter case or suffix.
    std::string similarName(std::string_view name) const {
        const std::string lower = lowerCase(name);
        for (const auto& [key, id] : variableIds_) {
            (void)id;
            // Takes off the kind character in front of the key, so "%count%" is compared as
            // "count%". The second test below ignores the last character: "count$" brings up a
            // declared "count%". The name is not empty, since checkUses passes only names that end
            // in % or $.
            const std::string declared = key.substr(1);
            if (lowerCase(declared) == lower ||
                declared.substr(0, declared.size() - 1) == name.substr(0, name.size() - 1)) {
                return " (did you mean " + declared + "?)";
            }
        }
        return {};
    }

    void checkGoto(int i) {
        const Statement& statement = program_[static_cast<std::size_t>(i)];
        // The engine's reader has already looked the label up; only a goto that it left without a
        // target needs a message.
        if (statement.jumpTarget != Statement::kNoTarget) {
            return;
        }
        const std::string_view label = statement.token(2);
        if (statement.tokenCount() < 2) {
            report(lineOf(i), columnOf(i, label), Severity::Error,
                   "goto without a label: it looks for a line \"goto\" and prints LABEL NOT FOUND");
            return;
        }
        std::string hint;
        for (int j = 1; j <= std::min<int>(lineCount_, kLastIndex); ++j) {
            const Statement& other = program_[static_cast<std::size_t>(j)];
            // Only a line of one word can have been meant as a label. The first line that comes
            // close supplies the hint.
            if (j == i || other.tokenCount() != 1) {
                continue;
            }
            // The word is the same and yet the goto found no target, so the line's text must
            // differ from the label by the blanks around the word.
            if (other.token(1) == label) {
                hint = " (line " + std::to_string(lineOf(j)) +
                       " holds the label with blanks around it; a label line is the word alone)";
                break;
            }
            if (lowerCase(other.token(1)) == lowerCase(label)) {
                hint = " (did you mean " + std::string(other.token(1)) + "?)";
                break;
            }
        }
        report(lineOf(i), columnOf(i, label), Severity::Error,
               "goto to a label that no line holds: " + inQuotes(label) +
                   " prints LABEL NOT FOUND and the next line runs" + hint);
    }

    void checkIf(int i) {
        const Statement& statement = program_[static_cast<std::size_t>(i)];
        // The three tests in this method are independent of one another, so one if can have
        // several findings.
        if (statement.jumpTarget == Statement::kNoTarget) {
            report(lineOf(i), columnOf(i, statement.token(1)), Severity::Error,
                   "if without its end_if: the lines after it run whatever the comparison gives");
        }
        const std::string_view sign = statement.token(3);
        const char kind = kindOf(statement.token(2));
        // Without a variable as the second word there is no way to tell which signs would be
        // allowed, so such a line gets no message here.
        if (statement.tokenCount() >= 3 && kind != 0 && !isComparison(i)) {
            std::string hint;
            if (sign == "==") {
                hint = " (did you mean =?)";
            } else if (sign == "<>" || sign == "!=") {
                hint =
                    " (write the opposite comparison, or the block with its end_if and a "
                    "goto around it)";
            }
            report(lineOf(i), columnOf(i, sign), Severity::Warning,
                   inQuotes(sign) + " is no comparison " +
                       (kind == '$' ? "of texts (only = is)" : "(only =, > and < are)") +
                       ": the block always runs" + hint);
        }
        if (statement.op == Op::IfText && statement.tokenCount() >= 4) {
            // The text is the fourth word without its first and last character.
            const std::string_view word = statement.token(4);
            // "if a$ = yes" compares with "e", and a text with a blank in it, such as "no way",
            // leaves only its first word to compare with. The length is tested as well because a
            // single quote mark both begins and ends with a quote.
            if (word.size() < 2 || !word.starts_with('"') || !word.ends_with('"')) {
                report(lineOf(i), columnOf(i, word), Severity::Warning,
                       "an if compares with its fourth word alone, without its first and last "
                       "character (a text in quotes with no blank in it): " +
                           std::string(statement.token(2)) + " is compared with " +
                           inQuotes(statement.rightText));
            }
        }
    }

    void checkLet(int i) {
        const Statement& statement = program_[static_cast<std::size_t>(i)];
        if (statement.op == Op::LetText || statement.op == Op::LetCopyString ||
            statement.op == Op::LetCharacter) {
            checkStringLet(i);
            return;
        }
        // The other forms of let, which step a variable or draw a random number, have no list of
        // operands to look through.
        if (!statement.letsOperands()) {
            return;
        }
        // "let x% = a op b": only + and - are operations, and only one of them.
        static constexpr std::array<std::string_view, 7> kOperators{"*",   "/", "\\", "^",
                                                                    "mod", "+", "-"};
        // The tokens are let, the target, "=", then operands at 4, 6 and so on, with operators at
        // the odd places between them. In "let x% = a% + b% + 1" the + at 5 is allowed and the +
        // at 7 is reported. The first finding ends the search.
        for (int n = 5; n <= statement.tokenCount(); n += 2) {
            const std::string_view token = statement.token(n);
            if (std::find(kOperators.begin(), kOperators.end(), token) == kOperators.end()) {
                continue;
            }
            if (n == 5 && (token == "+" || token == "-")) {
                continue;
            }
            report(lineOf(i), columnOf(i, token), Severity::Warning,
                   inQuotes(token) +
                       " does nothing here: let takes one operand, or two joined by "
                       "one + or -; write one let per step");
            return;
        }
    }

    void checkNewwin(int i) {
        const Statement& statement = program_[static_cast<std::size_t>(i)];
        const Operand& kind = *statement.operand(2);
        // Judged only when the kind is written as a number. The rounded value counts, as it does
        // in findWindowKinds, so 2.4 passes as 2.
        if (statement.tokenCount() >= 2 && beginsWithNumber(kind.text) &&
            (kind.rounded < 0 || kind.rounded > 2)) {
            report(lineOf(i), columnOf(i, kind.text), Severity::Warning,
                   "kind " + std::to_string(kind.rounded) +
                       " is none of 0, 1 and 2: the window opens grey like a kind-1 window, "
                       "but cls clears nothing in it and pset draws nothing");
        }
        // The keyword, the kind, two more numbers and the title make five tokens; anything beyond
        // them is dropped.
        if (statement.tokenCount() > 5) {
            report(lineOf(i), columnOf(i, statement.token(6)), Severity::Warning,
                   "a window title is one word: only " + inQuotes(statement.token(5)) +
                       " is kept, the rest of the line is dropped");
        }
    }

    // Numbers that become 16-bit integers and lie outside their range are saturated.
    void checkNumbers(int i) {
        const Statement& statement = program_[static_cast<std::size_t>(i)];
        const std::string_view keyword = statement.token(1);
        std::vector<int> positions;
        if (keyword == "circle" || keyword == "line" || keyword == "pset" || keyword == "sound") {
            // Stops at token 6 because the seventh token of a line statement is its mode, which is
            // not a number.
            for (int n = 2; n <= std::min(statement.tokenCount(), 6); ++n) {
                positions.push_back(n);
            }
        } else if (keyword == "newwin") {
            positions = {2, 3, 4};
        } else if (statement.letsStep()) {
            positions = {4};
        } else if (statement.letsOperands()) {
            positions = {4, 6};
        }
        for (const int n : positions) {
            // A token past the end would be read from the last one, which would then be reported
            // twice; checkArgumentCount reports the missing argument.
            if (n > statement.tokenCount()) {
                continue;
            }
            const Operand* operand = statement.operand(n);
            if (!beginsWithNumber(operand->text)) {
                continue;
            }
            const double value = operand->value;
            // A value passes if it rounds into the range: 32767.4 is read as 32767 without a word,
            // and 32767.5 is reported. The first test is true for NaN alone, which gets no message
            // here.
            if (value != value || (value > -32768.5 && value < 32767.5)) {
                continue;
            }
            report(lineOf(i), columnOf(i, operand->text), Severity::Warning,
                   inQuotes(operand->text) +
                       " lies outside the 16-bit range -32768 to 32767: it is read as " +
                       std::to_string(operand->rounded));
        }
    }

    // "let x$ = ...": one text, one copy or one chr$; what follows is dropped, and a text
    // whose quote is not closed is the empty text.
    void checkStringLet(int i) {
        const Statement& statement = program_[static_cast<std::size_t>(i)];
        const std::string_view text = statement.text();
        const std::string target(statement.token(2));
        // The number of the first token that the let ignores, 0 for none. Each of the three forms
        // finds it in its own way.
        int firstDropped = 0;
        std::string becomes;
        if (statement.op == Op::LetText) {
            const std::size_t open = text.find('"');
            const std::size_t close =
                open == std::string_view::npos ? open : text.find('"', open + 1);
            if (open != std::string_view::npos && close == std::string_view::npos) {
                report(lineOf(i), static_cast<int>(open) + 1, Severity::Warning,
                       "the quote is not closed: " + target +
                           " becomes the empty text, since a text runs between two quotes");
                return;
            }
            if (open == std::string_view::npos && statement.tokenCount() >= 4) {
                report(lineOf(i), columnOf(i, statement.token(4)), Severity::Warning,
                       inQuotes(statement.token(4)) + " is no text in quotes: " + target +
                           " becomes the empty text, since a text runs between two quotes");
                return;
            }
            for (int n = 4; n <= statement.tokenCount() && close != std::string_view::npos; ++n) {
                // A quoted text may hold blanks and so span several tokens, which is why the
                // position decides and not the count. In `let a$ = "x" + b$` the closing quote is
                // at offset 11 and the + at 13, so token 5 is the first one dropped.
                if (static_cast<std::size_t>(statement.token(n).data() - text.data()) > close) {
                    firstDropped = n;
                    break;
                }
            }
            becomes = inQuotes(statement.rightText);
        } else if (statement.op == Op::LetCopyString) {
            // A copy has its source at token 4. The chr$ form below also takes a number at token
            // 5, so what it drops begins one token later.
            firstDropped = statement.tokenCount() > 4 ? 5 : 0;
            becomes = "a copy of " + std::string(statement.token(4));
        } else {
            firstDropped = statement.tokenCount() > 5 ? 6 : 0;
            becomes = "character " + std::to_string(statement.character);
        }
        const std::string_view dropped = statement.token(firstDropped);
        if (firstDropped == 0 || dropped.starts_with('\'')) {
            return;  // nothing after it, or a comment, which is dropped as meant
        }
        report(lineOf(i), columnOf(i, dropped), Severity::Warning,
               inQuotes(dropped) +
                   " does nothing here: a string let takes one text, copy or chr$, and joins "
                   "none, so " +
                   target + " becomes " + becomes);
    }

    // Tokens that a statement reads as plain numbers where a variable's name reads 0 (or the
    // number its first characters spell).
    std::vector<int> plainNumberTokens(int i) const {
        // Shared by two rules so that they do not overlap: checkUses skips these tokens, and
        // checkPlainNumbers reports a variable's name among them.
        const Statement& statement = program_[static_cast<std::size_t>(i)];
        const std::string_view keyword = statement.token(1);
        if (keyword == "newwin") {
            return {2, 3, 4};
        }
        if (keyword == "sleep") {
            return {2};
        }
        if (const int n = statement.plainNumberToken(); n != 0) {
            return {n};
        }
        return {};
    }

    void checkPlainNumbers(int i) {
        const Statement& statement = program_[static_cast<std::size_t>(i)];
        const std::string_view keyword = statement.token(1);
        for (const int n : plainNumberTokens(i)) {
            if (n > statement.tokenCount()) {
                continue;
            }
            const Operand& operand = *statement.operand(n);
            if (kindOf(operand.text) == 0) {
                continue;
            }
            std::string word(keyword);
            std::string consequence;
            const std::string target(statement.token(2));
            // Chooses the word to blame and what follows from the value read. A consequence is
            // added for steps, rnd and sleep only where the value makes the line pointless, and
            // for chr$ in any case.
            switch (statement.op) {
                case Op::LetStepUp:
                case Op::LetStepDown:
                    word = statement.token(3);
                    if (operand.value == 0) {
                        consequence = ", so " + target + " stays";
                    }
                    break;
                case Op::LetRandom:
                    word = "rnd";
                    if (operand.value == 0) {
                        consequence = ", so " + target + " becomes 0";
                    }
                    break;
                case Op::LetCharacter:
                    word = "chr$";
                    consequence = ", so " + target + " becomes character " +
                                  std::to_string(statement.character);
                    break;
                default:
                    if (keyword == "sleep" && !(operand.value > 0)) {
                        consequence = ", so the line does not wait";
                    }
                    break;
            }
            report(lineOf(i), columnOf(i, operand.text), Severity::Warning,
                   word + " reads a plain number, not a variable: " + inQuotes(operand.text) +
                       " is read as " + std::to_string(operand.rounded) + consequence);
            // One finding a line is enough, as the message explains how the whole statement reads
            // its numbers.
            return;
        }
    }

    // "dim a%, b%" declares a% alone.
    void checkDimNames(int i) {
        const Statement& statement = program_[static_cast<std::size_t>(i)];
        const char kind = kindOf(statement.text());
        if (kind == 0 || statement.tokenCount() < 3 || statement.token(3).starts_with('\'')) {
            return;  // a dim that declares nothing is reported where the dims are read
        }
        const std::string_view extra = statement.token(3);
        report(lineOf(i), columnOf(i, extra), Severity::Warning,
               inQuotes(extra) + " does nothing here: a dim declares one variable, " +
                   inQuotes(statement.token(2)) +
                   (kindOf(statement.token(2)) != kind
                        ? std::string(" (of the kind of the line's last character)")
                        : std::string()) +
                   "; write one dim a line");
    }

    // The kinds of the window that the script opened last, over the ways to each line.
    static constexpr uint8_t kNoWindow = 1u << 4;
    // Kinds 0, 1 and 2 become the bits 1, 2 and 4, and any other number becomes 8. The bit 16 of
    // kNoWindow stays apart from these, so a set of kinds fits in one byte.
    static uint8_t kindBit(int kind) {
        return static_cast<uint8_t>(1u << (kind >= 0 && kind <= 2 ? kind : 3));
    }
    // Works like dimsBefore with a union, except that a newwin replaces the set and does not add
    // to it. After "newwin 1" and an if whose block holds a "newwin 2", the line after the end_if
    // has the bits 2 and 4. A set of 0 marks a line that no way leads to.
    void findWindowKinds() {
        kinds_.fill(0);
        kinds_[0] = kNoWindow;
        for (bool changed = true; changed;) {
            changed = false;
            for (int i = 0; i < kLines; ++i) {
                if (!reachable_[static_cast<std::size_t>(i)]) {
                    continue;
                }
                const Statement& statement = program_[static_cast<std::size_t>(i)];
                const uint8_t out = statement.token(1) == "newwin"
                                        ? kindBit(statement.operand(2)->rounded)
                                        : kinds_[static_cast<std::size_t>(i)];
                for (const int next : successors(i)) {
                    uint8_t& into = kinds_[static_cast<std::size_t>(next)];
                    if ((into | out) != into) {
                        into = static_cast<uint8_t>(into | out);
                        changed = true;
                    }
                }
            }
        }
    }
    static std::string kindsText(uint8_t kinds) {
        std::string text;
        // Goes up to 3 because kindBit(3) is the bit for all other numbers. The bits 1 and 8
        // together give "kind 0 or a kind outside 0-2".
        for (int kind = 0; kind <= 3; ++kind) {
            if ((kinds & kindBit(kind)) != 0) {
                text +=
                    (text.empty() ? "" : " or ") + (kind == 3 ? std::string("a kind outside 0-2")
                                                              : "kind " + std::to_string(kind));
            }
        }
        return text;
    }

    void checkPset(int i) {
        const uint8_t kinds = kinds_[static_cast<std::size_t>(i)];
        // Warns only when no way to the line allows drawing. One way with a kind-2 window is
        // enough for silence, and so is one way on which the script has opened no window.
        if (kinds == 0 || (kinds & (kNoWindow | kindBit(2))) != 0) {
            return;
        }
        const Statement& statement = program_[static_cast<std::size_t>(i)];
        report(lineOf(i), columnOf(i, statement.token(1)), Severity::Warning,
               "pset sets pixels in kind-2 windows only, and the window this script opened last "
               "is of " +
                   kindsText(kinds) + ": the line draws nothing");
    }

    // "print x y text" places its text in kind-1 and kind-2 windows only; a text whose quote
    // is not closed is not shown.
    void checkPrint(int i) {
        const Statement& statement = program_[static_cast<std::size_t>(i)];
        const std::string_view text = statement.text();
        const bool input = statement.token(1) == "input";
        // An equality and not a test of one bit: the window must be of kind 0 on every way to the
        // line.
        const bool textWindow = kinds_[static_cast<std::size_t>(i)] == kindBit(0);
        constexpr std::size_t kQuoteSearch = 5;
        const std::size_t open = text.find('"', kQuoteSearch);
        const std::size_t close = open == std::string_view::npos ? open : text.find('"', open + 1);
        if (open != std::string_view::npos && close == std::string_view::npos &&
            (!input || textWindow)) {
            report(lineOf(i), static_cast<int>(open) + 1, Severity::Warning,
                   "the quote is not closed, so " + std::string(statement.token(1)) +
                       " shows its word " + inQuotes(statement.token(2)) + " in place of the " +
                       (input ? "prompt" : "text"));
            return;
        }
        if (input || !textWindow || statement.tokenCount() < 4 ||
            !beginsWithNumber(statement.token(2)) || !beginsWithNumber(statement.token(3))) {
            return;
        }
        // A quote that was opened is known to be closed here, since a print without its closing
        // quote has returned above and an input has returned as well; the length close - open - 1
        // therefore cannot wrap around.
        const std::string_view shown = open != std::string_view::npos
                                           ? text.substr(open + 1, close - open - 1)
                                           : statement.token(2);
        report(lineOf(i), columnOf(i, statement.token(2)), Severity::Warning,
               "print takes a place only in windows of kind 1 and 2: in this kind-0 window it "
               "prints " +
                   inQuotes(shown) + " at the text cursor, and the numbers are ignored");
    }

    // Music that the player cannot play: it stops at the first bad command and drops the rest.
    void checkMusic(int i) {
        const Statement& statement = program_[static_cast<std::size_t>(i)];
        const std::string_view text = statement.text();
        const bool ringtone = statement.token(1) == "play.nokia";
        const std::size_t start = ringtone ? 10 : 5;  // the characters cut before the music
        if (text.size() <= start) {
            return;
        }
        const std::string_view music = text.substr(start);
        MusicState state;
        if (!ringtone) {
            const ParsedMusic parsed = parseMusic(music, state);
            if (!parsed.badCommandAt) {
                return;
            }
            const std::size_t at = *parsed.badCommandAt;
            // With no blank after the bad command, find gives npos, and the length becomes so
            // large that substr simply takes the rest of the music.
            const std::string_view word = music.substr(at, music.find(' ', at) - at);
            report(lineOf(i), static_cast<int>(start + at) + 1, Severity::Warning,
                   "the music player stops at " + inQuotes(word.substr(0, 1)) +
                       (word.size() > 1 ? " of " + inQuotes(word) : std::string()) +
                       ", which it cannot play: it and the rest of the line are dropped");
            return;
        }
        const std::string tones = convertRingtone(kRingtoneTempo, music);
        const ParsedMusic parsed = parseMusic(tones, state);
        if (!parsed.badCommandAt) {
            return;
        }
        // The token whose commands hold the bad one: each token is converted alone, into its
        // commands and a blank after the tempo's.
        const std::size_t around = convertRingtone(kRingtoneTempo, {}).size();
        std::size_t tokenStart = 0;
        // The length of "T160 ", the tempo and its blank: converting an empty text gives these
        // five characters and one more blank, so around is 6. From here on it holds the offset in
        // the converted tune at which the next token's commands begin.
        std::size_t convertedBefore = around - 1;
        // The comparison lets the empty token after a trailing blank take its turn as well, since
        // convertRingtone writes a blank for it too.
        while (tokenStart <= music.size()) {
            std::size_t tokenEnd = music.find(' ', tokenStart);
            if (tokenEnd == std::string_view::npos) {
                tokenEnd = music.size();
            }
            const std::string_view token = music.substr(tokenStart, tokenEnd - tokenStart);
            const std::string alone = convertRingtone(kRingtoneTempo, token);
            // Cuts away the tempo in front and the blank behind. The token 4c1 converts alone to
            // "T160 L4c ", of 9 characters, which leaves "L4c"; its commands and their blank then
            // end at 5 + 3 + 1 = 9, so a bad offset below 9 belongs to it.
            const std::string commands = alone.substr(around - 1, alone.size() - around);
            const std::size_t converted = convertedBefore + commands.size() + 1;
            // The last token takes whatever offset remains, so the search ends with a finding.
            if (*parsed.badCommandAt < converted || tokenEnd == music.size()) {
                const std::string bad(1, tones[*parsed.badCommandAt]);
                report(lineOf(i), static_cast<int>(start + tokenStart) + 1, Severity::Warning,
                       "the ring tone's " + inQuotes(token) + " becomes " + inQuotes(commands) +
                           " for the music player, which stops at " + inQuotes(bad) +
                           ": it and the rest of the tune are dropped");
                return;
            }
            convertedBefore = converted;
            tokenStart = tokenEnd + 1;
        }
    }

    // Asks lineModeOf, the same function that runLine draws by, so the checker and the statement
    // agree on what a mode is.
    void checkLineMode(int i) {
        const Statement& statement = program_[static_cast<std::size_t>(i)];
        if (statement.tokenCount() < 7) {
            return;
        }
        const std::string_view mode = statement.token(7);
        if (kindOf(mode) == '$' || statements::lineModeOf(mode) != statements::LineMode::Line) {
            return;  // a string variable's mode is known only when the line runs
        }
        report(lineOf(i), columnOf(i, mode), Severity::Warning,
               inQuotes(mode) +
                   " does nothing here: a mode is b (a box) or bf (a filled box), in either "
                   "case, so the line draws a plain line");
    }

    void checkSleep(int i) {
        const Statement& statement = program_[static_cast<std::size_t>(i)];
        // A word that is not a number is left to checkPlainNumbers. A written 0 passes this rule
        // without a message.
        if (statement.tokenCount() < 2 || !beginsWithNumber(statement.token(2))) {
            return;
        }
        const double seconds = statement.operand(2)->value;
        if (seconds < 0 || seconds != seconds) {
            report(lineOf(i), columnOf(i, statement.token(2)), Severity::Warning,
                   "sleep waits only for a time above 0: with " + inQuotes(statement.token(2)) +
                       " the line goes on at once");
        }
    }

    void checkDuplicateLabels() {
        for (const std::string& label : labels()) {
            int first = -1;
            for (int j = 1; j <= std::min<int>(lineCount_, kLastIndex); ++j) {
                // Compares the whole line, so a line that holds the label with blanks around it is
                // not counted as a second one.
                if (lines_[static_cast<std::size_t>(j)] != label) {
                    continue;
                }
                if (first < 0) {
                    first = j;
                } else {
                    report(lineOf(j), 1, Severity::Warning,
                           "the label " + inQuotes(label) + " is also line " +
                               std::to_string(lineOf(first)) +
                               ", where every goto to it lands; this line is never a target");
                }
            }
        }
    }

    // The labels that some reachable "goto" jumps to.
    const std::set<std::string>& labels() {
        // Built at the first call and kept, so that call must come after readScript has set the
        // jump targets. It collects the resolved goto of every loaded line, whether or not the
        // stepper gets there.
        if (!labelsKnown_) {
            for (int i = 0; i < kLines; ++i) {
                const Statement& statement = program_[static_cast<std::size_t>(i)];
                if (statement.token(1) == "goto" && statement.jumpTarget != Statement::kNoTarget) {
                    labelSet_.insert(std::string(statement.token(2)));
                }
            }
            labelsKnown_ = true;
        }
        return labelSet_;
    }

    int lineOf(int index) const { return fileLine_[static_cast<std::size_t>(index)]; }
    int columnOf(int index, std::string_view token) const {
        const std::string& line = lines_[static_cast<std::size_t>(index)];
        // Statement tokens point into the stored line, which is what makes the subtraction below
        // meaningful. An empty token, or one that lies elsewhere in memory, has no column of its
        // own and gives 1.
        if (token.empty() || token.data() < line.data() ||
            token.data() > line.data() + line.size()) {
            return 1;
        }
        return static_cast<int>(token.data() - line.data()) + 1;
    }
    void report(int line, int column, Severity severity, std::string message) {
        diagnostics_.push_back(Diagnostic{line, column, severity, std::move(message)});
    }

    const std::vector<std::string>& fileLines_;
    // Must not change once readScript has run: the tokens in program_ are views into these
    // strings, and columnOf measures against them.
    std::array<std::string, kLines> lines_;
    std::array<int, kLines> fileLine_{};  // 1-based file line of each loaded line, 0 for none
    int16_t lineCount_ = 0;
    Program program_;
    std::array<bool, kLines> reachable_{};
    std::map<std::string, int> variableIds_;  // kind character and name -> bit
    std::array<int, kLines> dimOf_ = [] {
        std::array<int, kLines> none{};
        // 0 is the bit of the first variable, so lines without a dim need another value; with
        // zeros, each of them would seem to declare that variable.
        none.fill(-1);
        return none;
    }();
    // Has a meaning for reachable lines only. The others keep the full set with which dimsBefore
    // starts an intersection.
    std::array<Declared, kLines> declaredAt_{};
    std::array<Declared, kLines> mayDeclared_{};  // a dim may have run before the line
    std::array<uint8_t, kLines> kinds_{};         // window kinds before the line, as bits
    std::set<std::string> labelSet_;
    bool labelsKnown_ = false;
    std::vector<Diagnostic> diagnostics_;
};

}  // namespace

std::vector<std::string> scriptFileLines(std::string_view contents) {
    const std::size_t end = contents.find(kTextEnd);
    if (end != std::string_view::npos) {
        contents = contents.substr(0, end);
    }
    std::vector<std::string> lines;
    std::size_t position = 0;
    // A line feed ends a line and does not start another: "a" with one feed after it gives one
    // line, and with two feeds it gives two, the second empty.
    while (position < contents.size()) {
        std::size_t feed = contents.find('\n', position);
        const bool ended = feed != std::string_view::npos;
        if (!ended) {
            feed = contents.size();
        }
        std::string line(
            contents.substr(position, std::min(feed - position, DosServices::kMaxLineLength)));
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        position = ended ? feed + 1 : feed;
    }
    return lines;
}

std::vector<Diagnostic> checkScript(const std::vector<std::string>& fileLines) {
    Checker first(fileLines);
    std::vector<Diagnostic> diagnostics = first.run();
    // A line that stops the script by mistake ("end if", an empty line, a let to an integer
    // that no dim declares) is mended, and the lines it cut off are checked as the mended
    // script runs them, round after round, so that one check reports every fault. The
    // mended script has "end_if" for "end if", a comment for the empty line, and the missing
    // dims after its first line.
    std::set<std::tuple<int, int, std::string>> known;
    // Findings are remembered without the remark that later rounds add to them, so the same fault
    // is recognised in each round.
    for (const Diagnostic& diagnostic : diagnostics) {
        known.emplace(diagnostic.line, diagnostic.column, diagnostic.message);
    }
    // The file lines already judged as the script really runs them. Later rounds skip these, since
    // on a mended script other things would hold for them.
    std::set<int> reached = first.reachedLines();
    std::vector<std::pair<int, std::string>> stops = first.mistakenStops();
    // Keeps one entry for each line of the file, so a file line minus 1 stays a valid index in
    // every round. Added dims are collected separately in declared and put in just before a check.
    std::vector<std::string> replaced = fileLines;
    std::vector<std::string> declared;
    std::vector<int> mendedLines;
    // Most lines a script loads; a mended script must still fit in them.
    constexpr std::size_t kLoaded = ScriptSlot::kLines;
    while (!stops.empty()) {
        const std::size_t mendedBefore = mendedLines.size();
        for (const auto& [line, mending] : stops) {
            if (std::find(mendedLines.begin(), mendedLines.end(), line) != mendedLines.end()) {
                continue;
            }
            if (mending.starts_with("dim ")) {
                // One line too many would push lines of the file itself out of the 61 that are
                // loaded. The let is then left unmended.
                if (fileLines.size() + declared.size() >= kLoaded) {
                    continue;  // no room for the dim
                }
                declared.push_back(mending);
            } else {
                replaced[static_cast<std::size_t>(line - 1)] = mending;
            }
            mendedLines.push_back(line);
        }
        // Happens when there was room for none of the dims wanted. Without the break, the same
        // stops would come round forever.
        if (mendedLines.size() == mendedBefore) {
            break;
        }
        const int shift = static_cast<int>(declared.size());
        std::vector<std::string> mended = replaced;
        // The marker has to stay the first line, and the dims must run before anything else, so
        // they go directly after it.
        mended.insert(mended.begin() + 1, declared.begin(), declared.end());
        // A line of the mended script as a line of the file; 0 for an added dim.
        const auto fileLine = [shift](int line) {
            return line <= 1 ? line : (line <= 1 + shift ? 0 : line - shift);
        };
        std::vector<int> sorted = mendedLines;
        std::sort(sorted.begin(), sorted.end());
        std::string which;
        for (std::size_t n = 0; n < sorted.size(); ++n) {
            which += (n == 0                   ? ""
                      : n + 1 == sorted.size() ? " and "
                                               : ", ") +
                     std::to_string(sorted[n]);
        }
        const std::string once = " (this line runs only once line" +
                                 std::string(sorted.size() > 1 ? "s " : " ") + which +
                                 (sorted.size() > 1 ? " are" : " is") + " mended)";
        Checker next(mended);
        for (Diagnostic& diagnostic : next.run()) {
            diagnostic.line = fileLine(diagnostic.line);
            // Skips findings on added dims, on lines judged in an earlier round, and on faults
            // already known. The insertion stands last, so a finding skipped for one of the first
            // two reasons is not recorded as known.
            if (diagnostic.line == 0 || reached.count(diagnostic.line) != 0 ||
                !known.emplace(diagnostic.line, diagnostic.column, diagnostic.message).second) {
                continue;
            }
            diagnostic.message += once;
            diagnostics.push_back(std::move(diagnostic));
        }
        // Comes after the findings are taken over; done earlier, it would make the lines just
        // uncovered count as judged and silence all of them. The 0 of an added dim may enter the
        // set, which has no effect.
        for (const int line : next.reachedLines()) {
            reached.insert(fileLine(line));
        }
        // Every round mends at least one line more, and a script has at most 61.
        stops.clear();
        for (auto& [line, mending] : next.mistakenStops()) {
            const int original = fileLine(line);
            // A line that is already mended is not taken up again, so the rounds come to an end
            // even if it still stops the script.
            if (original > 0 &&
                std::find(mendedLines.begin(), mendedLines.end(), original) == mendedLines.end()) {
                stops.emplace_back(original, std::move(mending));
            }
        }
    }
    // The later rounds appended their findings at the end, so the list has to be put in file order
    // once more.
    std::stable_sort(diagnostics.begin(), diagnostics.end(),
                     [](const Diagnostic& a, const Diagnostic& b) {
                         return a.line != b.line ? a.line < b.line : a.column < b.column;
                     });
    return diagnostics;
}

std::string diagnosticText(std::string_view file, const Diagnostic& diagnostic) {
    return std::string(file) + ":" + std::to_string(diagnostic.line) + ":" +
           std::to_string(diagnostic.column) + ": " +
           (diagnostic.severity == Severity::Error ? "error" : "warning") + ": " +
           diagnostic.message;
}

}  // namespace dovrin
