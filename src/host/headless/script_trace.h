// The trace of dovrin-headless: every statement the stepper runs, as "TIME SLOT FILE:LINE
// text", and every message of the shell as it arrives, up to a number of lines.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

#include "desktop/shell_face.h"
#include "host/headless/headless_host.h"

namespace dovrin {

class ScriptTrace : public StatementWatcher {
public:
    static constexpr int64_t kDefaultLimit = 1000000;

    // Writes to `out`, with the times of the host's virtual clock, at most `limitLines` lines
    // and then one line that says the trace was cut.
    ScriptTrace(std::ostream& out, const HeadlessHost& host, int64_t limitLines = kDefaultLimit);

    void statementRuns(int slot, std::string_view fileName, int16_t line,
                       std::string_view text) override;
    // A script message ("BOOT.BAS:3: variable not dimmed (n%)") with its slot, or a message of
    // the shell itself (script nullptr), written with "-" for the slot.
    void message(std::string_view line, const ScriptMessage* script);

    int64_t linesWritten() const { return written_; }

private:
    // The time and the slot that begin every line; false once the limit is reached.
    bool beginLine(int slot);

    std::ostream& out_;
    const HeadlessHost& host_;
    int64_t limit_;
    int64_t written_ = 0;
};

}  // namespace dovrin
