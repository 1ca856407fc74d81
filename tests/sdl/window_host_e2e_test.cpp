// The dovrin program end to end, in a virtual X display (xvfb-run) with xdotool for the hand
// on the mouse and keyboard and SDL's disk audio driver for the speaker. The picture and the
// tones are checked against dovrin-headless on the same drive. Skipped when xvfb-run or
// xdotool is missing, unless DOVRIN_REQUIRE_WINDOW_TEST is set (continuous integration).
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "host/common/picture.h"
#include "support/dos_programs.h"
#include "support/temp_folder.h"
#include "support/test_drive.h"
#include "window_session.h"

namespace dovrin {
namespace {

using test::crlfLines;
using test::TempFolder;
using test::TestDrive;

constexpr int kScale = 2;
constexpr int kVolumePercent = 40;
constexpr int kSampleRateHz = 48000;
constexpr int kPointerX = 600;  // where the pointer rests for the screenshot, screen pixels
constexpr int kPointerY = 400;
constexpr int kIconX = 40;  // inside the second icon (TONE.BAS) at (30, 60)
constexpr int kIconY = 70;

using test::statusThreeProgram;

// One stretch of sound in the recorded samples: where it is and what it sounds like.
struct Sound {
    double startSeconds = 0;
    double durationSeconds = 0;
    double frequencyHz = 0;  // from the sign changes
    double squareShare = 0;  // share of its samples within 5% of the peak level
};

std::vector<Sound> findSounds(const std::vector<int16_t>& samples, int peak) {
    std::vector<Sound> sounds;
    const int loud = peak / 4;
    const std::size_t gap = kSampleRateHz / 500;  // 2 ms of quiet end a sound
    std::size_t i = 0;
    while (i < samples.size()) {
        if (std::abs(samples[i]) < loud) {
            ++i;
            continue;
        }
        std::size_t end = i;
        std::size_t quiet = 0;
        for (std::size_t j = i; j < samples.size() && quiet < gap; ++j) {
            if (std::abs(samples[j]) >= loud) {
                end = j + 1;
                quiet = 0;
            } else {
                ++quiet;
            }
        }
        int changes = 0;
        int square = 0;
        for (std::size_t j = i; j < end; ++j) {
            if (j > i && (samples[j] >= 0) != (samples[j - 1] >= 0)) {
                ++changes;
            }
            if (std::abs(std::abs(samples[j]) - peak) <= peak / 20) {
                ++square;
            }
        }
        Sound sound;
        sound.startSeconds = static_cast<double>(i) / kSampleRateHz;
        sound.durationSeconds = static_cast<double>(end - i) / kSampleRateHz;
        sound.frequencyHz = changes / 2.0 / sound.durationSeconds;
        sound.squareShare = static_cast<double>(square) / static_cast<double>(end - i);
        sounds.push_back(sound);
        i = end;
    }
    return sounds;
}

bool hasSound(const std::vector<Sound>& sounds, double frequencyHz, double durationSeconds) {
    for (const Sound& sound : sounds) {
        if (std::abs(sound.frequencyHz - frequencyHz) < frequencyHz * 0.02 &&
            sound.durationSeconds > durationSeconds * 0.8 && sound.squareShare > 0.8) {
            return true;
        }
    }
    return false;
}

// The frequencies of a tones dump ("start frequency duration" a line).
std::vector<double> dumpedFrequencies(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<double> frequencies;
    double start = 0;
    double frequency = 0;
    double duration = 0;
    while (in >> start >> frequency >> duration) {
        frequencies.push_back(frequency);
    }
    return frequencies;
}

bool contains(const std::vector<double>& frequencies, double frequencyHz) {
    for (double frequency : frequencies) {
        if (std::abs(frequency - frequencyHz) < 0.5) {
            return true;
        }
    }
    return false;
}

// The screenshots (F12) that a session saved in `dir`, oldest first.
std::vector<std::filesystem::path> screenshots(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> shots;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("dovrin-", 0) == 0 && entry.path().extension() == ".png") {
            shots.push_back(entry.path());
        }
    }
    // Names carry the second, and a number from the second shot of a second on.
    std::sort(shots.begin(), shots.end(), [](const auto& a, const auto& b) {
        const std::string x = a.stem().string();
        const std::string y = b.stem().string();
        const std::size_t length = std::string("dovrin-YYYYMMDD-HHMMSS").size();
        const auto number = [&](const std::string& stem) {
            return stem.size() > length + 1 ? std::stoi(stem.substr(length + 1)) : 1;
        };
        return x.substr(0, length) != y.substr(0, length) ? x < y : number(x) < number(y);
    });
    return shots;
}

