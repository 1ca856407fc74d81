// The text and input statements "print", "input", "inkey$" and "sleep". Text goes to the
// focused window through the bitmap text renderer: at the text cursor in kind-0 windows, at
// given coordinates in the others. "input" and "sleep" return Stay until they are done, so
// the desktop keeps running while they wait.
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "script/script_engine.h"
#include "script/text_cursor.h"
#include "script/tokenizer.h"
#include "windows/window_manager.h"

namespace dovrin {

namespace {

constexpr double kCaretBlinkSeconds = 0.5;
constexpr double kKeyPauseSeconds = 0.4;
constexpr int kLastColour = 15;
const std::string_view kCaret = "_";
const std::string_view kEnter = "\r";

// The text between the first double quote at or after the line's sixth character and the
// next double quote, when the line has both.
std::optional<std::string_view> quotedText(std::string_view line) {
    constexpr std::size_t kSearchStart = 5;  // the sixth character, just after "print"
    const std::size_t opening = line.find('"', kSearchStart);
    if (opening == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t closing = line.find('"', opening + 1);
    if (closing == std::string_view::npos) {
        return std::nullopt;
    }
    return line.substr(opening + 1, closing - opening - 1);
}

// An integer as the statements show it: a leading blank when not negative, else the minus.
std::string decimalText(int16_t value) {
    return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

// Colours of positioned text outside the 16-colour palette are brought into it.
int positionedColour(std::string_view token) {
    const int colour = roundToInt16(numericValue(token));
    return colour < 0 ? 0 : (colour > kLastColour ? kLastColour : colour);
}

}  // namespace

std::string ScriptEngine::printedText(const Statement& statement) const {
    std::string text(statement.token(2));
    if (const std::optional<std::string_view> quoted = quotedText(statement.text())) {
        text = *quoted;
    } else {
        const int script = values_.currentScript;
        const ScriptSlot& slot = slots[script];
        // A string variable's value may itself name an integer variable; then that one is
        // shown.
        if (const int stringVariable = findStringVariable(script, text); stringVariable != 0) {
            text = slot.strVarValues[stringVariable];
        }
        if (const int intVariable = findIntVariable(script, text); intVariable != 0) {
            text = decimalText(slot.intVarValues[intVariable]);
        }
    }
    // A line of the keyword alone has the keyword as its token 2.
    if (text == "print") {
        text.clear();
    }
    return text;
}

Outcome ScriptEngine::runPrint(const Statement& statement) {
    const std::string text = printedText(statement);
    const WindowSlot& window = focusedSlot();
    if (window.kind == WindowKind::Text) {
        const bool keepsLine = statement.text().ends_with(';');
        printAtCursor(text, keepsLine ? CursorLineEnd::No : CursorLineEnd::Yes);
        return Outcome::Advance;
    }

    // Every other kind places its text; the numbers are read without variable lookup.
    const int position = windows_.focusedWindow;
    const int16_t x = roundToInt16(numericValue(statement.token(2)));
    const int16_t y = roundToInt16(numericValue(statement.token(3)));
    const ScriptSlot& slot = currentSlot();
    bool drewVariable = false;
    if (const int intVariable = intVariableOf(statement, 4); intVariable != 0) {
        windows_.drawText(x, y, decimalText(slot.intVarValues[intVariable]),
                          positionedColour(statement.token(5)), position);
        drewVariable = true;
    }
    if (const int stringVariable = stringVariableOf(statement, 4); stringVariable != 0) {
        windows_.drawText(x, y, slot.strVarValues[stringVariable],
                          positionedColour(statement.token(5)), position);
        drewVariable = true;
    }
    if (!drewVariable) {
        windows_.drawText(x, y, text, positionedColour(statement.token(statement.tokenCount())),
                          position);
    }
    return Outcome::Advance;
}

Outcome ScriptEngine::runInput(const Statement& statement) {
    statement.hasRun = true;
    ScriptSlot& slot = currentSlot();
    // The variable is token 9, which on shorter lines is the last token.
    const int intVariable = intVariableOf(statement, 9);
    const int stringVariable = stringVariableOf(statement, 9);
    WindowSlot& window = focusedSlot();
    const int position = windows_.focusedWindow;

    if (slot.inputActive == 0 && window.kind == WindowKind::Text) {
        std::string prompt(statement.token(2));
        if (const std::optional<std::string_view> quoted = quotedText(statement.text())) {
            prompt = *quoted;
        }
        if (prompt == "input") {
            prompt.clear();
        }
        prompt += " ?";
        printAtCursor(prompt, CursorLineEnd::No);
        if (intVariable != 0) {
            slot.intVarValues[intVariable] = 0;
        }
        if (stringVariable != 0) {
            slot.strVarValues[stringVariable].clear();
        }
        slot.inputActive = 1;
        ++effects_;
    }

    const std::string key = values_.lastKey;
    const int16_t caretX = text_cursor::saturatedSum(window.textX, text_cursor::kGlyphOffsetX);
    const int16_t caretY = window.textY;

    if (key.empty()) {
        const float now = machine_.clock.secondsSinceMidnight();
        if (Clock::secondsBetween(window.caretClock, now) > kCaretBlinkSeconds) {
            const bool show = window.caretShown == 0;
            windows_.drawText(caretX, caretY, kCaret, show ? 15 : 0, position);
            window.caretShown = show ? 1 : 0;
            window.caretClock = now;
        }
        return Outcome::Stay;
    }

    // A key always changes something; waiting for one only blinks the caret, which the
    // display counts itself.
    ++effects_;
    if (key == kEnter) {
        slot.inputActive = 0;
        windows_.drawText(caretX, caretY, kCaret, 0, position);
        window.textX = text_cursor::kLineStartX;
        window.textY = text_cursor::saturatedSum(window.textY, text_cursor::kLineHeight);
        return Outcome::Advance;
    }

    if (intVariable != 0) {
        // The number typed so far with the key after it, read back as a number: keys that
        // are no digits change nothing, and too many digits stop at the 16-bit bounds.
        std::string typed = decimalText(slot.intVarValues[intVariable]) + key;
        typed.erase(0, typed.find_first_not_of(' '));
        slot.intVarValues[intVariable] = roundToInt16(numericValue(typed));
    }
    if (stringVariable != 0) {
        slot.strVarValues[stringVariable] += key;
    }
    windows_.drawText(caretX, caretY, kCaret, 0, position);
    windows_.drawText(caretX, caretY, key, 15, position);
    window.textX = text_cursor::saturatedSum(window.textX, text_cursor::kCellWidth);
    values_.lastKey.clear();
    // The pause is measured on the clock that never goes back, so midnight cannot stretch it.
    machine_.clock.waitUntil(machine_.clock.monotonicSeconds() + kKeyPauseSeconds);
    return Outcome::Stay;
}

Outcome ScriptEngine::runInkey(const Statement& statement) {
    statement.hasRun = true;
    ScriptSlot& slot = currentSlot();
    // A poll that finds no key and stores what the variable already held changes nothing.
    bool changed = !values_.lastKey.empty();
    if (const int stringVariable = stringVariableOf(statement, 2); stringVariable != 0) {
        std::string& value = slot.strVarValues[stringVariable];
        changed = changed || value != values_.lastKey;
        value = values_.lastKey;
    }
    if (const int intVariable = intVariableOf(statement, 2); intVariable != 0) {
        const int16_t value = roundToInt16(numericValue(values_.lastKey));
        changed = changed || slot.intVarValues[intVariable] != value;
        slot.intVarValues[intVariable] = value;
    }
    values_.lastKey.clear();
    if (changed) {
        ++effects_;
    }
    return Outcome::Advance;
}

Outcome ScriptEngine::runSleep(const Statement& statement) {
    statement.hasRun = true;
    ScriptSlot& slot = currentSlot();
    const float now = machine_.clock.secondsSinceMidnight();
    if (slot.sleepStart == 0) {
        slot.sleepStart = now;
    }
    // Fractions of a second count; the argument is a plain number, never a variable.
    const double durationSeconds = numericValue(statement.token(2));
    if (Clock::secondsBetween(slot.sleepStart, now) < durationSeconds) {
        return Outcome::Stay;
    }
    slot.sleepStart = 0;
    return Outcome::Advance;
}

bool ScriptEngine::isKeyPoll(int16_t line) const {
    const int16_t s = values_.currentScript;
    if (s < 1 || s > kSlots || line < 0 || line >= ScriptSlot::kLines) {
        return false;
    }
    const Statement& statement =
        programs_[static_cast<std::size_t>(s)][static_cast<std::size_t>(line)];
    return statement.hasRun && statement.run == &call<&ScriptEngine::runInkey>;
}

ScriptWait ScriptEngine::nextWait() {
    constexpr ScriptWait kNothing{ScriptWait::Kind::Nothing, 0};
    constexpr ScriptWait kBusy{ScriptWait::Kind::Busy, 0};
    // A wait already over is work for the next pass.
    const auto waitUntil = [](std::optional<double> wake) {
        return wake ? ScriptWait{ScriptWait::Kind::Until, *wake}
                    : ScriptWait{ScriptWait::Kind::Busy, 0};
    };
    const int16_t s = values_.currentScript;
    if (s < 1 || s > kSlots) {
        return kNothing;
    }
    ScriptSlot& slot = slots[static_cast<std::size_t>(s)];
    const int16_t pc = slot.programCounter;
    if (pc < 0 || pc >= ScriptSlot::kLines || slot.lines[static_cast<std::size_t>(pc)].empty()) {
        return kNothing;  // the script rests
    }
    const Statement& statement =
        programs_[static_cast<std::size_t>(s)][static_cast<std::size_t>(pc)];
    // A line that has not run yet may do anything.
    if (!statement.hasRun) {
        return kBusy;
    }

    Clock& clock = machine_.clock;
    if (isSoundStatement(statement)) {
        // With room, the statement plays in the next pass.
        return waitUntil(soundRoomAtSeconds(statement));
    }
    if (statement.run == &call<&ScriptEngine::runSleep>) {
        if (slot.sleepStart == 0) {
            return kBusy;  // the sleep begins in the next pass
        }
        const double durationSeconds = numericValue(statement.token(2));
        const float start = slot.sleepStart;
        return waitUntil(clock.wakeTime(
            clock.monotonicSeconds(),
            [&](float timeOfDay) {
                return !(Clock::secondsBetween(start, timeOfDay) < durationSeconds);
            },
            [&](float nowOfDay) {
                return durationSeconds - Clock::secondsBetween(start, nowOfDay);
            }));
    }
    if (statement.run == &call<&ScriptEngine::runInput>) {
        const WindowSlot& window = focusedSlot();
        // A key to take, or the prompt still to print, is work for the next pass.
        if (!values_.lastKey.empty() ||
            (slot.inputActive == 0 && window.kind == WindowKind::Text)) {
            return kBusy;
        }
        const float toggled = window.caretClock;
        return waitUntil(clock.wakeTime(
            clock.monotonicSeconds(),
            [&](float timeOfDay) {
                return Clock::secondsBetween(toggled, timeOfDay) > kCaretBlinkSeconds;
            },
            [&](float nowOfDay) {
                return kCaretBlinkSeconds - Clock::secondsBetween(toggled, nowOfDay);
            }));
    }
    return kBusy;
}

}  // namespace dovrin
