// The shell that waits against the reference that makes every pass: every script of the test
// fixtures, of the sample drive and of the fuzzer's seeds, under timelines of keys and clicks,
// runs the same lines at the same virtual times (within 1 ms) outside its waits, and ends with
// the same screen, variables, files and tones. It does so twice: told of every statement (so
// that each pass is made on its own and its lines can be compared), and told of none, so that
// it makes its runs of quiet passes; then what it shows at fixed times, its tones with their
// times, its end and its pass count are compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/case_names.h"
#include "support/test_drive.h"

namespace dovrin {
namespace {

using test::asciiKey;
using test::ShellRun;
using test::TestDrive;

namespace fs = std::filesystem;

constexpr double kRunSeconds = 17;  // the boot ends after about 8 s
constexpr double kTimeTolerance = 0.001;

// One statement as it ran. What the waiting shell makes fewer runs of is left out: of a
// statement that keeps waiting only its first run stays, and a polling stretch (from an
// "inkey$" that found no key over the lines that only order lines, wait or poll again)
// leaves nothing, since its rounds change nothing and may stand at any line when input
// comes.
struct Ran {
    int slot = 0;
    int16_t line = 0;
    Outcome outcome = Outcome::Advance;
    double seconds = 0;
    bool sameLine(const Ran& other) const { return slot == other.slot && line == other.line; }
};

class FoldedTrace : public ScriptEngine::StatementObserver {
public:
    FoldedTrace(const HeadlessHost& host, const ScriptEngine& engine)
        : host_(host), engine_(engine) {}

    void statementRuns(int slot, const ScriptSlot& script, int16_t line) override;
    void statementEnded(Outcome outcome) override {
        running_.outcome = outcome;
        const bool idle = outcome == Outcome::Wait || outcome == Outcome::Poll || ordersLines_;
        if (outcome == Outcome::Poll || (polling_ && idle)) {
            polling_ = true;
            return;
        }
        polling_ = false;
        if (!ran.empty() && running_.outcome == Outcome::Wait &&
            ran.back().outcome == Outcome::Wait && running_.sameLine(ran.back())) {
            return;
        }
        ran.push_back(running_);
    }

    std::vector<Ran> ran;

private:
    const HeadlessHost& host_;
    const ScriptEngine& engine_;
    Ran running_;
    bool ordersLines_ = false;  // the running statement only orders lines
    bool polling_ = false;
};

void FoldedTrace::statementRuns(int slot, const ScriptSlot&, int16_t line) {
    running_ = Ran{slot, line, Outcome::Advance, host_.now()};
    ordersLines_ = engine_.ordersLinesOnly(slot, line);
}

struct Timeline {
    const char* name;
    void (*schedule)(HeadlessHost& host);
};

void typeAt(HeadlessHost& host, double at, char key) {
    host.scheduleKey(at, asciiKey(key));
}

void clickAt(HeadlessHost& host, double at, int16_t x, int16_t y) {
    host.scheduleMouseMove(at, x, y);
    host.scheduleButton(at + 0.05, MouseButton::Left, true);
    host.scheduleButton(at + 0.15, MouseButton::Left, false);
}

const std::vector<Timeline> kTimelines = {
    {"no input", [](HeadlessHost&) {}},
    {"keys",
     [](HeadlessHost& host) {
         const std::string keys = "aq1 2b";
         for (std::size_t i = 0; i < keys.size(); ++i) {
             typeAt(host, 9.013 + 0.377 * static_cast<double>(i), keys[i]);
         }
         typeAt(host, 11.7, 13);
         typeAt(host, 12.3, 'q');
         typeAt(host, 12.31, 'x');
         typeAt(host, 13.9, 13);
     }},
    // Every click is followed by a wait of a second that takes keys at once: the keys come
    // later.
    {"clicks, keys and Escape",
     [](HeadlessHost& host) {
         host.scheduleMouseMove(8.6, 320, 240);
         clickAt(host, 9.2, 60, 60);
         typeAt(host, 10.9, 'z');
         clickAt(host, 11.3, 600, 400);
         typeAt(host, 12.8, 'q');
         typeAt(host, 14.1, 13);
         typeAt(host, 15.6, 27);
     }},
    // Clicks made in the second after a click, which the shell sees one after the other
    // once it looks again.
    {"clicks in the shell's waits",
     [](HeadlessHost& host) {
         clickAt(host, 9.2, 60, 60);
         clickAt(host, 9.6, 300, 200);
         clickAt(host, 9.9, 600, 400);
         typeAt(host, 12.4, 'q');
         typeAt(host, 14.6, 27);
     }},
};

struct Script {
    std::string name;
    std::string text;
    bool onSampleDrive;
};

// Names the case's script in gtest's messages.
void PrintTo(const Script& script, std::ostream* out) {
    *out << script.name;
}

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<Script> allScripts() {
    std::vector<Script> scripts;
    const fs::path source(DOVRIN_SOURCE_DIR);
    const std::vector<std::pair<fs::path, bool>> folders = {
        {source / "tests" / "scripts", false},
        {source / "tests" / "fuzz" / "seeds" / "script", false},
        {source / "examples" / "drive" / "desk", true},
    };
    for (const auto& [folder, sample] : folders) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() == ".BAS") {
                files.push_back(entry.path());
            }
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            scripts.push_back(
                {file.parent_path().filename().string() + "/" + file.filename().string(),
                 readText(file), sample});
        }
    }
    return scripts;
}

