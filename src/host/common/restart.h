// Restarting the shell on its drive, for the people who write scripts: when a file of the
// drive changes (the window host's --watch), or on request (a key, a file dropped on the
// page), the running shell ends cleanly and a new one boots on the same drive, its waits
// skipped, with the changed script launched again when it was running.
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "desktop/shell_face.h"
#include "machine/host.h"

namespace dovrin {

// Thrown by a host from any of its calls to end the current shell's run for a restart on the
// same drive. changedFile: the host path of the file whose change asked for it; empty when
// nothing changed (a key).
class RestartRequested : public std::runtime_error {
public:
    explicit RestartRequested(std::filesystem::path changedFile);
    const std::filesystem::path& changedFile() const { return changedFile_; }

private:
    std::filesystem::path changedFile_;
};

// What the shell after a restart does differently: it loads the same boot script, skips the
// waits of the startup and the boot, and launches the changed script when it was running.
struct RestartPlan {
    std::string bootScriptName;
    std::string launchAfterBoot;  // a DOS name of \desk, or empty
};

// The plan for the shell that follows `ended`: the script to launch is the changed file's
// when it is a script of the drive's desk that one of the shell's slots holds, and not the
// boot script (which the boot loads anyway).
RestartPlan planRestart(const ShellSnapshot& ended, const std::filesystem::path& driveRoot,
                        const std::filesystem::path& changedFile);
// Sets up a new shell, before it runs, by the plan.
void applyRestart(ShellSettings& next, const RestartPlan& plan);

// Runs the shell on the drive until it ends by itself or the host stops it. Each
// RestartRequested ends the run as a stopped one (the files closed, tmp emptied) and runs a
// new shell by its plan. `settings` set up the first shell; `eachRun`, when given, sees every
// shell with its settings before it runs. Returns the last run's reason; a stopped run has
// been finished (finishStoppedRun). A shell after a restart that cannot start (its drive's
// configuration or tmp folder broken by a save) is waited out: the next restart the host asks
// for tries again, and a stop then returns ExitReason::ConfigError.
ExitReason runWithRestarts(
    Host& host, const std::filesystem::path& driveRoot, ShellSettings settings,
    const std::function<void(const ShellFace&, const ShellSettings&)>& eachRun = nullptr);

}  // namespace dovrin
