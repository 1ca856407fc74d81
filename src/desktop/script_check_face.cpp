// The checker's face: the script layer's checker and keyword table in plain types.
#include "desktop/script_check_face.h"

#include "machine/file_kind.h"
#include "script/script_checker.h"
#include "script/script_engine.h"
#include "script/script_slot.h"

namespace dovrin {

namespace {

ScriptFinding findingOf(const Diagnostic& diagnostic) {
    // The values are matched by position, so their order must follow the fields of ScriptFinding.
    // Any severity other than Error becomes a Warning.
    return {
        diagnostic.line, diagnostic.column,
        diagnostic.severity == Severity::Error ? FindingSeverity::Error : FindingSeverity::Warning,
        diagnostic.message};
}

ScriptKeyword keywordOf(const ScriptEngine::Keyword& entry) {
    // Both conditions must hold for acceptedOnly: a word without a run function in another group
    // is not marked. The text fields are views, so the table's text must outlive the result.
    return {entry.word, entry.arguments, entry.summary, entry.example,
            entry.run == nullptr && entry.group == ScriptEngine::KeywordGroup::Accepted};
}

}  // namespace

std::vector<std::string> splitScriptFile(std::string_view contents) {
    return scriptFileLines(contents);
}

std::vector<ScriptFinding> checkScriptLines(const std::vector<std::string>& fileLines) {
    std::vector<ScriptFinding> findings;
    // Findings keep the order in which checkScript returns them; nothing is sorted here.
    for (const Diagnostic& diagnostic : checkScript(fileLines)) {
        findings.push_back(findingOf(diagnostic));
    }
    return findings;
}

std::string findingText(std::string_view file, const ScriptFinding& finding) {
    // This reverses findingOf, so that the wording and layout come from diagnosticText alone.
    const Diagnostic diagnostic{
        finding.line, finding.column,
        finding.severity == FindingSeverity::Error ? Severity::Error : Severity::Warning,
        finding.message};
    return diagnosticText(file, diagnostic);
}

std::size_t scriptFileByteLimit() {
    // Handing the limit out through a function spares callers the header of ScriptSlot.
    return ScriptSlot::kMaxFileBytes;
}

std::size_t scriptLineLimit() {
    return ScriptSlot::kLines;
}

std::vector<ScriptKeyword> scriptKeywords() {
    std::vector<ScriptKeyword> keywords;
    for (const ScriptEngine::Keyword& entry : ScriptEngine::keywords()) {
        keywords.push_back(keywordOf(entry));
    }
    return keywords;
}

std::optional<ScriptKeyword> scriptKeywordOf(std::string_view word) {
    // The null pointer for an unknown word becomes an empty optional, so callers never handle a
    // pointer into the table.
    const ScriptEngine::Keyword* entry = ScriptEngine::keywordOf(word);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return keywordOf(*entry);
}

std::string_view hostFileKindName(unsigned int mode) {
    // Converting here keeps the system type mode_t out of the header, which takes a plain unsigned
    // int.
    return fileKindName(static_cast<mode_t>(mode));
}

}  // namespace dovrin
