// One statement as its handler sees it: the line exactly as stored, and its tokens, which
// are worked out once per line while the script is loaded (lines never change meanwhile).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace dovrin {

// The words that statements look for among their arguments, so that a cached token can be
// compared as a small number instead of a text.
enum class Word : int8_t { Other, Equals, Greater, Less, Plus, Minus, Inc, Dec, Rnd, Len, Chr };

inline Word wordOf(std::string_view token) {
    struct Entry {
        std::string_view text;
        Word word;
    };
    static constexpr Entry kWords[] = {
        {"=", Word::Equals}, {">", Word::Greater}, {"<", Word::Less},  {"+", Word::Plus},
        {"-", Word::Minus},  {"inc", Word::Inc},   {"dec", Word::Dec}, {"rnd", Word::Rnd},
        {"len", Word::Len},  {"chr$", Word::Chr},
    };
    for (const Entry& entry : kWords) {
        if (entry.text == token) {
            return entry.word;
        }
    }
    return Word::Other;
}

// What the engine keeps about one token of a loaded line, so that a statement met again
// in a loop does not read its numbers or search its variable names again.
struct TokenCache {
    static constexpr int8_t kUnknown = -1;

    double value = 0;          // numericValue of the token
    int16_t roundedValue = 0;  // roundToInt16 (value)
    Word word = Word::Other;   // wordOf (token)
    // The token's index among the slot's integer / string variables, kUnknown before the
    // first lookup. A found index holds until the slot is freed; a miss (0) holds only while
    // the slot has as many declared variables as when it was looked up.
    int8_t intIndex = kUnknown;
    int16_t intCountAtLookup = 0;
    int8_t strIndex = kUnknown;
    int16_t strCountAtLookup = 0;
};

struct LineCache;
class ScriptEngine;
enum class Outcome;            // script_engine.h
enum class StepEffect : uint8_t;  // script_engine.h

class Statement {
public:
    Statement(std::string_view text, std::span<const std::string_view> tokens)
        : text_(text), tokens_(tokens) {
        fillQuickTokens();
    }
    // A statement of a loaded line, with the line's cache (which the engine may update).
    Statement(std::string_view text, LineCache& cache);
    Statement() = default;

    // The line as stored.
    std::string_view text() const { return text_; }

    // Token n (1-based), with the rule of scriptToken: the last token when the line has
    // fewer, "" when it has none or n < 1.
    std::string_view token(int n) const {
        if (n >= 1 && n <= kQuickTokens) {
            return quickTokens_[static_cast<std::size_t>(n) - 1];
        }
        if (n < 1 || tokens_.empty()) {
            return {};
        }
        return tokens_[tokenIndex(n)];
    }

    int tokenCount() const { return static_cast<int>(tokens_.size()); }

    // The cache of the token that token(n) returns; nullptr for a statement built without a
    // cache, or when the line has no tokens or n < 1.
    TokenCache* tokenCache(int n) const {
        if (n >= 1 && n <= kQuickTokens) {
            return quickCaches_[static_cast<std::size_t>(n) - 1];
        }
        if (tokenCaches_ == nullptr || n < 1) {
            return nullptr;
        }
        return tokenCaches_ + tokenIndex(n);
    }
    LineCache* lineCache() const { return cache_; }

    // The cache of token n (1-8), without the checks of tokenCache, for the handlers' fast
    // paths: call it only once tokenCache has returned a cache for this statement, since then
    // every token has one.
    TokenCache& quickCache(int n) const { return *quickCaches_[static_cast<std::size_t>(n) - 1]; }

    // Which of the argument words token n is.
    Word word(int n) const {
        if (const TokenCache* cache = tokenCache(n)) {
            return cache->word;
        }
        return wordOf(token(n));
    }

private:
    // Tokens 1-8 with the last-token rule already applied, so that the statements, which
    // ask for fixed token numbers, read them without the bounds arithmetic.
    static constexpr int kQuickTokens = 8;

    std::size_t tokenIndex(int n) const {
        const std::size_t index = static_cast<std::size_t>(n) - 1;
        return index < tokens_.size() ? index : tokens_.size() - 1;
    }
    void fillQuickTokens() {
        for (int n = 1; n <= kQuickTokens; ++n) {
            const auto i = static_cast<std::size_t>(n) - 1;
            if (tokens_.empty()) {
                quickTokens_[i] = {};
                quickCaches_[i] = nullptr;
            } else {
                quickTokens_[i] = tokens_[tokenIndex(n)];
                quickCaches_[i] = tokenCaches_ == nullptr ? nullptr : tokenCaches_ + tokenIndex(n);
            }
        }
    }

    std::string_view text_;
    std::span<const std::string_view> tokens_;
    TokenCache* tokenCaches_ = nullptr;  // one per token; nullptr without a cache or tokens
    LineCache* cache_ = nullptr;
    std::array<std::string_view, kQuickTokens> quickTokens_{};
    std::array<TokenCache*, kQuickTokens> quickCaches_{};
};

// Everything worked out about one stored line of a slot. Built when the line first runs;
// it stays valid while the line's text stays the same (launchFile and freeScriptSlot
// discard it).
struct LineCache {
    static constexpr int16_t kTargetUnknown = -2;
    static constexpr int16_t kTargetNone = -1;

    // Identity of the stored text the cache was built from; nullptr while it is not built
    // (a stored line's data is never nullptr).
    const char* data = nullptr;
    std::size_t size = 0;
    std::vector<std::string_view> tokens;  // views into the stored line
    std::vector<TokenCache> tokenCaches;   // one per token
    // The keyword's handler from the table; nullptr for words that do nothing and for lines
    // that begin with no keyword.
    Outcome (*run)(ScriptEngine&, const Statement&) = nullptr;
    StepEffect effect{};  // the keyword's, from the table
    // The line a "goto" on this line jumps to, or the "end_if" that ends the block of an
    // "if" on this line: kTargetNone when there is none. It depends on the lines alone.
    int16_t jumpTarget = kTargetUnknown;
    // The line as its handler receives it, made once when the cache is built.
    Statement statement;
};

inline Statement::Statement(std::string_view text, LineCache& cache)
    : text_(text),
      tokens_(cache.tokens),
      tokenCaches_(cache.tokens.empty() ? nullptr : cache.tokenCaches.data()),
      cache_(&cache) {
    fillQuickTokens();
}

}  // namespace dovrin