// The session's shell lines, run under xvfb-run in `dir`; its exit status.
int runWindowSession(const std::filesystem::path& dir, const TestDrive& drive,
                     const std::string& hand) {
    const std::string session =
        "cd '" + dir.string() +
        "' || exit 90\n"
        "SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 SDL_AUDIODRIVER=dummy "
        "ASAN_OPTIONS=detect_leaks=0 '" DOVRIN_WINDOW_PROGRAM "' --drive '" +
        drive.root().string() + "' --scale " + std::to_string(kScale) +
        " >stdout.txt 2>stderr.txt &\n"
        "pid=$!\n"
        "window=$(timeout 30 xdotool search --sync --name '^Dovrin$' | head -n 1)\n"
        "[ -n \"$window\" ] || { kill $pid; exit 91; }\n" +
        hand +
        "for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done\n"
        "kill -0 $pid 2>/dev/null && { kill $pid; exit 92; }\n"
        "wait $pid\n";
    std::ofstream(dir / "session.sh") << session;
    return shellStatus("timeout 120 xvfb-run -a -s '-screen 0 1600x1200x24' sh '" +
                       (dir / "session.sh").string() + "' >/dev/null 2>&1");
}

bool skipWithoutWindowTools() {
    if (haveTool("xvfb-run") && haveTool("xdotool")) {
        return false;
    }
    if (std::getenv("DOVRIN_REQUIRE_WINDOW_TEST") != nullptr) {
        ADD_FAILURE() << "xvfb-run and xdotool are needed for the window host's end-to-end test";
    }
    return true;
}

// The pixels of the picture in the rectangle that have the colour.
int countColour(const Picture& picture, int left, int top, int right, int bottom,
                std::array<uint8_t, 3> colour) {
    int count = 0;
    for (int y = top; y < bottom && y < picture.height; ++y) {
        for (int x = left; x < right && x < picture.width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 3;
            count += picture.rgb[at] == colour[0] && picture.rgb[at + 1] == colour[1] &&
                     picture.rgb[at + 2] == colour[2];
        }
    }
    return count;
}

// The part of the screen that shows the Keys window of the key scripts, at (10, 10), and
// nothing of the pointer resting at (kPointerX, kPointerY).
constexpr int kKeysRight = 400;
constexpr int kKeysBottom = 300;

// The twenty keys the key tests type, all different, so that a key lost, seen twice or out of
// its place changes the printed line.
const std::string kTypedKeys = "abcdefghijklmnopqrst";

// The headless host's picture of the drive's boot script after the keys were typed 0.3 s
// apart from second 12, in its folder as headless.png; its Keys window's text cursor must
// have moved a cell of 8 pixels for each key.
std::optional<Picture> headlessTypedPicture(const TestDrive& drive, const TempFolder& work) {
    const std::filesystem::path dir = work.path();
    work.writeFile("timeline.txt", "wait 12\ntype " + kTypedKeys +
                                       "\nwait 1\npng headless.png\nstate typed.json\n");
    shellStatus(std::string("'") + DOVRIN_HEADLESS_PROGRAM + "' --drive '" + drive.root().string() +
                "' --dump-dir '" + dir.string() + "' --type-interval 0.3 --events '" +
                (dir / "timeline.txt").string() + "' 2>/dev/null");
    std::ifstream typedState(dir / "typed.json");
    if (!typedState) {
        ADD_FAILURE() << "the headless run wrote no state";
        return std::nullopt;
    }
    EXPECT_EQ(nlohmann::json::parse(typedState)["windows"][1]["textX"],
              10 + 8 * static_cast<int>(kTypedKeys.size()));
    return readPng(dir / "headless.png");
}

// The hand of a key test: the pointer put aside once the boot is over, the keys typed 0.3 s
// apart and, once the last has had time to show, a screenshot.
std::string typeKeysAndTakeScreenshot() {
    const auto windowPoint = [](int screen) { return std::to_string(screen * kScale + 1); };
    return "sleep 11\n"
           "xdotool mousemove --window \"$window\" " +
           windowPoint(kPointerX) + " " + windowPoint(kPointerY) +
           "\n"
           "sleep 0.5\n"
           "xdotool type --window \"$window\" --delay 300 " +
           kTypedKeys +
           "\n"
           "sleep 2\n"
           "xdotool key F12\n"
           "sleep 0.5\n";
}

// The window's Keys window shows the very line of keys the headless host shows: every key
// once and in its place. A difference is told by the 8-pixel cells where it lies.
void expectTheKeysOfTheHeadlessHost(const Picture& window, const Picture& headless) {
    ASSERT_EQ(window.width, headless.width);
    ASSERT_EQ(window.height, headless.height);
    std::string differing;
    for (int cellY = 0; cellY < kKeysBottom; cellY += 16) {
        for (int cellX = 0; cellX < kKeysRight; cellX += 8) {
            bool same = true;
            for (int y = cellY; y < cellY + 16 && same; ++y) {
                const std::size_t at = (static_cast<std::size_t>(y) * window.width + cellX) * 3;
                same = std::equal(window.rgb.begin() + static_cast<long>(at),
                                  window.rgb.begin() + static_cast<long>(at + 8 * 3),
                                  headless.rgb.begin() + static_cast<long>(at));
            }
            if (!same) {
                differing += " (" + std::to_string(cellX) + ", " + std::to_string(cellY) + ")";
            }
        }
    }
    EXPECT_EQ(differing, "") << "the typed keys show otherwise than in the headless host, in "
                                "the cells at";
}

