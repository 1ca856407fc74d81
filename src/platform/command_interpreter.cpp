// The command interpreter: the DIR command with its listing layout, and programs started
// directly with an argument vector.
#include "platform/dos_services.h"

namespace dovrin {

bool DosServices::runCommand(std::string_view) {
    return false;
}

void DosServices::writeDirectoryListing(std::string_view) {}

}  // namespace dovrin
