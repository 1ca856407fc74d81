// The restart of the shell on its drive.
#include "host/common/restart.h"

namespace dovrin {

// The message is the same for every request; the file, which may be empty, is what planRestart
// goes by.
RestartRequested::RestartRequested(std::filesystem::path changedFile)
    : std::runtime_error("the shell is restarted"), changedFile_(std::move(changedFile)) {}

RestartPlan planRestart(const ShellSnapshot& ended, const std::filesystem::path& driveRoot,
                        const std::filesystem::path& changedFile) {
    // The plan starts with nothing to launch, and each test that fails below returns it like that.
    RestartPlan plan{ended.bootScriptName, {}};
    if (changedFile.empty()) {
        return plan;
    }
    std::error_code error;
    // Both folders are resolved so that two spellings of one place, such as a path through a link,
    // compare equal. Only a file directly in desk matches, not one in a folder below it.
    const std::filesystem::path desk = std::filesystem::weakly_canonical(driveRoot / "desk", error);
    const std::filesystem::path folder =
        std::filesystem::weakly_canonical(changedFile.parent_path(), error);
    const std::optional<std::string> dosName = plainDosName(changedFile.filename().string());
    if (error || folder != desk || !dosName) {
        return plan;
    }
    if (*dosName == asciiUpperCase(ended.bootScriptName)) {
        return plan;
    }
    for (const ScriptSnapshot& script : ended.scripts) {
        // Slots with a line count of 0 are passed over, even if their file name matches.
        if (script.lineCount != 0 && script.fileName == *dosName) {
            plan.launchAfterBoot = *dosName;
            break;
        }
    }
    return plan;
}

// launchAfterBoot is overwritten even when the plan's is empty, so a script launched by one
// restart is not launched again by the next.
void applyRestart(ShellSettings& next, const RestartPlan& plan) {
    next.bootScriptName = plan.bootScriptName;
    next.bootWaits = BootWaits::Skipped;
    next.launchAfterBoot = plan.launchAfterBoot;
}

ExitReason runWithRestarts(
    Host& host, const std::filesystem::path& driveRoot, ShellSettings settings,
    const std::function<void(const ShellFace&, const ShellSettings&)>& eachRun) {
    // Each turn builds a new shell, and the old one is destroyed before that. settings is this
    // function's own copy and carries the changes from one restart to the next.
    for (;;) {
        ShellFace shell(host, driveRoot, settings);
        if (eachRun) {
            eachRun(shell, settings);
        }
        ExitReason reason = ExitReason::Stopped;
        // Only run() is covered: a RestartRequested thrown by the constructor or by eachRun goes
        // on to the caller.
        try {
            reason = shell.run();
        } catch (const RestartRequested& request) {
            shell.finishStoppedRun();
            applyRestart(settings, planRestart(shell.snapshot(), driveRoot, request.changedFile()));
            continue;
        }
        if (reason == ExitReason::Stopped) {
            shell.finishStoppedRun();
        }
        return reason;
    }
}

}  // namespace dovrin