// Twenty keys typed 0.3 s apart into a six-line inkey$ loop paced by "sleep 0.05" all show in
// its window once and in order, as in the headless host; then 30 screenshots of the sample
// BOUNCE.BAS, taken while it moves, all show its ball whole.
TEST(WindowHostEndToEndTest, TypedKeysAllArriveInOrderAndAMovingPictureIsAlwaysWhole) {
    if (skipWithoutWindowTools()) {
        GTEST_SKIP() << "xvfb-run or xdotool is missing: the window host's end-to-end test "
                        "is skipped";
    }
    TestDrive drive;
    drive.writeBootScript({"' Vyro_file keys", "newwin 0 10 10 Keys", "dim k$", "top", "sleep 0.05",
                           "inkey$ k$", "if k$ = \"\"", "goto top", "end_if", "print k$;",
                           "goto top"});
    std::filesystem::copy(
        std::filesystem::path(DOVRIN_SOURCE_DIR) / "examples" / "drive" / "desk" / "BOUNCE.BAS",
        drive.root() / "desk" / "BOUNCE.BAS");
    TempFolder work;
    const std::filesystem::path dir = work.path();
    std::optional<Picture> expected = headlessTypedPicture(drive, work);
    ASSERT_TRUE(expected) << "the headless run wrote no picture";

    const std::string hand =
        typeKeysAndTakeScreenshot() + "xdotool mousemove --window \"$window\" " +
        std::to_string(kIconX * kScale + 1) + " " + std::to_string(kIconY * kScale + 1) +
        " click 1\n"
        "sleep 1.5\n"
        "for i in $(seq 30); do xdotool key F12; sleep 0.1; done\n"
        "sleep 4\n"
        "xdotool key Escape\n"
        "sleep 1\n"
        "xdotool key Escape\n";
    ASSERT_EQ(runWindowSession(dir, drive, hand), 0)
        << "the session ended badly; the program wrote:\n"
        << work.readFile("stderr.txt");
    const std::vector<std::filesystem::path> shots = screenshots(dir);
    ASSERT_EQ(shots.size(), 31u) << work.readFile("stdout.txt");

    std::optional<Picture> typed = readPng(shots.front());
    ASSERT_TRUE(typed);
    expectTheKeysOfTheHeadlessHost(*typed, *expected);

    // The ball: yellow, of a radius of 10, inside the Bounce window at (260, 10).
    const std::array<uint8_t, 3> yellow{255, 255, 85};
    for (std::size_t i = 1; i < shots.size(); ++i) {
        std::optional<Picture> shot = readPng(shots[i]);
        ASSERT_TRUE(shot);
        EXPECT_GT(countColour(*shot, 260, 10, 600, 220, yellow), 200)
            << "screenshot " << i << " (" << shots[i].filename() << ") shows no whole ball";
    }
}

// The key loop of the language guide, looped so that it reads on after each key, sees the
// twenty keys once and in order in the window too.
TEST(WindowHostEndToEndTest, TheLanguageGuidesKeyLoopSeesEveryTypedKeyOnceAndInOrder) {
    if (skipWithoutWindowTools()) {
        GTEST_SKIP() << "xvfb-run or xdotool is missing: the window host's end-to-end test "
                        "is skipped";
    }
    TestDrive drive;
    std::ifstream example(std::filesystem::path(DOVRIN_SOURCE_DIR) / "tests" / "scripts" /
                          "KEYS_DOCS_EXAMPLE.BAS");
    std::vector<std::string> lines;
    for (std::string line; std::getline(example, line);) {
        lines.push_back(line);
    }
    ASSERT_FALSE(lines.empty());
    drive.writeBootScript(lines);
    TempFolder work;
    std::optional<Picture> expected = headlessTypedPicture(drive, work);
    ASSERT_TRUE(expected) << "the headless run wrote no picture";

    const std::string hand = typeKeysAndTakeScreenshot() +
                             "xdotool key Escape\n"
                             "sleep 1\n"
                             "xdotool key Escape\n";
    ASSERT_EQ(runWindowSession(work.path(), drive, hand), 0)
        << "the session ended badly; the program wrote:\n"
        << work.readFile("stderr.txt");
    const std::vector<std::filesystem::path> shots = screenshots(work.path());
    ASSERT_EQ(shots.size(), 1u) << work.readFile("stdout.txt");
    std::optional<Picture> typed = readPng(shots.front());
    ASSERT_TRUE(typed);
    expectTheKeysOfTheHeadlessHost(*typed, *expected);
}

