// Running the dovrin-headless program as a user runs it, for the tests of its exit statuses,
// messages and dumps.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace dovrin::testing {

struct ProgramRun {
    int exitStatus = -1;
    std::string errors;  // what it wrote on standard error
};

// Runs the program with the arguments (each quoted for the shell), its standard error kept
// in a file of `scratch`.
inline ProgramRun runProgram(const TempFolder& scratch, const std::vector<std::string>& arguments) {
    std::string command = std::string("'") + DOVRIN_HEADLESS_PROGRAM + "'";
    for (const std::string& argument : arguments) {
        command += " '" + argument + "'";
    }
    std::filesystem::path errors = scratch.path() / "stderr.txt";
    command += " 2>'" + errors.string() + "' >/dev/null";
    int status = std::system(command.c_str());
    ProgramRun run;
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = scratch.readFile("stderr.txt");
    return run;
}

}  // namespace dovrin::testing
