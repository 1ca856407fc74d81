// The timeline parser: a timeline is read or refused with a TimelineError, never anything
// else, and what it schedules lies at finite times from 0 on.
#include <cmath>
#include <sstream>
#include <utility>

#include "fuzz_support.h"
#include "host/headless/headless_host.h"
#include "host/headless/timeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace dovrin;
    std::istringstream in{std::string(fuzz::asText(data, size))};
    Timeline commands;
    try {
        commands = parseTimeline(in, "fuzz.timeline");
    } catch (const TimelineError&) {
        return 0;
    }
    HeadlessHost host;
    host.setEchoMessages(false);
    const auto ignore = [](const TimelineCommand&) {};
    const TimelineDumps dumps{ignore, ignore, ignore};
    const double end = scheduleTimeline(std::move(commands), host, dumps);
    fuzz::check(std::isfinite(end) && end >= 0 && end <= kLatestTimelineSeconds,
                "the timeline ends at no finite time");
    return 0;
}