// Escape on the desktop darkens the screen (every other row black), and after a pause shows
// "p l e a s e    w a i t . . ." at row 25, column 30; the window keeps it
// until it closes. Screenshots are taken all along the shutdown: the last shows the message.
TEST(WindowHostEndToEndTest, TheShutdownMessageIsSeenInTheWindow) {
    if (skipWithoutWindowTools()) {
        GTEST_SKIP() << "xvfb-run or xdotool is missing: the window host's end-to-end test "
                        "is skipped";
    }
    TestDrive drive;
    drive.writeBootScript({"' Vyro_file boot", "end"});
    TempFolder work;
    const std::filesystem::path dir = work.path();
    const std::string hand =
        "sleep 11\n"
        "xdotool key Escape\n"
        "for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; "
        "xdotool key F12 2>/dev/null; sleep 0.05; done\n";
    ASSERT_EQ(runWindowSession(dir, drive, hand), 0)
        << "the session ended badly; the program wrote:\n"
        << work.readFile("stderr.txt");
    const std::vector<std::filesystem::path> shots = screenshots(dir);
    ASSERT_GE(shots.size(), 2u) << work.readFile("stdout.txt");

    // The message's cells: 28 characters of 8x16 pixels from column 30 of row 25.
    const int left = 29 * 8;
    const int right = left + 28 * 8;
    const int top = 24 * 16;
    const int bottom = top + 16;
    const std::array<uint8_t, 3> black{0, 0, 0};
    const auto messageInk = [&](const Picture& shot) {
        int ink = 0;
        for (int y = top; y < bottom; y += 2) {
            ink += (right - left) - countColour(shot, left, y, right, y + 1, black);
        }
        return ink;
    };
    const auto darkRows = [&](const Picture& shot) {
        for (int y = 0; y < shot.height; y += 2) {
            const bool inMessage = y >= top && y < bottom;
            const int blacks = countColour(shot, 0, y, shot.width, y + 1, black);
            const int expected = inMessage ? shot.width - (right - left) : shot.width;
            if (blacks < expected) {
                return false;
            }
        }
        return true;
    };
    int pausing = 0;  // darkened shots without the message
    for (const std::filesystem::path& path : shots) {
        std::optional<Picture> shot = readPng(path);
        ASSERT_TRUE(shot);
        pausing += darkRows(*shot) && messageInk(*shot) == 0;
    }
    EXPECT_GT(pausing, 0) << "no screenshot shows the pause before the message";
    std::optional<Picture> last = readPng(shots.back());
    ASSERT_TRUE(last);
    ASSERT_EQ(last->width, 640);
    EXPECT_TRUE(darkRows(*last)) << shots.back().filename() << " is not the darkened screen";
    EXPECT_GT(messageInk(*last), 60) << shots.back().filename() << " shows no message";
}

