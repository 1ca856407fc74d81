// What a statement handler works on: the emulated PC, the windows, the shared values and the
// script slots, with the little the statements keep between them (the faults reported, the
// slot whose sound plays). The handlers are free functions over this context, grouped by
// file (statement_handlers.h); the engine owns the one context and hands it to each.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/shared_values.h"
#include "script/script_slot.h"

namespace dovrin {

class Machine;
class ScriptEngine;
class Statement;
class WindowManager;

// How a statement ends, which is what the script does next:
//   Advance  the program counter moves on one line;
//   Stay     it stays where the statement left it, and the next pass runs that line at once;
//   Wait     it stays, and the line has nothing to do before the monotonic deadline the
//            statement kept in its slot (ScriptSlot::wakeSeconds): a "sleep", the caret of an
//            "input". A statement that read the clock at `now` says "wait until T" with
//            `return context.waitUntil(now, T);`;
//   Poll     it moves on after an "inkey$" that found no key;
//   Rest     (the stepper's alone) no statement ran: no script, or one resting on an empty line.
enum class Outcome : uint8_t { Advance, Poll, Stay, Wait, Rest };

// Whether a fault is printed at the display's text cursor as well as reported to the host;
// the faults that the screen never showed (a window refused) reach the host alone.
enum class FaultDisplay { OnScreen, HostOnly };

using ScriptSlots = std::array<ScriptSlot, kScriptSlots + 1>;  // slots 1-5; 0 is never used

struct StatementContext {
    Machine& machine;
    WindowManager& windows;
    SharedValues& values;
    ScriptSlots& slots;
    // The slot table: "end" frees its script's slot through it, and the argument rules look
    // variables up by name.
    ScriptEngine& engine;

    uint64_t faults = 0;     // the faults that statements reported so far
    int16_t soundOwner = 0;  // the slot that queued the latest sound, 0 for none
    // The last fault that reached the host: slot, 0-based line and text.
    struct LastFault {
        int slot = 0;
        int line = -1;
        std::string text;
    } lastFault;

    ScriptSlot& currentSlot() const {
        return slots[static_cast<std::size_t>(values.currentScript())];
    }

    // A statement that read the clock at `nowSeconds` and waits until a monotonic time:
    // keeps both in the slot and says so.
    Outcome waitUntil(double nowSeconds, double deadlineSeconds) const {
        ScriptSlot& slot = currentSlot();
        slot.checkedSeconds = nowSeconds;
        slot.wakeSeconds = deadlineSeconds;
        return Outcome::Wait;
    }
};

// A fault of the current script's statement: the message at the display's text cursor, and
// a record of it for the host. A fault repeated by the same line with nothing else reported
// in between (a statement that stays and says so in every pass) reaches the host once.
[[gnu::noinline]] void reportFault(StatementContext& context, const Statement& statement,
                                   std::string_view text, std::string_view name,
                                   FaultDisplay display = FaultDisplay::OnScreen);

}  // namespace dovrin
