// The keyword table is the one source of what the people who write scripts read about the
// statements: the statement tables of docs/language.md, the Vim syntax file's and the
// TextMate grammar's keywords are generated from it, and these tests check that each file
// holds what the table gives. With DOVRIN_UPDATE_REFERENCE=1 in the environment they write
// the files anew instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>

#include "script/script_checker.h"
#include "script/script_engine.h"

namespace dovrin {
namespace {

using Group = ScriptEngine::KeywordGroup;

// The path comes from the build as a macro, so the tests find the files from any working
// directory; an update writes into that same tree.
const std::filesystem::path kSource = DOVRIN_SOURCE_DIR;

std::string readText(const std::filesystem::path& path) {
    // Binary mode keeps line ends as they are, so an update gives back the bytes outside the
    // replaced part unchanged. A file that can't be opened reads as an empty text, which then
    // fails at the marker or JSON step.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool updating() {
    // Only the presence of the variable counts, so a value of 0 also turns writing on.
    return std::getenv("DOVRIN_UPDATE_REFERENCE") != nullptr;
}

// Checks that the text between the two marker lines of the file is `expected`, or writes it.
void expectBetween(const std::filesystem::path& file, const std::string& begin,
                   const std::string& end, const std::string& expected) {
    std::string text = readText(file);
    // The newline is part of the search: a marker followed by a trailing blank or a CR is not
    // found.
    const std::size_t first = text.find(begin + "\n");
    ASSERT_NE(first, std::string::npos) << file << " lacks the line " << begin;
    const std::size_t from = first + begin.size() + 1;
    const std::size_t to = text.find(end + "\n", from);
    ASSERT_NE(to, std::string::npos) << file << " lacks the line " << end;
    if (updating()) {
        text.replace(from, to - from, expected);
        // The temporary stream closes at the end of this statement, so the next section's call
        // reads the file with this change in it.
        std::ofstream(file, std::ios::binary) << text;
        return;
    }
    EXPECT_EQ(text.substr(from, to - from), expected)
        << file << " differs from the keyword table; DOVRIN_UPDATE_REFERENCE=1 rewrites it";
}

std::string usageOf(const ScriptEngine::Keyword& keyword) {
    // A statement without arguments gets no trailing blank, which would otherwise show inside the
    // backquotes of the table.
    return keyword.arguments.empty()
               ? std::string(keyword.word)
               : std::string(keyword.word) + " " + std::string(keyword.arguments);
}

TEST(KeywordReference, TheLanguagePagesTablesAreTheKeywordTable) {
    struct Section {
        const char* name;
        Group group;
    };
    const Section kSections[] = {{"core", Group::Core},       {"drawing", Group::Drawing},
                                 {"text", Group::Text},       {"sound", Group::Sound},
                                 {"windows", Group::Windows}, {"accepted", Group::Accepted}};
    std::size_t rows = 0;
    for (const Section& section : kSections) {
        std::string table = "| statement | what it does | example |\n|---|---|---|\n";
        // Rows follow the order of the keyword table, so reordering keywords within a group also
        // changes the expected text.
        for (const ScriptEngine::Keyword& keyword : ScriptEngine::keywords()) {
            if (keyword.group == section.group) {
                table += "| `" + usageOf(keyword) + "` | " + std::string(keyword.summary) + " | `" +
                         std::string(keyword.example) + "` |\n";
                ++rows;
            }
        }
        expectBetween(kSource / "docs/language.md",
                      std::string("<!-- statements: ") + section.name + " -->",
                      "<!-- end of the statements -->", table);
    }
    // A keyword whose group is missing from kSections lands in no table and makes this count fall
    // short, in update mode too.
    EXPECT_EQ(rows, ScriptEngine::keywords().size());
}

TEST(KeywordReference, EveryKeywordHasItsDescriptionAndAnExampleThatChecks) {
    for (const ScriptEngine::Keyword& keyword : ScriptEngine::keywords()) {
        SCOPED_TRACE(std::string(keyword.word));
        EXPECT_FALSE(keyword.summary.empty());
        EXPECT_EQ(keyword.example.substr(0, keyword.word.size()), keyword.word);
        // The example is a line of a script that the checker takes as that statement: the
        // words of other dialects are warned of as such, the others pass.
        std::vector<std::string> script{"' Vyro_file", "dim n%", "dim s$",
                                        "dim k$",      "again",  std::string(keyword.example),
                                        "goto again"};
        // The closing line goes after the example, which therefore stays the sixth line, the one
        // looked for below.
        if (keyword.word == "if") {
            script.push_back("end_if");
        }
        const std::vector<Diagnostic> diagnostics = checkScript(script);
        int warned = 0;
        for (const Diagnostic& diagnostic : diagnostics) {
            if (diagnostic.line == 6) {
                ++warned;
                EXPECT_EQ(keyword.group, Group::Accepted) << diagnosticText("T.BAS", diagnostic);
            }
        }
        // This also catches an accepted word that draws no warning, which the check inside the
        // loop can't see.
        EXPECT_EQ(warned, keyword.group == Group::Accepted ? 1 : 0);
    }
}

// The words that an editor colours as statements: every keyword but the comment mark.
std::vector<std::string> statementWords(Group group) {
    std::vector<std::string> words;
    for (const ScriptEngine::Keyword& keyword : ScriptEngine::keywords()) {
        if (keyword.group == group && keyword.word != "'") {
            words.emplace_back(keyword.word);
        }
    }
    return words;
}

TEST(KeywordReference, TheVimSyntaxFilesKeywordsAreTheKeywordTable) {
    std::string lines;
    for (const Group group : {Group::Core, Group::Drawing, Group::Text, Group::Sound,
                              Group::Windows, Group::Accepted}) {
        // Each group gets its own line, in the order listed here; that order is part of the
        // compared text.
        lines += "syntax keyword dovrinStatement";
        for (const std::string& word : statementWords(group)) {
            lines += " " + word;
        }
        lines += "\n";
    }
    expectBetween(kSource / "editors/vim/syntax/dovrin.vim", "\" keywords begin", "\" keywords end",
                  lines);
}

TEST(KeywordReference, TheTextMateGrammarsKeywordsAreTheKeywordTable) {
    std::string pattern = "^\\s*(";
    bool first = true;
    for (const Group group : {Group::Core, Group::Drawing, Group::Text, Group::Sound,
                              Group::Windows, Group::Accepted}) {
        for (const std::string& word : statementWords(group)) {
            // `first` lives outside both loops, so a bar also separates the last word of one group
            // from the first of the next.
            pattern += first ? "" : "|";
            first = false;
            for (const char c : word) {
                // "inkey$" becomes inkey\$ and "play.nokia" becomes play\.nokia. A bare $ would
                // mean the end of the text, and a bare dot would take any character. A keyword
                // with another special character needs it added here.
                pattern += c == '.' || c == '$' ? std::string("\\") + c : std::string(1, c);
            }
        }
    }
    // The lookahead leaves the blank or comma out of the match. This tail is 11 characters long,
    // and the regex check below cuts off exactly that many, so the two must change together.
    pattern += ")(?=[ ,]|$)";
    const std::filesystem::path file = kSource / "editors/vscode/syntaxes/dovrin.tmLanguage.json";
    const nlohmann::json grammar = nlohmann::json::parse(readText(file));
    for (const nlohmann::json& rule : grammar["patterns"]) {
        if (rule["name"] == "keyword.control.dovrin") {
            if (updating()) {
                std::string text = readText(file);
                // The rule is replaced as text, which leaves the rest of the file's layout alone.
                // It must stand in the file just as dump() writes it, with one blank after the
                // colon; otherwise find gives npos and replace throws.
                const std::string old = "\"match\": " + rule["match"].dump();
                text.replace(text.find(old), old.size(),
                             "\"match\": " + nlohmann::json(pattern).dump());
                std::ofstream(file, std::ios::binary) << text;
                return;
            }
            EXPECT_EQ(rule["match"], pattern) << "DOVRIN_UPDATE_REFERENCE=1 rewrites " << file;
            // The pattern takes a keyword at the start of a line, and no longer word.
            const std::regex statement(pattern.substr(0, pattern.size() - 11) + ")([ ,]|$)");
            EXPECT_TRUE(std::regex_search("  play.nokia 4c2", statement));
            EXPECT_TRUE(std::regex_search("inkey$ k$", statement));
            // After "circle" comes an "s", which is neither a blank, a comma nor the end, so the
            // match fails.
            EXPECT_FALSE(std::regex_search("circles 1", statement));
            return;
        }
    }
    // Reached only when the loop met no rule of that name, since both branches above return.
    ADD_FAILURE() << file << " has no keyword rule";
}

TEST(KeywordReference, TheProblemMatcherReadsTheCheckersLines) {
    const nlohmann::json package =
        nlohmann::json::parse(readText(kSource / "editors/vscode/package.json"));
    const nlohmann::json& matcher = package["contributes"]["problemMatchers"][0];
    const std::regex pattern(matcher["pattern"]["regexp"].get<std::string>());
    // Line and column differ, so swapped groups would show. The message holds a colon and
    // parentheses, and the path below a blank, to test where the pattern splits the line.
    const Diagnostic diagnostic{12, 7, Severity::Warning, "a: b (did you mean c?)"};
    std::smatch found;
    // The matches point into this string, so it needs a name and must outlive `found`.
    const std::string line = diagnosticText("desk/A B.BAS", diagnostic);
    ASSERT_TRUE(std::regex_match(line, found, pattern)) << line;
    // The group numbers come from the matcher itself, so its groups may be reordered as long as
    // the numbers follow.
    EXPECT_EQ(found[matcher["pattern"]["file"].get<int>()], "desk/A B.BAS");
    EXPECT_EQ(found[matcher["pattern"]["line"].get<int>()], "12");
    EXPECT_EQ(found[matcher["pattern"]["column"].get<int>()], "7");
    EXPECT_EQ(found[matcher["pattern"]["severity"].get<int>()], "warning");
    EXPECT_EQ(found[matcher["pattern"]["message"].get<int>()], diagnostic.message);
}

}  // namespace
}  // namespace dovrin