TEST(WindowHostEndToEndTest, ShowsPlaysTakesClicksAndEndsLikeTheHeadlessHost) {
    if (skipWithoutWindowTools()) {
        GTEST_SKIP() << "xvfb-run or xdotool is missing: the window host's end-to-end test "
                        "is skipped";
    }
    TestDrive drive;
    drive.writeBootScript({"' Vyro_file boot", "beep", "end"});
    drive.writeFile("desk/TONE.BAS", crlfLines({"' Vyro_file tone", "sound 1000 9", "end"}));
    TempFolder work;
    const std::filesystem::path dir = work.path();

    // The headless run: the picture at second 12, once the boot (its waits included) is over
    // and the desktop is still, then the click on the icon.
    work.writeFile("timeline.txt", "wait 12\npng headless.png\nstate before.json\nmove " +
                                       std::to_string(kIconX) + " " + std::to_string(kIconY) +
                                       "\nclick left " + std::to_string(kIconX) + " " +
                                       std::to_string(kIconY) + "\nwait 3\n");
    const std::string headless = std::string("'") + DOVRIN_HEADLESS_PROGRAM + "' --drive '" +
                                 drive.root().string() + "' --dump-dir '" + dir.string() +
                                 "' --events '" + (dir / "timeline.txt").string() + "' --tones '" +
                                 (dir / "tones.txt").string() + "' 2>/dev/null";
    shellStatus(headless);
    std::ifstream beforeFile(dir / "before.json");
    ASSERT_TRUE(beforeFile) << "the headless run wrote no state";
    const nlohmann::json before = nlohmann::json::parse(beforeFile);
    const std::vector<double> headlessTones = dumpedFrequencies(dir / "tones.txt");

    // The same in a window: the screenshot with the pointer resting on (600, 400), then the
    // click, then Escape. Window points are taken in the middle of the screen pixel.
    const auto windowPoint = [](int screen) { return std::to_string(screen * kScale + 1); };
    const std::string session =
        "cd '" + dir.string() +
        "' || exit 90\n"
        "SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 SDL_AUDIODRIVER=disk "
        "SDL_DISKAUDIOFILE='" +
        (dir / "audio.raw").string() +
        "' ASAN_OPTIONS=detect_leaks=0 "
        "'" DOVRIN_WINDOW_PROGRAM "' --drive '" +
        drive.root().string() + "' --scale " + std::to_string(kScale) + " --volume " +
        std::to_string(kVolumePercent) +
        " >stdout.txt 2>stderr.txt &\n"
        "pid=$!\n"
        "window=$(timeout 30 xdotool search --sync --name '^Dovrin$' | head -n 1)\n"
        "[ -n \"$window\" ] || { kill $pid; exit 91; }\n"
        "sleep 11\n"
        "xdotool mousemove --window \"$window\" " +
        windowPoint(kPointerX) + " " + windowPoint(kPointerY) +
        "\n"
        "sleep 1\n"
        "xdotool key F12\n"
        "sleep 1\n"
        "xdotool mousemove --window \"$window\" " +
        windowPoint(kIconX) + " " + windowPoint(kIconY) +
        " click 1\n"
        "sleep 3\n"
        "xdotool key Escape\n"
        "for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done\n"
        "kill -0 $pid 2>/dev/null && { kill $pid; exit 92; }\n"
        "wait $pid\n";
    work.writeFile("session.sh", session);
    const int status = shellStatus("timeout 120 xvfb-run -a -s '-screen 0 1600x1200x24' sh '" +
                                   (dir / "session.sh").string() + "' >/dev/null 2>&1");
    ASSERT_EQ(status, 0) << "the session ended badly; the program wrote:\n"
                         << work.readFile("stderr.txt");
    EXPECT_TRUE(drive.tmpFiles().empty());

    // The screenshot is the headless picture with the pointer over it.
    std::optional<std::filesystem::path> shot;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("dovrin-", 0) == 0 && entry.path().extension() == ".png") {
            shot = entry.path();
        }
    }
    ASSERT_TRUE(shot) << "no screenshot; the program said:\n" << work.readFile("stdout.txt");
    EXPECT_NE(work.readFile("stdout.txt").find(shot->filename().string()), std::string::npos);
    std::optional<Picture> windowPicture = readPng(*shot);
    std::optional<Picture> expected = readPng(dir / "headless.png");
    ASSERT_TRUE(windowPicture && expected);
    if (before["mouse"]["visible"].get<bool>()) {
        forEachPointerPixel(
            kPointerX, kPointerY, expected->width, expected->height,
            [&](int x, int y, PointerInk ink) {
                const uint8_t level = ink == PointerInk::Outline ? 0 : 255;
                const std::size_t at = (static_cast<std::size_t>(y) * expected->width + x) * 3;
                expected->rgb[at] = expected->rgb[at + 1] = expected->rgb[at + 2] = level;
            });
    }
    ASSERT_EQ(windowPicture->width, expected->width);
    ASSERT_EQ(windowPicture->height, expected->height);
    EXPECT_TRUE(windowPicture->rgb == expected->rgb) << "the screenshot differs from the "
                                                        "headless picture";

    // The speaker: square waves no louder than the volume, at the tones' frequencies.
    std::ifstream audio(dir / "audio.raw", std::ios::binary);
    std::vector<int16_t> samples;
    int16_t sample = 0;
    while (audio.read(reinterpret_cast<char*>(&sample), sizeof sample)) {
        samples.push_back(sample);
    }
    const int peak = 32767 * kVolumePercent / 100;
    int loudest = 0;
    for (int16_t s : samples) {
        loudest = std::max(loudest, std::abs(static_cast<int>(s)));
    }
    EXPECT_LE(loudest, peak);
    const std::vector<Sound> sounds = findSounds(samples, peak);
    ASSERT_TRUE(contains(headlessTones, 800)) << "the boot script's beep";
    EXPECT_TRUE(hasSound(sounds, 800, 0.25)) << "no 0.25 s square wave at 800 Hz";
    // The click on TONE.BAS launches it and its tone sounds, as it does headless.
    ASSERT_TRUE(contains(headlessTones, 1000)) << "the headless click launched no TONE.BAS";
    EXPECT_TRUE(hasSound(sounds, 1000, 9 / 18.2065)) << "the click launched no TONE.BAS";
}

// Whether the tools of a window session are there: a failure when continuous integration
// requires them (and DOSBox), a skip otherwise.
#define DOVRIN_REQUIRE_WINDOW_SESSION_OR_SKIP()                                            \
    do {                                                                                   \
        if (!haveTool("xvfb-run") || !haveTool("xdotool") || !haveTool("pgrep")) {         \
            if (std::getenv("DOVRIN_REQUIRE_WINDOW_TEST") != nullptr) {                    \
                FAIL() << "xvfb-run, xdotool and pgrep are needed for the window session"; \
            }                                                                              \
            GTEST_SKIP() << "xvfb-run, xdotool or pgrep is missing: skipped";              \
        }                                                                                  \
        DOVRIN_REQUIRE_DOSBOX_OR_SKIP();                                                   \
    } while (false)

// The start of a session script: the window host on the drive at scale 1, waited for until
// its boot is over, then a click on the desktop so that the desktop has the focus.
std::string sessionStart(const std::filesystem::path& dir, const std::filesystem::path& drive) {
    return "cd '" + dir.string() +
           "' || exit 90\n"
           "SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 SDL_AUDIODRIVER=dummy "
           "ASAN_OPTIONS=detect_leaks=0 '" DOVRIN_WINDOW_PROGRAM "' --drive '" +
           drive.string() +
           "' --scale 1 --mute >stdout.txt 2>stderr.txt &\n"
           "pid=$!\n"
           "window=$(timeout 30 xdotool search --sync --name '^Dovrin$' | head -n 1)\n"
           "[ -n \"$window\" ] || { kill $pid; exit 91; }\n"
           "sleep 11\n"
           "xdotool mousemove --window \"$window\" 600 20 click 1\n"
           "sleep 2\n";
}

