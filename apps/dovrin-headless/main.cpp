// The shell on the headless host: a drive folder, a timeline of input, a virtual clock, and
// dumps of the state, the screen and the tones.
#include <string>
#include <vector>

#include "host/headless/debug_adapter.h"
#include "host/headless/headless_program.h"

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    std::optional<dovrin::HeadlessArguments> arguments = dovrin::parseHeadlessArguments(words);
    if (!arguments) {
        return static_cast<int>(dovrin::HeadlessExit::BadArguments);
    }
    if (arguments->debugAdapter) {
        return dovrin::runDebugAdapter();
    }
    return dovrin::runHeadless(*arguments);
}
