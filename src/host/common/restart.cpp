// The restart of the shell on its drive.
#include "host/common/restart.h"

#include <optional>

#include "platform/dos_names.h"

namespace dovrin {

RestartRequested::RestartRequested(std::filesystem::path changedFile)
    : std::runtime_error("the shell is restarted"), changedFile_(std::move(changedFile)) {}

RestartPlan planRestart(const Shell& ended, const std::filesystem::path& driveRoot,
                        const std::filesystem::path& changedFile) {
    RestartPlan plan{ended.bootScriptName, {}};
    if (changedFile.empty()) {
        return plan;
    }
    std::error_code error;
    const std::filesystem::path desk = std::filesystem::weakly_canonical(driveRoot / "desk", error);
    const std::filesystem::path folder =
        std::filesystem::weakly_canonical(changedFile.parent_path(), error);
    const std::string hostName = changedFile.filename().string();
    if (error || folder != desk || !isShortName(hostName)) {
        return plan;
    }
    const std::string dosName = upperCase(hostName);
    if (dosName == upperCase(ended.bootScriptName)) {
        return plan;
    }
    for (int slot = 1; slot <= ScriptEngine::kSlots; ++slot) {
        const ScriptSlot& script = ended.scripts.slots()[static_cast<std::size_t>(slot)];
        if (script.lineCount != 0 && script.fileName == dosName) {
            plan.launchAfterBoot = dosName;
            break;
        }
    }
    return plan;
}

void applyRestart(Shell& next, const RestartPlan& plan) {
    next.bootScriptName = plan.bootScriptName;
    next.bootWaits = BootWaits::Skipped;
    next.launchAfterBoot = plan.launchAfterBoot;
}

ExitReason runWithRestarts(Host& host, const std::filesystem::path& driveRoot,
                           const std::function<void(Shell&)>& configure) {
    std::optional<RestartPlan> plan;
    for (;;) {
        Shell shell(host, driveRoot);
        configure(shell);
        if (plan) {
            applyRestart(shell, *plan);
        }
        ExitReason reason = ExitReason::Stopped;
        try {
            reason = shell.run();
        } catch (const RestartRequested& request) {
            shell.finishStoppedRun();
            plan = planRestart(shell, driveRoot, request.changedFile());
            continue;
        }
        if (reason == ExitReason::Stopped || reason == ExitReason::Running) {
            shell.finishStoppedRun();
        }
        return reason;
    }
}

}  // namespace dovrin
