// What dovrin-check and the page's checker take from the shell: the checker's findings on a
// script file, the keyword table as the people who write scripts read it, and the shell's
// bound on a script file. Like the shell's face it names none of the core's own types, so a
// program compiles against this header alone.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dovrin {

enum class FindingSeverity { Error, Warning };

// One thing the shell would do quietly with a script.
struct ScriptFinding {
    int line = 0;    // 1-based line of the file
    int column = 0;  // 1-based character of that line
    FindingSeverity severity = FindingSeverity::Error;
    std::string message;  // with a hint after it where one helps ("(did you mean print?)")
};

// The file's lines as the shell reads them: split at line feeds, a carriage return before the
// feed dropped, a Ctrl-Z ending the text, each line cut after 32767 characters.
std::vector<std::string> splitScriptFile(std::string_view contents);

// The findings on a script file given as its lines, ordered by line and column.
std::vector<ScriptFinding> checkScriptLines(const std::vector<std::string>& fileLines);

// "FILE:LINE:COLUMN: error: message", the form compilers use.
std::string findingText(std::string_view file, const ScriptFinding& finding);

// The most bytes of a script file that the shell reads; the rest of a longer file is ignored.
std::size_t scriptFileByteLimit();
// The most lines of a script file that the shell loads; labels and declarations past them are
// never reached.
std::size_t scriptLineLimit();

// A statement keyword as the language reference describes it.
struct ScriptKeyword {
    std::string_view word;
    std::string_view arguments;  // as the reference writes them, an optional one in brackets
    std::string_view summary;    // what the statement does, in one line
    std::string_view example;    // an example line
    // One of the loop and subroutine words, which are accepted and do nothing, so that a line
    // of the word alone may be a label.
    bool acceptedOnly = false;
};

// The statement keywords in the order of the shell's table.
std::vector<ScriptKeyword> scriptKeywords();
// The keyword of a word; nullopt for a word that is no keyword.
std::optional<ScriptKeyword> scriptKeywordOf(std::string_view word);

// What a host file is, by the mode bits of its status ("a FIFO", "a folder"), as the shell's
// messages name it.
std::string_view hostFileKindName(unsigned int mode);

}  // namespace dovrin
