// One statement as its handler sees it: the line exactly as stored, and its tokens, which
// are worked out once per line while the script is loaded (lines never change meanwhile).
#pragma once

#include <span>
#include <string_view>

namespace dovrin {

class Statement {
public:
    Statement(std::string_view text, std::span<const std::string_view> tokens)
        : text_(text), tokens_(tokens) {}

    // The line as stored.
    std::string_view text() const { return text_; }

    // Token n (1-based), with the rule of scriptToken: the last token when the line has
    // fewer, "" when it has none or n < 1.
    std::string_view token(int n) const {
        if (n < 1 || tokens_.empty()) {
            return {};
        }
        const std::size_t index = static_cast<std::size_t>(n) - 1;
        return index < tokens_.size() ? tokens_[index] : tokens_.back();
    }

    int tokenCount() const { return static_cast<int>(tokens_.size()); }

private:
    std::string_view text_;
    std::span<const std::string_view> tokens_;
};

}  // namespace dovrin
