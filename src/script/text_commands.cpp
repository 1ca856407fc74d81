// The text and input statements "print", "input", "inkey$" and "sleep". Text goes to the
// focused window through the bitmap text renderer: at the text cursor in kind-0 windows, at
// given coordinates in the others. "input" and "sleep" keep their line until they are done,
// each pass saying until when it waits, so the desktop keeps running while they wait.
#include <optional>
#include <string>
#include <string_view>

#include "machine/keys.h"
#include "machine/machine.h"
#include "script/script_engine.h"
#include "script/statement_handlers.h"
#include "script/text_cursor.h"
#include "script/tokenizer.h"
#include "windows/window_manager.h"

namespace dovrin::statements {

namespace {

constexpr double kCaretBlinkSeconds = 0.5;
constexpr double kKeyPauseSeconds = 0.4;
constexpr int kLastColour = 15;
const std::string_view kCaret = "_";
constexpr std::string_view kEnter = keyText(Key::Enter);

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

// The text that a "print" statement shows, after the quote search and variable lookup.
std::string printedText(const StatementContext& context, const Statement& statement) {
    std::string text(statement.token(2));
    if (const std::optional<std::string_view> quoted = quotedText(statement.text())) {
        text = *quoted;
    } else {
        const int script = context.values.currentScript();
        const ScriptSlot& slot = context.currentSlot();
        // A string variable's value may itself name an integer variable; then that one is
        // shown.
        if (const int stringVariable = context.engine.findStringVariable(script, text);
            stringVariable != 0) {
            text = slot.strVarValues[stringVariable];
        }
        if (const int intVariable = context.engine.findIntVariable(script, text);
            intVariable != 0) {
            text = decimalText(slot.intVarValues[intVariable]);
        }
    }
    // A line of the keyword alone has the keyword as its token 2.
    if (text == "print") {
        text.clear();
    }
    return text;
}

}  // namespace

Outcome runPrint(StatementContext& context, const Statement& statement) {
    const std::string text = printedText(context, statement);
    const WindowSlot& window = focusedSlot(context);
    if (window.kind == WindowKind::Text) {
        const bool keepsLine = statement.text().ends_with(';');
        printAtCursor(context, text, keepsLine ? CursorLineEnd::No : CursorLineEnd::Yes);
        return Outcome::Advance;
    }

    // Every other kind places its text; the numbers are read without variable lookup.
    const int position = context.values.focusedWindow();
    const int16_t x = roundToInt16(numericValue(statement.token(2)));
    const int16_t y = roundToInt16(numericValue(statement.token(3)));
    const ScriptSlot& slot = context.currentSlot();
    bool drewVariable = false;
    if (const int intVariable = intVariableOf(context, statement, 4); intVariable != 0) {
        context.windows.drawText(x, y, decimalText(slot.intVarValues[intVariable]),
                                 positionedColour(statement.token(5)), position);
        drewVariable = true;
    }
    if (const int stringVariable = stringVariableOf(context, statement, 4); stringVariable != 0) {
        context.windows.drawText(x, y, slot.strVarValues[stringVariable],
                                 positionedColour(statement.token(5)), position);
        drewVariable = true;
    }
    if (!drewVariable) {
        context.windows.drawText(
            x, y, text, positionedColour(statement.token(statement.tokenCount())), position);
    }
    return Outcome::Advance;
}

Outcome runInput(StatementContext& context, const Statement& statement) {
    ScriptSlot& slot = context.currentSlot();
    // The variable is token 9, which on shorter lines is the last token.
    const int intVariable = intVariableOf(context, statement, 9);
    const int stringVariable = stringVariableOf(context, statement, 9);
    WindowSlot& window = focusedSlot(context);
    const int position = context.values.focusedWindow();

    if (slot.inputActive == 0 && window.kind == WindowKind::Text) {
        std::string prompt(statement.token(2));
        if (const std::optional<std::string_view> quoted = quotedText(statement.text())) {
            prompt = *quoted;
        }
        if (prompt == "input") {
            prompt.clear();
        }
        prompt += " ?";
        printAtCursor(context, prompt, CursorLineEnd::No);
        if (intVariable != 0) {
            slot.intVarValues[intVariable] = 0;
        }
        if (stringVariable != 0) {
            slot.strVarValues[stringVariable].clear();
        }
        slot.inputActive = 1;
        slot.wakeSeconds = 0;  // the caret's first test is due at once
    }

    const std::string key = context.values.lastKey();
    const int16_t caretX = text_cursor::saturatedSum(window.textX, text_cursor::kGlyphOffsetX);
    const int16_t caretY = window.textY;

    if (key.empty()) {
        // One reading of the clock serves the whole wait and the caret's blink.
        Clock& clock = context.machine.clock;
        const double nowSeconds = clock.monotonicSeconds();
        if (nowSeconds < slot.wakeSeconds) {
            return context.waitUntil(nowSeconds, slot.wakeSeconds);
        }
        const float now = clock.timeOfDayAt(nowSeconds);
        if (Clock::secondsBetween(window.caretClock, now) > kCaretBlinkSeconds) {
            const bool show = window.caretShown == 0;
            context.windows.drawText(caretX, caretY, kCaret, show ? 15 : 0, position);
            window.caretShown = show ? 1 : 0;
            window.caretClock = now;
        }
        // The caret's next toggle, found once for the whole wait.
        const float toggled = window.caretClock;
        const std::optional<double> wake = clock.wakeTime(
            nowSeconds,
            [&](float timeOfDay) {
                return Clock::secondsBetween(toggled, timeOfDay) > kCaretBlinkSeconds;
            },
            [&](float nowOfDay) {
                return kCaretBlinkSeconds - Clock::secondsBetween(toggled, nowOfDay);
            });
        return wake ? context.waitUntil(nowSeconds, *wake) : Outcome::Stay;
    }

    slot.wakeSeconds = 0;
    if (key == kEnter) {
        slot.inputActive = 0;
        context.windows.drawText(caretX, caretY, kCaret, 0, position);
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
    context.windows.drawText(caretX, caretY, kCaret, 0, position);
    context.windows.drawText(caretX, caretY, key, 15, position);
    window.textX = text_cursor::saturatedSum(window.textX, text_cursor::kCellWidth);
    context.values.takeKey();
    // The pause is measured on the clock that never goes back, so midnight cannot stretch it.
    context.machine.clock.waitUntil(context.machine.clock.monotonicSeconds() + kKeyPauseSeconds);
    return Outcome::Stay;
}

Outcome runInkey(StatementContext& context, const Statement& statement) {
    ScriptSlot& slot = context.currentSlot();
    const bool found = !context.values.lastKey().empty();
    if (const int stringVariable = stringVariableOf(context, statement, 2); stringVariable != 0) {
        slot.strVarValues[stringVariable] = context.values.lastKey();
    }
    if (const int intVariable = intVariableOf(context, statement, 2); intVariable != 0) {
        slot.intVarValues[intVariable] = roundToInt16(numericValue(context.values.lastKey()));
    }
    context.values.takeKey();
    return found ? Outcome::Advance : Outcome::Poll;
}

Outcome runSleep(StatementContext& context, const Statement& statement) {
    ScriptSlot& slot = context.currentSlot();
    Clock& clock = context.machine.clock;
    const double nowSeconds = clock.monotonicSeconds();
    if (slot.sleepStart != 0) {
        if (nowSeconds < slot.wakeSeconds) {
            return context.waitUntil(nowSeconds, slot.wakeSeconds);
        }
        slot.sleepStart = 0;
        return Outcome::Advance;
    }
    // The sleep begins; it is measured on the clock that never goes back, so midnight cannot
    // stretch it. Fractions of a second count; the argument is a plain number, never a
    // variable.
    const double durationSeconds = tokenValue(statement, 2);
    if (!(durationSeconds > 0)) {
        return Outcome::Advance;
    }
    slot.sleepStart = clock.timeOfDayAt(nowSeconds);
    return context.waitUntil(nowSeconds, nowSeconds + durationSeconds);
}

}  // namespace dovrin::statements
