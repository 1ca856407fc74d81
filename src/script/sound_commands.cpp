// The sound statements: "beep", "sound", "play" and "play.nokia" ("playwav" is accepted by
// the stepper and does nothing). A background sound that finds the speaker's queue full waits
// on its line until there is room; the slot that queued the sound still playing is
// remembered, so that freeing it silences the speaker.
#include <optional>
#include <string>
#include <string_view>

#include "machine/machine.h"
#include "script/ringtone_converter.h"
#include "script/script_engine.h"
#include "script/statement_handlers.h"

namespace dovrin::statements {

namespace {

// The stored line without its first characters; empty when the line is not longer.
std::string_view withoutFirst(std::string_view line, std::size_t characters) {
    return line.size() > characters ? line.substr(characters) : std::string_view();
}

// A "play", "play.nokia" or "sound" that finds the speaker's queue full waits until the
// monotonic time at which it has room.
Outcome waitForRoom(StatementContext& context, double roomSeconds) {
    // The line runs again once the first queued note it waits for has started.
    return context.waitUntil(context.machine.clock.monotonicSeconds(), roomSeconds);
}

}  // namespace

Outcome runBeep(StatementContext& context, const Statement&) {
    context.machine.sound.beep();
    return Outcome::Advance;
}

Outcome runSound(StatementContext& context, const Statement& statement) {
    if (const std::optional<double> room = context.machine.sound.roomForToneAtSeconds()) {
        return waitForRoom(context, *room);
    }
    context.soundOwner = context.values.currentScript();
    context.machine.sound.playTone(numericArgument(context, statement, 2),
                                   numericArgument(context, statement, 3));
    return Outcome::Advance;
}

// The cut counts characters, not tokens, so an indented line hands the end of its keyword to
// the player, which drops it as a bad command.
Outcome runPlay(StatementContext& context, const Statement& statement) {
    const std::string_view music = withoutFirst(statement.text(), 5);
    // The script owns the sound from before a foreground string holds it up; a string that
    // must wait for room leaves the owner as it was.
    const int16_t previousOwner = context.soundOwner;
    context.soundOwner = context.values.currentScript();
    if (const std::optional<double> room = context.machine.sound.playMusicWhenRoom(music)) {
        context.soundOwner = previousOwner;
        return waitForRoom(context, *room);
    }
    return Outcome::Advance;
}

// The tune plays in the background, so the script goes on while it sounds. The blank after
// the keyword stays at the front of the ring-tone text.
Outcome runPlayNokia(StatementContext& context, const Statement& statement) {
    // Converted once: the room it needs is that of the tune in the background.
    const std::string tones = convertRingtone(kRingtoneTempo, withoutFirst(statement.text(), 10));
    if (const std::optional<double> room = context.machine.sound.roomAtSeconds("MB" + tones)) {
        return waitForRoom(context, *room);
    }
    context.soundOwner = context.values.currentScript();
    context.machine.sound.playMusic("MB");
    context.machine.sound.playMusic(tones);
    return Outcome::Advance;
}

}  // namespace dovrin::statements
