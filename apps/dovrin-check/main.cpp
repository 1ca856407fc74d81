// dovrin-check FILE...: reports what the shell would do quietly with each script file, in the
// form compilers use ("FILE:LINE:COLUMN: error: message"), so that editors can jump to it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "desktop/script_check_face.h"
#include "host/common/version_text.h"
#include "language_server.h"

namespace {

constexpr int kClean = 0;
constexpr int kErrors = 1;
constexpr int kBadArguments = 2;

const char* const kUsage =
    "usage: dovrin-check [--quiet] [--werror] FILE...\n"
    "       dovrin-check --lsp\n"
    "       dovrin-check --help | --version\n"
    "  --quiet   report errors only, no warnings\n"
    "  --werror  count warnings as errors for the exit status\n"
    "  --lsp     serve editors as a language server on standard input and output\n"
    "exit status: 0 without errors, 1 with errors, 2 on bad arguments\n";

struct ScriptFile {
    std::string contents;
    bool cut = false;  // the file goes on beyond the shell's bound
};

// The file as the shell reads a script: at most its first scriptFileByteLimit() bytes.
// Opened without waiting (a FIFO never holds the check up) and refused unless it is a plain
// file; empty, with the reason in `error`, when it cannot be read.
std::optional<ScriptFile> readScriptFile(const std::string& file, std::string& error) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        error = std::string("cannot read the file (") + std::strerror(errno) + ")";
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = std::string("this is ") + std::string(dovrin::hostFileKindName(info.st_mode)) +
                ", not a script file";
        ::close(descriptor);
        return std::nullopt;
    }
    ScriptFile script;
    const std::size_t limit = dovrin::scriptFileByteLimit();
    script.contents.resize(limit + 1);  // one byte more tells whether the file goes on
    std::size_t filled = 0;
    while (filled < script.contents.size()) {
        const ssize_t got =
            ::read(descriptor, script.contents.data() + filled, script.contents.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = std::string("cannot read the file (") + std::strerror(errno) + ")";
            ::close(descriptor);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    ::close(descriptor);
    script.cut = filled > limit;
    script.contents.resize(std::min(filled, limit));
    return script;
}

// Checks one script file and prints its findings; true when it fails the check.
bool checkFile(const std::string& file, bool quiet, bool warningsAreErrors) {
    bool failed = false;
    std::string error;
    const std::optional<ScriptFile> script = readScriptFile(file, error);
    if (!script) {
        std::cout << file << ":1:1: error: " << error << "\n";
        return true;
    }
    if (script->cut && !quiet) {
        std::cout << file << ":1:1: warning: only the first "
                  << dovrin::scriptFileByteLimit() / 1024
                  << " KB are read, by the shell as here; the rest of the file is ignored\n";
        failed = failed || warningsAreErrors;
    }
    const std::vector<dovrin::ScriptFinding> findings =
        dovrin::checkScriptLines(dovrin::splitScriptFile(script->contents));
    for (const dovrin::ScriptFinding& finding : findings) {
        const bool isError = finding.severity == dovrin::FindingSeverity::Error;
        if (isError || warningsAreErrors) {
            failed = true;
        }
        if (isError || !quiet) {
            std::cout << dovrin::findingText(file, finding) << "\n";
        }
    }
    return failed;
}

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
            const int status = server.run();
            if (!server.endReason().empty()) {
                std::cerr << "dovrin-check: the session ends: " << server.endReason() << "\n";
            }
            return status;
        } else if (word == "--help") {
            std::cout << kUsage;
            return kClean;
        } else if (word == "--version") {
            std::cout << dovrin::versionText("dovrin-check");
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
        failed = checkFile(file, quiet, warningsAreErrors) || failed;
    }
    return failed ? kErrors : kClean;
}