// Every file of the drive but tmp, with its contents.
std::map<std::string, std::string> driveFiles(const TestDrive& drive) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(drive.root())) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), drive.root()).string()] = readText(entry.path());
        }
    }
    return files;
}

// What a run shows at a moment: the screen and the scripts' variables.
struct Sample {
    std::vector<uint8_t> pixels;
    std::vector<std::array<int16_t, ScriptSlot::kVariables>> integers;
    std::vector<std::array<std::string, ScriptSlot::kVariables>> strings;
    bool operator==(const Sample&) const = default;
};

Sample sampleOf(const Shell& shell) {
    Sample sample;
    sample.pixels = shell.machine.display.pixels();
    for (const ScriptSlot& slot : shell.scripts.slots()) {
        sample.integers.push_back(slot.intVarValues);
        sample.strings.push_back(slot.strVarValues);
    }
    return sample;
}

// The samples are taken this long after the boot's end, apart, and the same time before the
// whole seconds, where timelines put their input.
constexpr double kFirstSample = 8.37;
constexpr double kSampleEvery = 0.61;

// How a run is made: every pass or the waiting shell's, with a statement observer or none.
enum class Mode { EveryPass, Observed, Unobserved };

struct Outcomes {
    std::vector<Ran> ran;
    std::vector<Sample> samples;
    std::vector<uint8_t> pixels;
    std::vector<ScriptSlot> slots;
    std::map<std::string, std::string> files;
    std::vector<ToneEvent> tones;
    uint64_t passes = 0;
    uint64_t faults = 0;
};

