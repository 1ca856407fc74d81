// The checker behind dovrin-check: it reads a script file the way the shell loads it, with the
// same statements the stepper runs, and reports what the shell would do quietly: lines it
// skips or never reaches, words it does not know, jumps that land nowhere, variables that are
// not declared when they are used, arguments that are cut, saturated or read otherwise than
// they look, and music the player drops. A line that stops the script by mistake does not
// end the check: the lines after it are checked as they run once it is mended.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dovrin {

enum class Severity { Error, Warning };

struct Diagnostic {
    int line = 0;    // 1-based line of the file
    int column = 0;  // 1-based character of that line
    Severity severity = Severity::Error;
    std::string message;  // with a hint after it where one helps ("(did you mean print?)")
};

// The file's lines as the shell reads them: split at line feeds, a carriage return before the
// feed dropped, a Ctrl-Z ending the text, each line cut after 32767 characters.
std::vector<std::string> scriptFileLines(std::string_view contents);

// The diagnostics of a script file given as its lines, ordered by line and column.
std::vector<Diagnostic> checkScript(const std::vector<std::string>& fileLines);

// "FILE:LINE:COLUMN: error: message", the form compilers use.
std::string diagnosticText(std::string_view file, const Diagnostic& diagnostic);

}  // namespace dovrin
