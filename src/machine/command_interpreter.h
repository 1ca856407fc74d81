// The command interpreter of drive C:: DIR with its fixed listing layout, and the drive's
// programs, handed to the host with an argument vector.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "machine/dos_drive.h"
#include "machine/dos_files.h"
#include "machine/host.h"

namespace dovrin {

class CommandInterpreter {
public:
    // Programs run through the host, and the interpreter's messages go to it.
    CommandInterpreter(Host& host, DosDrive& drive, DosFiles& files);

    // Runs a command line: DIR with an optional ">FILE" redirection, or a program of the drive
    // handed to the host (Host::runProgram) with the other words as its arguments and the
    // root of the drive as its working folder; it is never read by a shell. Returns when it
    // ends, whatever its exit status; false, with a message through the host, when it could
    // not run.
    bool runCommand(std::string_view commandLine);

private:
    // DIR: the arguments after the command word, redirection included.
    bool runDirectory(std::string_view arguments);
    // A program: its DOS path, then the arguments, one word each.
    bool runProgram(const std::vector<std::string>& words);

    Host& host_;
    DosDrive& drive_;
    DosFiles& files_;
};

}  // namespace dovrin