// The lines that wait up to `seconds` for the window host to end, and kill it (and exit the
// session with 92) if it has not.
std::string awaitEnd(int seconds, const std::string& alsoKill = "") {
    return "for i in $(seq " + std::to_string(seconds * 5) +
           "); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done\n"
           "kill -0 $pid 2>/dev/null && { kill -9 $pid " +
           alsoKill + "; exit 92; }\n";
}

int runSession(const TempFolder& work, const std::string& session) {
    work.writeFile("session.sh", session);
    return shellStatus("timeout 120 xvfb-run -a -s '-screen 0 1280x1024x24' sh '" +
                       (work.path() / "session.sh").string() + "' >/dev/null 2>&1");
}

TEST(WindowHostPrograms, ADosProgramRunsInDosBoxAndTheScreenAndTheFocusComeBack) {
    DOVRIN_REQUIRE_WINDOW_SESSION_OR_SKIP();
    TestDrive drive;
    drive.writeBootScript({"' Vyro_file boot", "newwin 0 300 200 Stays"});
    drive.writeFile("desk/X.COM", statusThreeProgram());
    TempFolder work;
    // Screenshots before and after the run with the pointer at the same place; then Escape
    // closes the script's window, which has the focus again, and a second Escape, now the
    // desktop's, shuts down.
    const std::string screenshot =
        "xdotool mousemove --window \"$window\" 600 400\nsleep 1\nxdotool key F12\nsleep 1\n";
    const std::string session = sessionStart(work.path(), drive.root()) + screenshot +
                                "mv dovrin-*.png before.png\n"
                                "xdotool mousemove --window \"$window\" " +
                                std::to_string(kIconX) + " " + std::to_string(kIconY) +
                                " click 1\n"
                                "for i in $(seq 50); do [ -e '" +
                                (drive.root() / "OUT.TXT").string() +
                                "' ] && break; sleep 0.2; done\n"
                                "sleep 3\n" +
                                screenshot +
                                "mv dovrin-*.png after.png\n"
                                "xdotool key Escape\n"
                                "sleep 2\n"
                                "kill -0 $pid 2>/dev/null || exit 93\n"
                                "xdotool key Escape\n" +
                                awaitEnd(20) + "wait $pid\n";
    const int status = runSession(work, session);
    ASSERT_EQ(status, 0) << "the session ended badly (93: the first Escape shut down, so the "
                            "desktop had the focus); the program wrote:\n"
                         << work.readFile("stderr.txt");
    // The program ran from the drive's root, where the file it names plainly lands.
    EXPECT_EQ(drive.readFile("OUT.TXT"), "ok");
    EXPECT_FALSE(drive.exists("desk/OUT.TXT"));
    EXPECT_NE(work.readFile("stderr.txt").find("dovrin: X.COM ended with status 3\n"),
              std::string::npos)
        << work.readFile("stderr.txt");
    ASSERT_FALSE(work.readFile("before.png").empty());
    EXPECT_TRUE(work.readFile("after.png") == work.readFile("before.png"))
        << "the screen did not come back as it was";
    EXPECT_TRUE(drive.tmpFiles().empty());
}

TEST(WindowHostPrograms, TheSampleProgramShowsInDosBoxsWindowAndEndsWhenTheShellIsClosed) {
    DOVRIN_REQUIRE_WINDOW_SESSION_OR_SKIP();
    TempFolder work;
    const std::filesystem::path drive = work.path() / "drive";
    std::filesystem::copy(DOVRIN_SAMPLE_DRIVE, drive, std::filesystem::copy_options::recursive);
    // WELCOME.COM, the last of the nine icons, waits up to 13 s for keys; a request to end
    // the window host (as closing its window is) ends DOSBox with it.
    const std::string session =
        sessionStart(work.path(), drive) +
        "xdotool mousemove --window \"$window\" 160 70 click 1\n"
        "dosbox=$(timeout 10 xdotool search --sync --name '^DOSBox' | head -n 1)\n"
        "[ -n \"$dosbox\" ] || { kill $pid; exit 94; }\n"
        "child=$(pgrep -P $pid)\n"
        "[ -n \"$child\" ] || { kill $pid; exit 95; }\n"
        "sleep 1\n"
        "kill $pid\n" +
        awaitEnd(10, "$child") +
        "kill -0 $child 2>/dev/null && { kill -9 $child; exit 96; }\n"
        "exit 0\n";
    const int status = runSession(work, session);
    ASSERT_EQ(status, 0) << "the session ended badly (94: no DOSBox window, 96: DOSBox outlived "
                            "the shell); the program wrote:\n"
                         << work.readFile("stderr.txt");
    EXPECT_TRUE(std::filesystem::is_empty(drive / "tmp"));
}

