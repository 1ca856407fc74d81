// The checker of dovrin-check, called by the page on every script dropped onto it, so that
// what the shell would do quietly with the file is said at once.
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "desktop/script_check_face.h"

// The diagnostics of the file at `path` of the page's file system, one "FILE:LINE:COLUMN:
// error: message" line each with `shownName` as FILE, in a string the caller frees.
extern "C" EMSCRIPTEN_KEEPALIVE char* dovrin_check_file(const char* path, const char* shownName) {
    std::string report;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        report = std::string(shownName) + ":1:1: error: cannot read the file\n";
    } else {
        std::ostringstream contents;
        contents << in.rdbuf();
        for (const dovrin::ScriptFinding& finding :
             dovrin::checkScriptLines(dovrin::splitScriptFile(contents.str()))) {
            report += dovrin::findingText(shownName, finding) + "\n";
        }
    }
    char* copy = static_cast<char*>(std::malloc(report.size() + 1));
    if (copy != nullptr) {
        std::memcpy(copy, report.c_str(), report.size() + 1);
    }
    return copy;
}
