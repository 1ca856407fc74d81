// Both programs' command lines: the input is a list of words, one a line. dovrin-headless's
// parser and the window host's take any list without failing otherwise than with a message,
// every value they accept lies in its range, and "--option=value" reads as "--option value".
#include <cmath>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host/headless/headless_program.h"
#include "host/sdl/window_options.h"

namespace {

std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= text.size() && words.size() < 64) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        words.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// The same arguments with every "--option=value" written as two words.
std::vector<std::string> splitJoined(const std::vector<std::string>& words) {
    std::vector<std::string> split;
    for (const std::string& word : words) {
        const std::size_t equals = word.find('=');
        if (word.rfind("--", 0) == 0 && equals != std::string::npos) {
            split.push_back(word.substr(0, equals));
            split.push_back(word.substr(equals + 1));
        } else {
            split.push_back(word);
        }
    }
    return split;
}

void checkHeadless(const std::vector<std::string>& words) {
    using namespace dovrin;
    const std::optional<HeadlessArguments> parsed = parseHeadlessArguments(words);
    // One option that takes a value, written "--option=value", reads as "--option value". (In
    // a longer list a value may itself look like "--x=y", which only the option before it
    // tells, and a flag given a value is refused.)
    static const std::set<std::string, std::less<>> kValueOptions = {
        "--drive",       "--events",        "--boot",         "--start-time",
        "--max-time",    "--gif",           "--state",        "--frame",
        "--png",         "--tones",         "--wav",          "--trace",
        "--trace-limit", "--type-interval", "--gif-interval", "--gif-from"};
    std::optional<HeadlessArguments> twoWords;
    if (words.size() == 1 && kValueOptions.count(words[0].substr(0, words[0].find('='))) != 0) {
        twoWords = parseHeadlessArguments(splitJoined(words));
        fuzz::check(parsed.has_value() == twoWords.has_value(),
                    "--option=value and --option value read differently");
    }
    if (!parsed) {
        return;
    }
    const HeadlessArguments& a = *parsed;
    fuzz::check(a.gifIntervalSeconds >= 0.01 && std::isfinite(a.gifIntervalSeconds),
                "a GIF interval below 0.01 s was taken");
    fuzz::check(
        a.hostOptions.startTimeOfDaySeconds >= 0 && a.hostOptions.startTimeOfDaySeconds < 86400,
        "a start time outside the day was taken");
    fuzz::check(std::isfinite(a.hostOptions.maxSeconds) && a.hostOptions.maxSeconds >= 0,
                "a time limit that is no finite number of seconds was taken");
    fuzz::check(a.typeIntervalSeconds >= 0 && std::isfinite(a.typeIntervalSeconds),
                "a negative type interval was taken");
    fuzz::check(a.traceLimit >= 0, "a negative trace limit was taken");
    for (const std::optional<std::string>* file :
         {&a.eventsFile, &a.stateFile, &a.frameFile, &a.pngFile, &a.tonesFile, &a.wavFile,
          &a.gifFile, &a.traceFile, &a.bootFile}) {
        fuzz::check(!*file || !(*file)->empty(), "an empty file name was taken");
    }
    if (twoWords) {
        const HeadlessArguments& b = *twoWords;
        fuzz::check(a.gifFile == b.gifFile &&
                        a.hostOptions.maxSeconds == b.hostOptions.maxSeconds &&
                        a.driveFolder == b.driveFolder && a.traceLimit == b.traceLimit,
                    "--option=value and --option value read differently");
    }
}

void checkWindow(const std::vector<std::string>& words) {
    using namespace dovrin;
    std::string error;
    const std::optional<WindowArguments> parsed = parseWindowArguments(words, error);
    if (!parsed) {
        fuzz::check(!error.empty(), "the window host refused its arguments without a message");
        return;
    }
    const WindowOptions& options = parsed->options;
    fuzz::check(options.scale >= 0 && options.scale <= 16, "a scale beyond 16 was taken");
    fuzz::check(options.volumePercent >= 0 && options.volumePercent <= 100,
                "a volume outside 0-100 was taken");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::vector<std::string> words = wordsOf(dovrin::fuzz::asText(data, size));
    // The headless parser's complaints go to standard error; they are not what is checked.
    std::ostringstream complaints;
    std::streambuf* before = std::cerr.rdbuf(complaints.rdbuf());
    checkHeadless(words);
    std::cerr.rdbuf(before);
    checkWindow(words);
    return 0;
}
