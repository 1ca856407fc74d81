// The dovrin-headless program run as a user runs it: its exit statuses, its messages and the
// dumps it writes.
#include <gtest/gtest.h>
#include <png.h>

#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/program_run.h"
#include "support/test_drive.h"

namespace dovrin::test {
namespace {

// A JSON dump the program wrote into the folder.
nlohmann::json readJson(const TempFolder& folder, const char* name) {
    // The parser throws on empty or broken text, so a dump that was cut short fails the test here
    // instead of reaching the checks as empty values.
    return nlohmann::json::parse(folder.readFile(name));
}

std::string path(const TempFolder& folder, const char* name) {
    return (folder.path() / name).string();
}

TEST(HeadlessProgram, BadArgumentsExitWithTwo) {
    TempFolder scratch;
    // Each entry is a whole command line. The bad values fail in different ways: 86400 is one past
    // the last second of a day, 1e999 is too large for a double, 5x starts as a number but has
    // text left over, and the second entry ends before the option's value.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--drive"},
        {"--drive", path(scratch, "missing-folder")},
        {"--start-time", "noon"},
        {"--start-time", "86400"},
        {"--start-time", "-1"},
        {"--max-time", "1e999"},
        {"--max-time", "5x"},
        {"--events", path(scratch, "missing.txt")},
        {"--runner", "dosbox"},  // without --run-programs
        {"--allow-host-programs"},
        {"stray"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        ProgramRun run = runProgram(scratch, arguments);
        EXPECT_EQ(run.exitStatus, 2) << arguments.front();
        EXPECT_FALSE(run.errors.empty()) << arguments.front();
    }
}

TEST(HeadlessProgram, MalformedTimelineExitsWithTwoNamingTheLineAndWritesNothing) {
    TestDrive drive;
    drive.writeFile("events.txt", "wait 1\n# fine so far\nclick middle 5 5\n");
    std::string events = path(drive, "events.txt");
    ProgramRun run = runProgram(drive, {"--drive", drive.root().string(), "--events", events,
                                        "--state", path(drive, "state.json")});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.errors.find(events + ":3:"), std::string::npos) << run.errors;
    // The state dump was asked for, so its absence shows that the timeline is read in full before
    // the run starts and before a dump is written.
    EXPECT_FALSE(std::filesystem::exists(drive.root() / "state.json"));
}

TEST(HeadlessProgram, MissingConfigurationExitsWithOneAndStillDumps) {
    TestDrive drive;
    std::filesystem::remove(drive.root() / "dovrin.ini");
    // The dumps go to a folder of their own, so the drive holds just what the test put there.
    TempFolder out;
    ProgramRun run = runProgram(out, {"--drive", drive.root().string(), "--max-time", "60",
                                      "--state", path(out, "state.json")});
    EXPECT_EQ(run.exitStatus, 1);
    nlohmann::json state = readJson(out, "state.json");
    EXPECT_EQ(state["exitReason"], "config-error");
}

TEST(HeadlessProgram, EscapeOnTheDesktopShutsDownWithZero) {
    TestDrive drive;
    TempFolder out;
    // The second wait leaves ten seconds after the key. If ESC did nothing, the run would reach
    // the end of the timeline and also exit with 0, so the exit reason below is what tells the two
    // apart.
    drive.writeFile("events.txt", "wait 10\nkey ESC\nwait 10\n");
    ProgramRun run =
        runProgram(out, {"--drive", drive.root().string(), "--events", path(drive, "events.txt"),
                         "--state", path(out, "state.json")});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    nlohmann::json state = readJson(out, "state.json");
    EXPECT_EQ(state["exitReason"], "shutdown");
    // The state's own list and the folder on the drive are both checked: the first is what the
    // program reported, the second what is left once it has ended.
    EXPECT_TRUE(state["tmpFiles"].empty());
    EXPECT_TRUE(drive.tmpFiles().empty());
}

TEST(HeadlessProgram, NoMouseEndsAtTheFirstKey) {
    TestDrive drive;
    TempFolder out;
    // The key comes at 5 s with five more seconds to go, so a run that ignored it would end as
    // "stopped" instead.
    drive.writeFile("events.txt", "wait 5\nkey x\nwait 5\n");
    ProgramRun run =
        runProgram(out, {"--drive", drive.root().string(), "--no-mouse", "--events",
                         path(drive, "events.txt"), "--state", path(out, "state.json")});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    nlohmann::json state = readJson(out, "state.json");
    EXPECT_EQ(state["exitReason"], "no-mouse");
    EXPECT_EQ(state["textScreen"][1], "mouse not found,exiting...");
}

// The pixels of a binary PGM dump after its header, or empty when the header is not that of a
// 640 x 480 screen.
std::string screenPixels(const std::string& frame) {
    const std::string header = "P5\n640 480\n255\n";
    // The header is 15 bytes, so a good dump has 15 + 307200 = 307215. compare gives 0 for equal
    // text, so a nonzero result means another header. The bytes returned are colour numbers, not
    // shades of grey: the tests look for 3 or 15 in them.
    if (frame.size() != header.size() + 640u * 480u || frame.compare(0, header.size(), header)) {
        return "";
    }
    return frame.substr(header.size());
}

// The RGB samples of a PNG file, empty when it cannot be read.
std::vector<uint8_t> pngPixels(const std::string& file) {
    png_image image{};
    // libpng refuses the image unless the version is set before the first call and the other
    // fields start as zero.
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) {
        return {};
    }
    // Reading the header filled in the file's own format. It is replaced before the size is
    // computed because PNG_IMAGE_SIZE depends on it: three bytes a pixel give 640 x 480 x 3 =
    // 921600 for a full screen.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        return {};
    }
    return pixels;
}

