// The trace lines: the virtual time in seconds with six decimals, the slot, and what ran or
// what was said.
#include "host/headless/script_trace.h"

#include <cstdio>

namespace dovrin {

// Statements and messages both pass through beginLine, which stamps the time and slot and counts
// the line against the limit; the caller writes the remainder only when it returns true.
ScriptTrace::ScriptTrace(std::ostream& out, const HeadlessHost& host, int64_t limitLines)
    : out_(out), host_(host), limit_(limitLines) {}

bool ScriptTrace::beginLine(int slot) {
    if (written_ > limit_) {
        return false;
    }
    // With a limit of 2, the third call writes the notice and raises the count to 3, so later
    // calls stay silent. linesWritten() therefore counts the notice too.
    if (written_ == limit_) {
        out_ << "trace cut after " << limit_ << " lines\n";
        ++written_;
        return false;
    }
    ++written_;
    char time[32];
    std::snprintf(time, sizeof time, "%.6f", host_.now());
    out_ << time << ' ';
    if (slot > 0) {
        out_ << slot;
    } else {
        out_ << '-';
    }
    out_ << ' ';
    return true;
}

void ScriptTrace::statementRuns(int slot, std::string_view fileName, int16_t line,
                                std::string_view text) {
    if (!beginLine(slot)) {
        return;
    }
    out_ << fileName << ':' << line + 1 << ' ' << text << '\n';
}

void ScriptTrace::message(std::string_view line, const ScriptMessage* script) {
    if (!beginLine(script != nullptr ? script->slot : 0)) {
        return;
    }
    out_ << line << '\n';
}

}  // namespace dovrin
