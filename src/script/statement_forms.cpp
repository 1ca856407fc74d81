// Which form a line has: the shape of its tokens, which a script's run cannot change.
#include "script/statement_forms.h"

namespace dovrin {

namespace {

bool endsWith(const Operand* operand, char c) {
    return operand != nullptr && operand->text.ends_with(c);
}

}  // namespace

// Goes by the handler and the tokens alone, so readScript can call it before any jump target is
// known; StatementForms::run looks at the target later.
StatementForm StatementForms::formOf(const Statement& statement) {
    if (statement.run == nullptr) {
        return StatementForm::Nothing;
    }
    const std::string_view word = statement.token(1);
    if (word == "goto") {
        return StatementForm::Goto;
    }
    // The integer forms need token 2 to end in '%' and at least four tokens, so that operand 4
    // exists below.
    if (statement.tokenCount() < 4 || !endsWith(statement.operand(2), '%')) {
        return StatementForm::Keyword;
    }
    const Word form = statement.word(3);
    if (word == "let") {
        // "let n% inc 3" becomes StepUp; "let n% inc 2.5" ends as Keyword, since step adds only a
        // whole number.
        if ((form == Word::Inc || form == Word::Dec) && statement.operand(4)->isWhole) {
            return form == Word::Inc ? StatementForm::StepUp : StatementForm::StepDown;
        }
        const Word first = statement.word(4);
        const Word sign = statement.word(5);
        // "let n% = n% + 1" has six tokens and becomes Sum; with rnd or len after the "=" the line
        // stays with its handler.
        if (form == Word::Equals && statement.tokenCount() == 6 && first != Word::Rnd &&
            first != Word::Len && (sign == Word::Plus || sign == Word::Minus)) {
            return sign == Word::Plus ? StatementForm::Sum : StatementForm::Difference;
        }
        return StatementForm::Keyword;
    }
    if (word == "if" && statement.tokenCount() == 4) {
        // "if n% < 5" gives LessThanNumber, "if n% < m%" LessThanVariable.
        const bool variable = endsWith(statement.operand(4), '%');
        switch (form) {
            case Word::Equals:
                return variable ? StatementForm::EqualsVariable : StatementForm::EqualsNumber;
            case Word::Greater:
                return variable ? StatementForm::GreaterThanVariable
                                : StatementForm::GreaterThanNumber;
            case Word::Less:
                return variable ? StatementForm::LessThanVariable : StatementForm::LessThanNumber;
            default:
                break;
        }
    }
    return StatementForm::Keyword;
}

}  // namespace dovrin