// --pointer draws the arrow over the picture with its tip at the pointer, and changes nothing
// outside its 12 x 19 box.
TEST(HeadlessProgram, PointerIsDrawnIntoScreenshotsWhenAsked) {
    TestDrive drive;
    TempFolder out;
    out.writeFile("events.txt", "wait 12\nmove 300 100\nwait 1\n");
    // The two runs differ just in --pointer, so a pixel that differs between the pictures comes
    // from the arrow.
    for (const char* name : {"plain.png", "pointer.png"}) {
        std::vector<std::string> arguments = {"--drive",  drive.root().string(),
                                              "--events", path(out, "events.txt"),
                                              "--png",    path(out, name)};
        if (std::string(name) == "pointer.png") {
            arguments.push_back("--pointer");
        }
        ASSERT_EQ(runProgram(out, arguments).exitStatus, 0);
    }
    const std::vector<uint8_t> plain = pngPixels(out.readFile("plain.png"));
    const std::vector<uint8_t> pointer = pngPixels(out.readFile("pointer.png"));
    // Both sizes are asserted first because the loop below indexes the two pictures without
    // further checks.
    ASSERT_EQ(plain.size(), 640u * 480u * 3u);
    ASSERT_EQ(pointer.size(), plain.size());
    // Gives the offset of a pixel's red sample: (300, 100) is (100 x 640 + 300) x 3 = 192900. The
    // comparisons below look at red alone, which is enough to tell black from white.
    const auto at = [](int x, int y) { return static_cast<std::size_t>((y * 640 + x) * 3); };
    EXPECT_EQ(pointer[at(300, 100)], 0);    // the outline at the tip
    EXPECT_EQ(pointer[at(301, 102)], 255);  // the white inside
    int changed = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (pointer[at(x, y)] != plain[at(x, y)]) {
                ++changed;
                EXPECT_TRUE(x >= 300 && x < 312 && y >= 100 && y < 119) << x << "," << y;
            }
        }
    }
    // Without a lower bound, a run that drew no arrow would pass the loop above with no differing
    // pixel.
    EXPECT_GT(changed, 30);
}

