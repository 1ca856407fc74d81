// The shell's messages in the window's title bar: a script fault ("BOOT.BAS:3: variable not
// dimmed (b%)"), a program that cannot run, a file that cannot be written. Each stands there
// for a few seconds beside the program's name, and in the bars beside the picture
// (message_bar.h), and so covers nothing of the picture; the newest replaces the one before.
#pragma once

#include <limits>
#include <string>
#include <string_view>

namespace dovrin {

class MessageLine {
public:
    static constexpr double kShowSeconds = 6;
    static constexpr std::size_t kLongestMessage = 200;  // characters kept of a message

    // The title without a message.
    static const char* const kPlainTitle;

    // Shows `message` from nowSeconds on; the title changes.
    void show(std::string_view message, double nowSeconds);
    // Lets the message go once its time is up; true when the title changed.
    bool expire(double nowSeconds);

    // The title to show now, and the message in it ("" with none).
    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    // When the message shown goes (infinity with none), for the host's waits.
    double endSeconds() const { return endSeconds_; }

private:
    std::string title_ = kPlainTitle;
    std::string message_;
    double endSeconds_ = std::numeric_limits<double>::infinity();
};

}  // namespace dovrin