// A program that tries to mount a folder of the host and then leaves a folder where DOSBox
// writes its status: the folder stays as it was, and the window host reports the status as
// unknown and goes on to its shut-down, with bubblewrap and without.
TEST(WindowHostPrograms, AProgramThatMountsAndForgesItsStatusReachesNothingAndIsReported) {
    DOVRIN_REQUIRE_WINDOW_SESSION_OR_SKIP();
    for (const char* sandbox : {"", "export DOVRIN_NO_BUBBLEWRAP=1\n"}) {
        TestDrive drive;
        std::filesystem::copy_file(std::filesystem::path(DOVRIN_TEST_PROGRAMS) / "ACT.COM",
                                   drive.root() / "desk/ACT.COM");
        TempFolder work;
        work.writeFile("guarded/keep.txt", "the guarded file\n");
        const std::vector<std::string> fields = {
            "XZ:\\MOUNT.COM",  " G " + (work.path() / "guarded").string(),
            "WG:\\PWNED.TXT",  "pwned",
            "MD:\\STATUS.TXT", "WD:\\STATUS.TXT\\X",
            "99999999999"};
        std::string act;
        for (const std::string& field : fields) {
            act += field + '\0';
        }
        drive.writeFile("ACT.DAT", act);
        const std::string session =
            std::string(sandbox) + sessionStart(work.path(), drive.root()) +
            "xdotool mousemove --window \"$window\" 40 10 click 1\n"
            "for i in $(seq 100); do grep -q 'status of ACT.COM' stderr.txt && break; "
            "sleep 0.2; done\n"
            "sleep 1\n"
            "kill -0 $pid 2>/dev/null || exit 93\n"
            "xdotool key Escape\n" +
            awaitEnd(20) + "wait $pid\n";
        const int status = runSession(work, session);
        const std::string errors = work.readFile("stderr.txt");
        ASSERT_EQ(status, 0) << sandbox << "the session ended badly (93: the shell ended "
                             << "with the program); it wrote:\n"
                             << errors;
        EXPECT_NE(errors.find("dovrin: the status of ACT.COM is unknown"), std::string::npos)
            << errors;
        EXPECT_EQ(work.readFile("guarded/keep.txt"), "the guarded file\n");
        EXPECT_FALSE(std::filesystem::exists(work.path() / "guarded/PWNED.TXT"));
        EXPECT_TRUE(drive.tmpFiles().empty());
    }
}

// The pixels that differ between two pictures of one size in the rectangle.
int differingPixels(const Picture& a, const Picture& b, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * a.width + x) * 3;
            count += !std::equal(a.rgb.begin() + static_cast<long>(at),
                                 a.rgb.begin() + static_cast<long>(at + 3),
                                 b.rgb.begin() + static_cast<long>(at));
        }
    }
    return count;
}

// The sample drive's session with the hand's lines, then Escape for the window and for the
// desktop; the two screenshots (F12) that the hand takes.
std::vector<Picture> sampleDriveShots(const std::string& hand) {
    TempFolder work;
    const std::filesystem::path drive = work.path() / "drive";
    std::filesystem::copy(DOVRIN_SAMPLE_DRIVE, drive, std::filesystem::copy_options::recursive);
    const int status = runSession(work, sessionStart(work.path(), drive) + hand +
                                            "xdotool key Escape\nsleep 1\nxdotool key Escape\n" +
                                            awaitEnd(20) + "exit 0\n");
    EXPECT_EQ(status, 0) << "the session ended badly; the program wrote:\n"
                         << work.readFile("stderr.txt");
    std::vector<Picture> shots;
    for (const std::filesystem::path& path : screenshots(work.path())) {
        if (std::optional<Picture> shot = readPng(path)) {
            shots.push_back(*shot);
        }
    }
    EXPECT_EQ(shots.size(), 2u);
    return shots;
}

// MUSIC.BAS's window, at (310, 60) and 320 wide, is picked up by its title bar and dropped
// by a click at (200, 260) while its first line plays a scale in the foreground (from about
// 2 s after the click on its icon at (45, 255), the two seconds of the click's waits, to
// 3.3 s): the title bar is then 200 pixels left and 195 lower. The first screenshot shows the
// window as the tune begins.
TEST(WindowHostEndToEndTest, MusicsWindowIsDraggedDuringItsTune) {
    if (skipWithoutWindowTools()) {
        GTEST_SKIP() << "xvfb-run or xdotool is missing: skipped";
    }
    const std::vector<Picture> shots = sampleDriveShots(
        "xdotool mousemove --window \"$window\" 45 255 click 1\n"
        "sleep 2.15\nxdotool key F12\nsleep 0.15\n"
        "xdotool mousemove --window \"$window\" 400 65 click 1\nsleep 0.2\n"
        "xdotool mousemove --window \"$window\" 300 160\nsleep 0.2\n"
        "xdotool mousemove --window \"$window\" 200 260 click 1\nsleep 3\n"
        "xdotool mousemove --window \"$window\" 600 400\nsleep 0.5\nxdotool key F12\n"
        "sleep 0.5\n");
    ASSERT_EQ(shots.size(), 2u);
    const Picture& before = shots[0];
    const Picture& after = shots[1];
    ASSERT_EQ(before.width, 640);
    ASSERT_EQ(after.width, 640);
    // The title bar's rows, 320 wide, where it was and where it went.
    int differing = 0;
    int stayed = 0;
    for (int row = 0; row < 10; ++row) {
        for (int column = 0; column < 320; ++column) {
            const auto pixel = [](const Picture& picture, int x, int y) {
                const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 3;
                return std::array<uint8_t, 3>{picture.rgb[at], picture.rgb[at + 1],
                                              picture.rgb[at + 2]};
            };
            differing +=
                pixel(before, 310 + column, 60 + row) != pixel(after, 110 + column, 255 + row);
            stayed += pixel(before, 310 + column, 60 + row) == pixel(after, 310 + column, 60 + row);
        }
    }
    EXPECT_EQ(differing, 0) << "the title bar is not where the pointer dropped it";
    EXPECT_LT(stayed, 320 * 10 / 2) << "the title bar stayed where it was";
}