TEST(HeadlessProgram, EndOfTimelineEndsWithZeroAndDumpsTheRunningDesktop) {
    TestDrive drive;
    TempFolder out;
    // At 4 s the boot messages stand on colour 3; at 7 s a colour-3 box has covered them;
    // from 8 s the empty desktop is colour 0.
    drive.writeFile("events.txt",
                    "wait 4\nframe boot.pgm\nwait 3\nstate mid.json\nframe mid.pgm\npng mid.png"
                    "\nwait 5\nmove 200 100\nwait 1\n");
    // The waits add up to 4 + 3 + 5 + 1 = 13 s. With the clock started at 3600, the dump in
    // mid-run falls at 3607 and the final one at 3613. The timeline's bare file names land in the
    // dump folder.
    ProgramRun run =
        runProgram(out, {"--drive", drive.root().string(), "--events", path(drive, "events.txt"),
                         "--dump-dir", out.path().string(), "--start-time", "3600", "--state",
                         path(out, "state.json"), "--frame", path(out, "final.pgm"), "--png",
                         path(out, "final.png"), "--tones", path(out, "tones.txt")});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;

    nlohmann::json mid = readJson(out, "mid.json");
    EXPECT_EQ(mid["exitReason"], "running");
    EXPECT_NEAR(mid["time"].get<double>(), 3607, 1e-6);

    nlohmann::json state = readJson(out, "state.json");
    EXPECT_EQ(state["exitReason"], "stopped");
    EXPECT_NEAR(state["time"].get<double>(), 3613, 1e-6);
    EXPECT_EQ(state["displayMode"], 12);
    EXPECT_EQ(state["focusedWindow"], 0);
    EXPECT_EQ(state["windowCount"], 0);
    EXPECT_EQ(state["currentScript"], 0);
    // The table keeps its six entries with no window open. Entry 0 is the desktop, which
    // windowCount leaves out, and its width and height are one less than the screen's 640 and 480.
    ASSERT_EQ(state["windows"].size(), 6u);
    EXPECT_EQ(state["windows"][0]["width"], 639);
    EXPECT_EQ(state["windows"][0]["height"], 479);
    ASSERT_EQ(state["scripts"].size(), 5u);
    EXPECT_EQ(state["scripts"][0]["lineCount"], 0);
    ASSERT_EQ(state["config"].size(), 11u);
    EXPECT_EQ(state["config"][1], "12");
    EXPECT_EQ(state["config"][8], "PROG.ICO");
    EXPECT_EQ(state["mouse"]["x"], 200);
    EXPECT_EQ(state["mouse"]["y"], 100);
    EXPECT_TRUE(state["mouse"]["visible"].get<bool>());
    EXPECT_TRUE(state["listing"].is_array());
    EXPECT_TRUE(state["tmpFiles"].empty());

    std::string boot = screenPixels(out.readFile("boot.pgm"));
    ASSERT_FALSE(boot.empty());
    EXPECT_EQ(boot[0], '\x03');
    // Looks for colour 15 in the top 40 rows, the first 640 x 40 = 25600 bytes.
    EXPECT_NE(boot.substr(0, 640 * 40).find('\x0f'), std::string::npos) << "no boot message";

    std::string middle = screenPixels(out.readFile("mid.pgm"));
    ASSERT_FALSE(middle.empty());
    EXPECT_EQ(middle.find_first_not_of('\x03'), std::string::npos);

    std::string final = screenPixels(out.readFile("final.pgm"));
    ASSERT_FALSE(final.empty());
    // The argument is a single char, so the zero byte is really searched for; a string literal
    // would end at it and give an empty set.
    EXPECT_EQ(final.find_first_not_of('\x00'), std::string::npos);

    // Colour 3 is cyan, its 6-bit components 0, 42, 42 scaled to 0, 170, 170.
    std::vector<uint8_t> rgb = pngPixels(out.readFile("mid.png"));
    ASSERT_EQ(rgb.size(), 640u * 480u * 3u);
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[1], 170);
    EXPECT_EQ(rgb[2], 170);
    EXPECT_EQ(pngPixels(out.readFile("final.png")), std::vector<uint8_t>(640u * 480u * 3u, 0));
    EXPECT_TRUE(std::filesystem::exists(out.path() / "tones.txt"));
}

