// Names for the cases of a parameterised test, made from what each case is (its fixture's file,
// its timeline, the name in its row of a table), so that a run lists
// "Scripts/PaceReference.MatchesTheReference/sample_BOUNCE_keys" rather than "/7" or a dump of
// the parameter's bytes. Every INSTANTIATE_TEST_SUITE_P passes one of these (or a lambda that
// returns caseName(...)) as its last argument; GoogleTest stops the run when two cases of one
// suite come to the same name.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace dovrin::test {

// The words of a text as a name GoogleTest takes (letters, digits and '_'): an apostrophe goes,
// every run of other characters becomes one '_', and none is left at either end.
//   "scripts/COUNTER"             -> "scripts_COUNTER"
//   "clicks, keys and Escape"     -> "clicks_keys_and_Escape"
//   "clicks in the shell's waits" -> "clicks_in_the_shells_waits"
//   "" or "--"                    -> "unnamed"
inline std::string caseName(std::string_view text) {
    std::string name;
    bool gap = false;
    for (const char c : text) {
        if (c == '\'') {
            continue;
        }
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            if (gap && !name.empty()) {
                name += '_';
            }
            name += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return name.empty() ? "unnamed" : name;
}

// The words joined by '_': caseName(first) + "_" + caseName(second)...
template <class... Words>
std::string caseName(std::string_view first, const Words&... rest) {
    std::string name = caseName(first);
    ((name += '_', name += caseName(std::string_view(rest))), ...);
    return name;
}

// The name generator of a parameter with a `name` field (a row of a table of cases).
struct ByName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        return caseName(std::string_view(info.param.name));
    }
};

// The name generator that names a parameter by what `describe` says of it:
//   namedBy([](const Script& s) { return s.file; })
template <class Describe>
auto namedBy(Describe describe) {
    return
        [describe](const auto& info) { return caseName(std::string_view(describe(info.param))); };
}

}  // namespace dovrin::test
