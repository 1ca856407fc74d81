// The title with the newest message, and its time.
#include "host/sdl/message_line.h"

namespace dovrin {

const char* const MessageLine::kPlainTitle = "Dovrin";

void MessageLine::show(std::string_view message, double nowSeconds) {
    // One line of ASCII: a line end would break the title, and the title is UTF-8, which a
    // DOS name's other bytes need not be.
    std::string line;
    for (char c : message.substr(0, kLongestMessage)) {
        const auto byte = static_cast<unsigned char>(c);
        line += byte < 32 ? ' ' : byte >= 127 ? '?' : c;
    }
    // Plain ASCII throughout: in the C locale SDL cannot pass on a UTF-8 dash to X.
    title_ = std::string(kPlainTitle) + " - " + line;
    message_ = line;
    endSeconds_ = nowSeconds + kShowSeconds;
}

bool MessageLine::expire(double nowSeconds) {
    if (nowSeconds < endSeconds_) {
        return false;
    }
    title_ = kPlainTitle;
    message_.clear();
    endSeconds_ = std::numeric_limits<double>::infinity();
    return true;
}

}  // namespace dovrin
