// The sound statements: "beep", "sound", "play" and "play.nokia" ("playwav" is accepted by
// the stepper and does nothing).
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
    machine_.sound.playTone(numericArgument(statement, 2), numericArgument(statement, 3));
    return Outcome::Advance;
}

// The cut counts characters, not tokens, so an indented line hands the end of its keyword to
// the player, which drops it as a bad command.
Outcome ScriptEngine::runPlay(const Statement& statement) {
    machine_.sound.playMusic(withoutFirst(statement.text(), 5));
    return Outcome::Advance;
}

// The tune plays in the background, so the script goes on while it sounds. The blank after
// the keyword stays at the front of the ring-tone text.
Outcome ScriptEngine::runPlayNokia(const Statement& statement) {
    machine_.sound.playMusic("MB");
    machine_.sound.playMusic(convertRingtone(kRingtoneTempo, withoutFirst(statement.text(), 10)));
    return Outcome::Advance;
}

}  // namespace dovrin
