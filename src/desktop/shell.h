// The shell: one object that owns the emulated PC, the subsystems and the shared values,
// and runs startup, the boot sequence and the desktop's main loop.
#pragma once

#include <filesystem>

#include "desktop/config_table.h"
#include "platform/machine.h"
#include "script/script_engine.h"
#include "windows/shared_values.h"
#include "windows/window_manager.h"

namespace dovrin {

enum class ExitReason { Running, Shutdown, NoMouse, ConfigError, Stopped };

class Shell {
public:
    // driveRoot: the host folder mounted as drive C:.
    Shell(Host& host, std::filesystem::path driveRoot);
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Startup, boot, desktop and the main loop until the shell ends by itself. A host that
    // stops the run (HostStopped) ends it with ExitReason::Stopped.
    ExitReason run();

    // The phases of run(), for tests that drive them one at a time.
    ExitReason startup();  // Running when the display is in its graphics mode
    void boot();
    void showDesktop();
    void mainLoopPass();

    ExitReason exitReason() const { return exitReason_; }

    Machine machine;
    SharedValues values;
    WindowManager windows;
    ScriptEngine scripts;
    ConfigTable config;

private:
    ExitReason exitReason_ = ExitReason::Running;
};

}  // namespace dovrin
