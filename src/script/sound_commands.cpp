// The sound statements: "beep", "sound", "play" and "play.nokia" ("playwav" is accepted by
// the stepper and does nothing). A background sound that finds the speaker's queue full stays
// on its line until there is room; the slot that queued the sound still playing is
// remembered, so that freeing it silences the speaker.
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

std::string ringtoneMusic(const Statement& statement) {
    return "MB" + convertRingtone(kRingtoneTempo, withoutFirst(statement.text(), 10));
}

}  // namespace

Outcome ScriptEngine::runBeep(const Statement&) {
    machine_.sound.beep();
    return Outcome::Advance;
}

Outcome ScriptEngine::runSound(const Statement& statement) {
    statement.hasRun = true;
    if (machine_.sound.roomForToneAtSeconds()) {
        return Outcome::Stay;
    }
    soundOwner_ = values_.currentScript;
    machine_.sound.playTone(numericArgument(statement, 2), numericArgument(statement, 3));
    return Outcome::Advance;
}

// The cut counts characters, not tokens, so an indented line hands the end of its keyword to
// the player, which drops it as a bad command.
Outcome ScriptEngine::runPlay(const Statement& statement) {
    statement.hasRun = true;
    const std::string_view music = withoutFirst(statement.text(), 5);
    if (machine_.sound.roomAtSeconds(music)) {
        return Outcome::Stay;
    }
    soundOwner_ = values_.currentScript;
    machine_.sound.playMusic(music);
    return Outcome::Advance;
}

// The tune plays in the background, so the script goes on while it sounds. The blank after
// the keyword stays at the front of the ring-tone text.
Outcome ScriptEngine::runPlayNokia(const Statement& statement) {
    statement.hasRun = true;
    if (machine_.sound.roomAtSeconds(ringtoneMusic(statement))) {
        return Outcome::Stay;
    }
    soundOwner_ = values_.currentScript;
    machine_.sound.playMusic("MB");
    machine_.sound.playMusic(convertRingtone(kRingtoneTempo, withoutFirst(statement.text(), 10)));
    return Outcome::Advance;
}

std::optional<double> ScriptEngine::soundRoomAtSeconds(const Statement& statement) const {
    if (statement.run == &call<&ScriptEngine::runPlay>) {
        return machine_.sound.roomAtSeconds(withoutFirst(statement.text(), 5));
    }
    if (statement.run == &call<&ScriptEngine::runPlayNokia>) {
        return machine_.sound.roomAtSeconds(ringtoneMusic(statement));
    }
    return machine_.sound.roomForToneAtSeconds();
}

bool ScriptEngine::isSoundStatement(const Statement& statement) {
    return statement.run == &call<&ScriptEngine::runPlay> ||
           statement.run == &call<&ScriptEngine::runPlayNokia> ||
           statement.run == &call<&ScriptEngine::runSound>;
}

}  // namespace dovrin
