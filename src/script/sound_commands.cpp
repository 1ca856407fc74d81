// The sound statements: "beep", "sound", "play" and "play.nokia" ("playwav" is accepted by
// the stepper and does nothing). A background sound that finds the speaker's queue full waits
// on its line until there is room; the slot that queued the sound still playing is
// remembered, so that freeing it silences the speaker.
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "script/ringtone_converter.h"
#include "script/script_engine.h"

namespace dovrin {

namespace {

constexpr int kRingtoneTempo = 160;

// The stored line without its first characters; empty when the line is not longer.
std::string_view withoutFirst(std::string_view line, std::size_t characters) {
    return line.size() > characters ? line.substr(characters) : std::string_view();
}

}  // namespace

Outcome ScriptEngine::runBeep(const Statement&) {
    machine_.sound.beep();
    return Outcome::Advance;
}

Outcome ScriptEngine::runSound(const Statement& statement) {
    if (const std::optional<double> room = machine_.sound.roomForToneAtSeconds()) {
        return waitForRoom(*room);
    }
    soundOwner_ = values_.currentScript();
    machine_.sound.playTone(numericArgument(statement, 2), numericArgument(statement, 3));
    return Outcome::Advance;
}

// The cut counts characters, not tokens, so an indented line hands the end of its keyword to
// the player, which drops it as a bad command.
Outcome ScriptEngine::runPlay(const Statement& statement) {
    const std::string_view music = withoutFirst(statement.text(), 5);
    if (const std::optional<double> room = machine_.sound.roomAtSeconds(music)) {
        return waitForRoom(*room);
    }
    soundOwner_ = values_.currentScript();
    machine_.sound.playMusic(music);
    return Outcome::Advance;
}

// The tune plays in the background, so the script goes on while it sounds. The blank after
// the keyword stays at the front of the ring-tone text.
Outcome ScriptEngine::runPlayNokia(const Statement& statement) {
    // Converted once: the room it needs is that of the tune in the background.
    const std::string tones = convertRingtone(kRingtoneTempo, withoutFirst(statement.text(), 10));
    if (const std::optional<double> room = machine_.sound.roomAtSeconds("MB" + tones)) {
        return waitForRoom(*room);
    }
    soundOwner_ = values_.currentScript();
    machine_.sound.playMusic("MB");
    machine_.sound.playMusic(tones);
    return Outcome::Advance;
}

Outcome ScriptEngine::waitForRoom(double roomSeconds) {
    // The line runs again once the first queued note it waits for has started.
    return waitUntil(machine_.clock.monotonicSeconds(), roomSeconds);
}

}  // namespace dovrin
