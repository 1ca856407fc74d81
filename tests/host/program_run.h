// Running the dovrin-headless program as a user runs it, for the tests of its exit statuses,
// messages and dumps.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace dovrin::test {

struct ProgramRun {
    int exitStatus = -1;
    std::string errors;  // what it wrote on standard error
    std::string output;  // what it wrote on standard output
};

// Runs the program with the arguments (each quoted for the shell), its standard error kept
// and output kept in files of `scratch`.
// With a working folder the program runs in it, so relative dump paths land there; the
// environment ("PATH=/x") is set for the program alone.
inline ProgramRun runProgram(const TempFolder& scratch, const std::vector<std::string>& arguments,
                             const std::filesystem::path& workingFolder = {},
                             const std::string& environment = {}) {
    std::string command = environment + " '" + DOVRIN_HEADLESS_PROGRAM + "'";
    if (!workingFolder.empty()) {
        command = "cd '" + workingFolder.string() + "' && " + command;
    }
    for (const std::string& argument : arguments) {
        command += " '" + argument + "'";
    }
    std::filesystem::path errors = scratch.path() / "stderr.txt";
    std::filesystem::path output = scratch.path() / "stdout.txt";
    command += " 2>'" + errors.string() + "' >'" + output.string() + "'";
    int status = std::system(command.c_str());
    ProgramRun run;
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = scratch.readFile("stderr.txt");
    run.output = scratch.readFile("stdout.txt");
    return run;
}

}  // namespace dovrin::test
