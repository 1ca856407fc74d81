// dovrin-check FILE...: reports what the shell would do quietly with each script file, in the
// form compilers use ("FILE:LINE:COLUMN: error: message"), so that editors can jump to it.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "language_server.h"
#include "script/script_checker.h"

namespace {

constexpr int kClean = 0;
constexpr int kErrors = 1;
constexpr int kBadArguments = 2;

const char* const kUsage =
    "usage: dovrin-check [--quiet] [--werror] FILE...\n"
    "       dovrin-check --lsp\n"
    "  --quiet   report errors only, no warnings\n"
    "  --werror  count warnings as errors for the exit status\n"
    "  --lsp     serve editors as a language server on standard input and output\n"
    "exit status: 0 without errors, 1 with errors, 2 on bad arguments\n";

}  // namespace

int main(int argc, char** argv) {
    bool quiet = false;
    bool warningsAreErrors = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--quiet") {
            quiet = true;
        } else if (word == "--werror") {
            warningsAreErrors = true;
        } else if (word == "--lsp") {
            dovrin::LanguageServer server(std::cin, std::cout);
            return server.run();
        } else if (word == "--help") {
            std::cout << kUsage;
            return kClean;
        } else if (word.size() > 1 && word[0] == '-') {
            std::cerr << "dovrin-check: unknown option \"" << word << "\"\n" << kUsage;
            return kBadArguments;
        } else {
            files.push_back(word);
        }
    }
    if (files.empty()) {
        std::cerr << "dovrin-check: no script file given\n" << kUsage;
        return kBadArguments;
    }

    bool failed = false;
    for (const std::string& file : files) {
        std::error_code error;
        if (std::filesystem::is_directory(file, error)) {
            std::cout << file << ":1:1: error: this is a folder, not a script file\n";
            failed = true;
            continue;
        }
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::cout << file << ":1:1: error: cannot read the file\n";
            failed = true;
            continue;
        }
        std::ostringstream contents;
        contents << in.rdbuf();
        const std::vector<dovrin::Diagnostic> diagnostics =
            dovrin::checkScript(dovrin::scriptFileLines(contents.str()));
        for (const dovrin::Diagnostic& diagnostic : diagnostics) {
            const bool isError = diagnostic.severity == dovrin::Severity::Error;
            if (isError || warningsAreErrors) {
                failed = true;
            }
            if (isError || !quiet) {
                std::cout << dovrin::diagnosticText(file, diagnostic) << "\n";
            }
        }
    }
    return failed ? kErrors : kClean;
}