// Ctrl+R right after the pointer came to rest on ASK.BAS's icon at (45, 15): the restarted
// shell knows where the pointer is, so a click there without a move opens Ask's window at
// (260, 10).
TEST(WindowHostEndToEndTest, TheFirstClickAfterARestartWithoutAMoveRunsTheIconUnderThePointer) {
    if (skipWithoutWindowTools()) {
        GTEST_SKIP() << "xvfb-run or xdotool is missing: skipped";
    }
    const std::vector<Picture> shots = sampleDriveShots(
        "xdotool mousemove --window \"$window\" 45 15\nsleep 0.5\nxdotool key F12\n"
        "sleep 0.5\nxdotool key ctrl+r\nsleep 3\nxdotool click 1\nsleep 2.5\n"
        "xdotool key F12\nsleep 0.5\n");
    ASSERT_EQ(shots.size(), 2u);
    ASSERT_EQ(shots[0].width, shots[1].width);
    EXPECT_GT(differingPixels(shots[0], shots[1], 260, 10, 600, 200), 1000)
        << "no window opened where Ask's opens";
}

// Shift+F12 records the ball that moves after every retrace: no frame shorter than 2
// hundredths (which a browser would show for a tenth), the frames as long as the recording,
// and the last one composited shows the ball whole.
TEST(WindowHostEndToEndTest, AShiftF12RecordingOfAMovingPictureKeepsItsTime) {
    if (skipWithoutWindowTools()) {
        GTEST_SKIP() << "xvfb-run or xdotool is missing: the window host's end-to-end test "
                        "is skipped";
    }
    TestDrive drive;
    std::ifstream in(std::filesystem::path(DOVRIN_SOURCE_DIR) / "examples/drive/desk/BOUNCE.BAS",
                     std::ios::binary);
    const std::string bounce((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(bounce.empty());
    drive.writeFile("desk/BOOT.BAS", "' Vyro_file boot" + bounce.substr(bounce.find('\r')));
    TempFolder work;
    const std::string hand =
        "sleep 10\n"
        "xdotool key shift+F12\n"
        "sleep 2\n"
        "xdotool key shift+F12\n"
        "sleep 0.5\n"
        "xdotool key Escape\n"
        "sleep 1\n"
        "xdotool key Escape\n";
    ASSERT_EQ(runWindowSession(work.path(), drive, hand), 0)
        << "the session ended badly; the program wrote:\n"
        << work.readFile("stderr.txt");
    std::filesystem::path recording;
    for (const auto& entry : std::filesystem::directory_iterator(work.path())) {
        if (entry.path().extension() == ".gif") {
            recording = entry.path();
        }
    }
    ASSERT_FALSE(recording.empty()) << work.readFile("stdout.txt");

    int error = 0;
    GifFileType* gif = DGifOpenFileName(recording.c_str(), &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, 640);
    EXPECT_EQ(gif->SHeight, 480);
    EXPECT_GT(gif->ImageCount, 10) << "the ball hardly moved";
    int total = 0;
    Picture last{gif->SWidth, gif->SHeight,
                 std::vector<uint8_t>(static_cast<std::size_t>(gif->SWidth * gif->SHeight) * 3)};
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, i, &control);
        EXPECT_GE(control.DelayTime, 2) << "frame " << i;
        total += control.DelayTime;
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& desc = image.ImageDesc;
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        for (int y = 0; y < desc.Height; ++y) {
            for (int x = 0; x < desc.Width; ++x) {
                const int index = image.RasterBits[y * desc.Width + x];
                if (index != control.TransparentColor) {
                    const GifColorType colour = map->Colors[index];
                    const std::size_t at =
                        (static_cast<std::size_t>(desc.Top + y) * gif->SWidth + desc.Left + x) * 3;
                    last.rgb[at] = colour.Red;
                    last.rgb[at + 1] = colour.Green;
                    last.rgb[at + 2] = colour.Blue;
                }
            }
        }
    }
    DGifCloseFile(gif, &error);
    // Two seconds between the keys, give or take the time xdotool takes.
    EXPECT_GT(total, 180);
    EXPECT_LT(total, 260);
    const std::array<uint8_t, 3> yellow{255, 255, 85};
    EXPECT_GT(countColour(last, 260, 10, 600, 220, yellow), 200) << "no whole ball";
}

}  // namespace
}  // namespace dovrin