TEST(HeadlessProgram, StateShowsTheBootScriptItsWindowAndItsTone) {
    TestDrive drive;
    TempFolder out;
    // The long sleep keeps the script alive until the timeline ends at 10 s, so the final state
    // still shows its variables, window and temporary files.
    drive.writeBootScript({"' Vyro_file dump test", "dim n%", "let n% = 7", "dim s$",
                           "let s$ = \"hello\"", "newwin 1 100 20 Demo", "beep", "sleep 100"});
    drive.writeFile("events.txt", "wait 10\n");
    ProgramRun run =
        runProgram(out, {"--drive", drive.root().string(), "--events", path(drive, "events.txt"),
                         "--state", path(out, "state.json"), "--tones", path(out, "tones.txt")});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    nlohmann::json state = readJson(out, "state.json");

    EXPECT_EQ(state["currentScript"], 1);
    EXPECT_EQ(state["scriptCount"], 1);
    // Script numbers start at 1 while the array starts at 0, so current script 1 is entry 0.
    // Windows differ: entry 0 is the desktop, so window 1 is entry 1.
    const nlohmann::json& script = state["scripts"][0];
    EXPECT_EQ(script["lineCount"], 8);
    // The counter is zero-based and stays on the line that sleeps: index 7 is the last of the
    // eight lines.
    EXPECT_EQ(script["programCounter"], 7);
    // The inner pair becomes a key and its value, making an object. Comparing whole objects also
    // rules out extra variables. The parentheses keep the macro from splitting at the comma.
    EXPECT_EQ(script["intVars"], (nlohmann::json{{"n%", 7}}));
    EXPECT_EQ(script["strVars"], (nlohmann::json{{"s$", "hello"}}));
    // The clock starts at 43200 when no start time is given, so a sleep begun during the run lies
    // above that.
    EXPECT_GT(script["sleepStart"].get<double>(), 43200);
    EXPECT_EQ(state["scripts"][1]["lineCount"], 0);

    EXPECT_EQ(state["windowCount"], 1);
    EXPECT_EQ(state["focusedWindow"], 1);
    const nlohmann::json& window = state["windows"][1];
    EXPECT_EQ(window["left"], 100);
    EXPECT_EQ(window["top"], 20);
    EXPECT_EQ(window["title"], "Demo");
    EXPECT_EQ(window["owner"], 1);
    ASSERT_EQ(state["tmpFiles"].size(), 2u);
    EXPECT_EQ(state["tmpFiles"][0]["name"], "BACK 1");
    EXPECT_EQ(state["tmpFiles"][1]["name"], "FRONT 1");
    EXPECT_GT(state["tmpFiles"][0]["size"].get<int>(), 0);

    EXPECT_EQ(state["tones"], 1);
    std::istringstream tones(out.readFile("tones.txt"));
    double start = 0, frequency = 0, duration = 0;
    ASSERT_TRUE(tones >> start >> frequency >> duration);
    // Tone times count from the start of the run, not from the clock in the state dump, so this
    // one lies within the ten seconds of the timeline.
    EXPECT_GT(start, 5);
    EXPECT_LT(start, 10);
    EXPECT_GT(frequency, 0);
    EXPECT_GT(duration, 0);
}

TEST(HeadlessProgram, TimeLimitStopsARunWithoutTimeline) {
    TestDrive drive;
    TempFolder out;
    ProgramRun run = runProgram(out, {"--drive", drive.root().string(), "--max-time", "7",
                                      "--state", path(out, "state.json")});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    nlohmann::json state = readJson(out, "state.json");
    EXPECT_EQ(state["exitReason"], "stopped");
    // The default start of 43200 plus the limit of 7 s. Reaching the limit counts as a normal end,
    // hence status 0.
    EXPECT_NEAR(state["time"].get<double>(), 43207, 1e-6);
}

TEST(HeadlessProgram, UnwritableDumpIsReported) {
    TestDrive drive;
    TempFolder out;
    ProgramRun run = runProgram(out, {"--drive", drive.root().string(), "--max-time", "1",
                                      "--state", path(out, "no-such-folder/state.json")});
    // A dump that cannot be written has its own status, apart from 2 for bad arguments and 1 for a
    // configuration error.
    EXPECT_EQ(run.exitStatus, 4);
    EXPECT_NE(run.errors.find("no-such-folder/state.json"), std::string::npos) << run.errors;
}

// A short dump is only written when its file is closed, so a full disk shows only then.
TEST(HeadlessProgram, DumpThatFailsWhenClosedIsReported) {
    // On Linux this device accepts being opened but fails writes as if the disk were full;
    // elsewhere it may not exist.
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    TestDrive drive;
    TempFolder out;
    // The beep gives the tones dump something to write, and ten seconds are enough for the boot
    // script to reach it.
    drive.writeBootScript({"' Vyro_file", "beep", "sleep 100"});
    ProgramRun run = runProgram(
        out, {"--drive", drive.root().string(), "--max-time", "10", "--tones", "/dev/full"});
    EXPECT_EQ(run.exitStatus, 4);
    EXPECT_NE(run.errors.find("cannot write the tones to /dev/full"), std::string::npos)
        << run.errors;
}

TEST(HeadlessProgram, SameRunTwiceGivesTheSameDumps) {
    TestDrive drive;
    TempFolder out;
    drive.writeFile("events.txt", "wait 3\nclick left 300 200\ntype hello\nwait 2\n");
    std::string first;
    // Both runs use the same drive, so the second also shows that the first left nothing behind
    // that changes the state.
    for (const char* name : {"one.json", "two.json"}) {
        runProgram(out, {"--drive", drive.root().string(), "--events", path(drive, "events.txt"),
                         "--state", path(out, name)});
        if (first.empty()) {
            first = out.readFile(name);
        } else {
            EXPECT_EQ(out.readFile(name), first);
        }
    }
    // Two empty dumps would never reach the comparison above, as the first would count as not yet
    // read; this check catches them.
    EXPECT_FALSE(first.empty());
}

}  // namespace
}  // namespace dovrin::test
