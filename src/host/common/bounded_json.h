// JSON read from an editor with its nesting bounded: the parser keeps its own stack, and arrays
// and objects below the deepest level allowed are passed over, never built.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace dovrin {

// The text's JSON value, discarded where the text is no JSON; `tooDeep` tells whether an array
// or object lay deeper than allowed and was passed over.
inline nlohmann::json parseBoundedJson(std::string_view text, int deepestNesting, bool& tooDeep) {
    using json = nlohmann::json;
    tooDeep = false;
    const json::parser_callback_t depthLimit = [&](int depth, json::parse_event_t event, json&) {
        if ((event == json::parse_event_t::object_start ||
             event == json::parse_event_t::array_start) &&
            depth >= deepestNesting) {
            tooDeep = true;
            return false;
        }
        return true;
    };
    return json::parse(text, depthLimit, false);
}

}  // namespace dovrin
