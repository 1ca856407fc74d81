// The page's program: the shell on the drive packed into the page's file system, started
// anew whenever the visitor asks for a restart or after the shell has ended.
#include <array>
#include <memory>
#include <string>

#include "desktop/shell_face.h"
#include "host/web/web_host.h"

extern "C" {
// Tells the page that the shell has ended by itself and waits for the restart button.
void dovrin_page_ended(const char* why);
// Clears the restart request once the new shell starts.
void dovrin_page_restarting();
// Whether the next start skips the boot waits (a restart for new files of the drive).
int dovrin_page_skip_boot_waits();
// The script of desk the next start boots, copied into `name` (at most `size` bytes with
// its NUL), or an empty name for the drive's own.
void dovrin_page_boot_script(char* name, int size);
}

namespace {

const char* endText(dovrin::ExitReason reason) {
    switch (reason) {
        case dovrin::ExitReason::Shutdown:
            return "The shell has shut down.";
        case dovrin::ExitReason::NoMouse:
            return "The shell found no mouse.";
        case dovrin::ExitReason::ConfigError:
            return "The drive's configuration cannot be used.";
        case dovrin::ExitReason::Stopped:
            break;
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    const std::string drive = argc > 1 ? argv[1] : "/drive";
    for (;;) {
        const bool skipBootWaits = dovrin_page_skip_boot_waits() != 0;
        std::array<char, 16> bootScript{};  // an 8.3 name and its NUL
        dovrin_page_boot_script(bootScript.data(), static_cast<int>(bootScript.size()));
        dovrin_page_restarting();
        dovrin::WebHost host;
        dovrin::ShellSettings settings;
        if (skipBootWaits) {
            settings.bootWaits = dovrin::BootWaits::Skipped;
        }
        if (bootScript[0] != '\0') {
            settings.bootScriptName = bootScript.data();
        }
        auto shell = std::make_unique<dovrin::ShellFace>(host, drive, settings);
        const dovrin::ExitReason reason = shell->run();
        host.flushPicture();
        if (reason == dovrin::ExitReason::Stopped) {
            shell->finishStoppedRun();
            continue;
        }
        dovrin_page_ended(endText(reason));
    }
}