Outcomes runOnce(const Script& script, const Timeline& timeline, Mode mode) {
    TestDrive drive;
    if (script.onSampleDrive) {
        fs::copy(DOVRIN_SAMPLE_DRIVE, drive.root(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    {
        std::ofstream boot(drive.root() / "desk" / "BOOT.BAS", std::ios::binary);
        boot << script.text;
    }
    ShellRun run(drive);
    run.host.setEchoMessages(false);
    FoldedTrace trace(run.host, run.shell.scripts);
    if (mode != Mode::Unobserved) {
        run.shell.scripts.setStatementObserver(&trace);
    }
    run.shell.settings.everyPass = mode == Mode::EveryPass;
    timeline.schedule(run.host);
    Outcomes outcomes;
    for (double at = kFirstSample; at < kRunSeconds; at += kSampleEvery) {
        run.host.scheduleAction(at, [&] { outcomes.samples.push_back(sampleOf(run.shell)); });
    }
    run.runFor(kRunSeconds);
    outcomes.ran = std::move(trace.ran);
    outcomes.pixels = run.shell.machine.display.pixels();
    outcomes.slots.assign(run.shell.scripts.slots().begin(), run.shell.scripts.slots().end());
    outcomes.files = driveFiles(drive);
    outcomes.tones = run.host.tones();
    outcomes.passes = run.shell.passes();
    outcomes.faults = run.shell.scripts.faultCount();
    return outcomes;
}

std::string listed(const std::vector<Ran>& ran) {
    std::string text;
    for (const Ran& r : ran) {
        text += std::to_string(r.line + 1) + "@" + std::to_string(r.seconds) + " ";
    }
    return text;
}

// The lines run, when the runs were observed.
void expectSameLines(const Outcomes& waiting, const Outcomes& reference) {
    ASSERT_EQ(waiting.ran.size(), reference.ran.size()) << listed(waiting.ran) << "\ninstead of\n"
                                                        << listed(reference.ran);
    for (std::size_t i = 0; i < waiting.ran.size(); ++i) {
        const Ran& a = waiting.ran[i];
        const Ran& b = reference.ran[i];
        ASSERT_TRUE(a.sameLine(b)) << "statement " << i << ": line " << a.line + 1 << " instead of "
                                   << b.line + 1 << " at " << b.seconds;
        ASSERT_NEAR(a.seconds, b.seconds, kTimeTolerance)
            << "statement " << i << ", line " << a.line + 1;
    }
}

void expectSameRun(const Outcomes& waiting, const Outcomes& reference) {
    ASSERT_EQ(waiting.samples.size(), reference.samples.size());
    for (std::size_t i = 0; i < waiting.samples.size(); ++i) {
        EXPECT_TRUE(waiting.samples[i] == reference.samples[i])
            << "sample at " << kFirstSample + kSampleEvery * static_cast<double>(i) << " s";
    }
    EXPECT_EQ(waiting.faults, reference.faults);
    EXPECT_TRUE(waiting.pixels == reference.pixels);
    for (std::size_t s = 1; s < waiting.slots.size(); ++s) {
        const ScriptSlot& a = waiting.slots[s];
        const ScriptSlot& b = reference.slots[s];
        EXPECT_EQ(a.lines, b.lines) << "slot " << s;
        EXPECT_EQ(a.intVarValues, b.intVarValues) << "slot " << s;
        EXPECT_EQ(a.strVarValues, b.strVarValues) << "slot " << s;
        EXPECT_EQ(a.inputActive, b.inputActive) << "slot " << s;
    }
    EXPECT_TRUE(waiting.files == reference.files);
    ASSERT_EQ(waiting.tones.size(), reference.tones.size());
    for (std::size_t i = 0; i < waiting.tones.size(); ++i) {
        EXPECT_NEAR(waiting.tones[i].startSeconds, reference.tones[i].startSeconds, kTimeTolerance);
        EXPECT_EQ(waiting.tones[i].frequencyHz, reference.tones[i].frequencyHz);
        EXPECT_EQ(waiting.tones[i].durationSeconds, reference.tones[i].durationSeconds);
    }
}

// One case a script and a timeline.
class PaceReference : public ::testing::TestWithParam<std::tuple<Script, std::size_t>> {};

TEST_P(PaceReference, RunsAsWithEveryPassMade) {
    const Script& script = std::get<0>(GetParam());
    const Timeline& timeline = kTimelines[std::get<1>(GetParam())];
    const Outcomes reference = runOnce(script, timeline, Mode::EveryPass);
    const Outcomes waiting = runOnce(script, timeline, Mode::Observed);
    expectSameLines(waiting, reference);
    expectSameRun(waiting, reference);
    EXPECT_LE(waiting.passes, reference.passes);
    // Unobserved, the shell makes its runs of quiet passes, which count as the passes they
    // stand for.
    {
        SCOPED_TRACE("without a statement observer");
        const Outcomes quiet = runOnce(script, timeline, Mode::Unobserved);
        expectSameRun(quiet, reference);
        EXPECT_EQ(quiet.passes, waiting.passes);
    }
}

TEST(PaceReferenceScripts, AllFoldersAreFound) {
    EXPECT_GE(allScripts().size(), 20u);
}

// "scripts/COUNTER.BAS" under the timeline "keys" as "scripts_COUNTER_keys".
std::string nameOfCase(const ::testing::TestParamInfo<std::tuple<Script, std::size_t>>& info) {
    const std::string& file = std::get<0>(info.param).name;
    return test::caseName(fs::path(file).replace_extension().string(),
                          kTimelines[std::get<1>(info.param)].name);
}

INSTANTIATE_TEST_SUITE_P(Scripts, PaceReference,
                         ::testing::Combine(::testing::ValuesIn(allScripts()),
                                            ::testing::Range<std::size_t>(0, kTimelines.size())),
                         nameOfCase);

}  // namespace
}  // namespace dovrin
