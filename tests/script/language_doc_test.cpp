// The examples of docs/language.md: every `bas` block is a whole script that the checker
// passes without errors and that runs on the headless shell without a message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "script/script_checker.h"
#include "support/test_drive.h"

namespace dovrin::testing {
namespace {

struct Example {
    int line = 0;  // of the page, where the block begins
    std::vector<std::string> lines;
};

std::vector<Example> examplesOf(const std::filesystem::path& page) {
    std::ifstream in(page);
    std::vector<Example> examples;
    bool inside = false;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!inside && line == "```bas") {
            inside = true;
            examples.push_back(Example{number + 1, {}});
        } else if (inside && line == "```") {
            inside = false;
        } else if (inside) {
            examples.back().lines.push_back(line);
        }
    }
    EXPECT_FALSE(inside) << page << ": a block is not closed";
    return examples;
}

TEST(LanguagePage, EveryExampleChecksAndRunsWithoutAMessage) {
    const std::filesystem::path page =
        std::filesystem::path(DOVRIN_SOURCE_DIR) / "docs/language.md";
    const std::vector<Example> examples = examplesOf(page);
    EXPECT_GE(examples.size(), 5u);
    for (const Example& example : examples) {
        SCOPED_TRACE("the example at docs/language.md:" + std::to_string(example.line));
        for (const Diagnostic& diagnostic : checkScript(example.lines)) {
            EXPECT_NE(diagnostic.severity, Severity::Error)
                << diagnosticText("BOOT.BAS", diagnostic);
        }
        TestDrive drive;
        drive.writeBootScript(example.lines);
        ShellRun run(drive);
        run.host.setEchoMessages(false);
        run.runFor(20);
        for (const ScriptMessage& message : run.host.scriptMessages()) {
            ADD_FAILURE() << scriptMessageLine(message);
        }
        for (const std::string& message : run.host.messages()) {
            ADD_FAILURE() << message;
        }
        // The script was loaded and ran: it is running or resting, or ended with "end".
        EXPECT_TRUE(static_cast<std::size_t>(run.shell.scripts.slots()[1].lineCount) ==
                        example.lines.size() ||
                    run.shell.scripts.scriptCount() == 0);
    }
}

}  // namespace
}  // namespace dovrin::testing
