// The window host's command line.
#include "host/sdl/window_options.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/temp_folder.h"

namespace dovrin {
namespace {

// The drive, scale and volume given here differ from the defaults checked further down, so a value
// parsed but not stored would show; volume 0 also proves that zero counts as given.
TEST(WindowOptionsTest, ReadsEveryOption) {
    std::string error;
    std::optional<WindowArguments> arguments =
        parseWindowArguments({"--drive", "/d", "--scale", "3", "--fullscreen", "--mute", "--volume",
                              "0", "--runner", "emu", "--record", "s.txt", "--allow-host-programs"},
                             error);
    // ASSERT ends the test here on failure, because the next line dereferences the optional.
    ASSERT_TRUE(arguments) << error;
    const WindowOptions& options = arguments->options;
    EXPECT_EQ(arguments->command, WindowCommand::Run);
    EXPECT_EQ(options.driveFolder, "/d");
    EXPECT_EQ(options.scale, 3);
    EXPECT_TRUE(options.fullscreen);
    EXPECT_TRUE(options.mute);
    EXPECT_EQ(options.volumePercent, 0);
    EXPECT_EQ(options.runner, "emu");
    EXPECT_EQ(options.recordFile, "s.txt");
    EXPECT_TRUE(options.allowHostPrograms);

    arguments = parseWindowArguments({}, error);
    ASSERT_TRUE(arguments);
    EXPECT_FALSE(arguments->options.driveFolder);  // the drive is found at the start
    // Zero lies outside the 1-16 that --scale accepts, so the default cannot be mistaken for a
    // given scale.
    EXPECT_EQ(arguments->options.scale, 0);
    EXPECT_EQ(arguments->options.volumePercent, 30);
    EXPECT_EQ(parseWindowArguments({"--help"}, error)->command, WindowCommand::Help);
    EXPECT_EQ(parseWindowArguments({"--version"}, error)->command, WindowCommand::Version);
}

// As the other programs do, without a display.
TEST(WindowOptionsTest, TheVersionNamesTheLicence) {
    test::TempFolder scratch;
    const std::string output = (scratch.path() / "version.txt").string();
    // Standard error goes into the same file, so a stray warning about the emptied display
    // variables would break the exact comparison below.
    ASSERT_EQ(std::system(("DISPLAY= WAYLAND_DISPLAY= '" DOVRIN_WINDOW_PROGRAM "' --version >'" +
                           output + "' 2>&1")
                              .c_str()),
              0);
    EXPECT_EQ(scratch.readFile("version.txt"),
              std::string("dovrin ") + DOVRIN_VERSION + "\nLicense: MIT\n");
}

TEST(WindowOptionsTest, RefusesBadOnesWithAReason) {
    struct Case {
        std::vector<std::string> words;
        const char* error;
    };
    // "2x" shows that trailing text after digits is refused, 101 is one past the top, "-1" is read
    // as the volume's value and not as another option, and --drive has no word after it.
    const Case cases[] = {
        {{"--scale", "0"}, "bad scale \"0\" (a whole number 1-16)"},
        {{"--scale", "2x"}, "bad scale \"2x\" (a whole number 1-16)"},
        {{"--volume", "101"}, "bad volume \"101\" (0-100)"},
        {{"--volume", "-1"}, "bad volume \"-1\" (0-100)"},
        {{"--drive"}, "--drive needs a value"},
        {{"--colour"}, "unknown option \"--colour\""},
        {{"desk"}, "unknown option \"desk\""},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a message from the case before cannot pass for this one.
        std::string error;
        EXPECT_FALSE(parseWindowArguments(c.words, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace dovrin
