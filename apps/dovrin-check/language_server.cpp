// The language server of dovrin-check.
#include "language_server.h"

#include <set>
#include <string_view>
#include <vector>

#include "desktop/script_check_face.h"
#include "host/common/bounded_json.h"

namespace dovrin {

namespace {

using nlohmann::json;

// JSON-RPC's and the protocol's error codes, and the kinds of completion items.
constexpr int kParseError = -32700;
// These numbers are fixed by JSON-RPC and the language server protocol, so clients depend on them
// and they cannot be renumbered.
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kCompletionVariable = 6;
constexpr int kCompletionKeyword = 14;
constexpr int kCompletionReference = 18;
constexpr int kSeverityError = 1;
constexpr int kSeverityWarning = 2;
constexpr int kFullSync = 1;
// Bounds three things that come from the client: the part of a header line that is kept, a string
// id echoed in a reply, and a method name quoted in an error.
constexpr std::size_t kLongestHeader = 256;
// Added to each error body's size when its cost is counted. The text around the number takes 20
// bytes, so 32 leaves room for a length of 12 digits.
constexpr std::size_t kFrameHeaderBytes = 32;  // "Content-Length: N" and the blank line

// The id a reply carries: the request's if it is a number or a short string, else null.
json idOf(const json& message) {
    // A string id over 256 bytes, or an id of another type such as an object, comes back as null,
    // so a request cannot lengthen its error reply through the id.
    const auto found = message.find("id");
    if (found != message.end() &&
        (found->is_number() ||
         (found->is_string() && found->get_ref<const std::string&>().size() <= kLongestHeader))) {
        return *found;
    }
    return nullptr;
}

// A tab is no separator here and stays inside a word. wordAt, wordsOf and the ranges of
// diagnostics share this test, which keeps them agreed on where a word ends.
bool isSeparator(char c) {
    return c == ' ' || c == ',';
}

// The word of the line around the character (0-based): from a separator to the next.
std::string_view wordAt(std::string_view line, int character, int* start = nullptr) {
    if (character < 0 || line.empty()) {
        return {};
    }
    std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(character), line.size());
    // A position just behind a word still belongs to it: in "goto top", character 4 is the space,
    // so the step back to 3 finds "goto", and character 8, the line's end, finds "top". With no
    // word on the left either, the result is empty.
    if (at == line.size() || isSeparator(line[at])) {
        if (at == 0 || isSeparator(line[at - 1])) {
            return {};
        }
        --at;
    }
    std::size_t first = at;
    while (first > 0 && !isSeparator(line[first - 1])) {
        --first;
    }
    std::size_t last = at;
    while (last < line.size() && !isSeparator(line[last])) {
        ++last;
    }
    // Written only when a word is found, so a caller sets its own starting value first.
    if (start != nullptr) {
        *start = static_cast<int>(first);
    }
    return line.substr(first, last - first);
}

json position(int line, int character) {
    return {{"line", line}, {"character", character}};
}
json range(int line, int first, int last) {
    return {{"start", position(line, first)}, {"end", position(line, last)}};
}

// The line's words as the shell cuts them.
std::vector<std::string_view> wordsOf(std::string_view line) {
    // The views point into the caller's line, which must outlive them unchanged. A run of
    // separators gives no empty word: "circle 5,, 7" yields three words.
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSeparator(line[i])) {
            ++i;
        }
        const std::size_t first = i;
        while (i < line.size() && !isSeparator(line[i])) {
            ++i;
        }
        if (i > first) {
            words.push_back(line.substr(first, i - first));
        }
    }
    return words;
}

// A label line holds one word and nothing else, which is no statement (a word that is
// accepted and does nothing, such as loop, may be a label); the marker line is never one.
bool isLabelLine(const std::vector<std::string>& lines, std::size_t n) {
    const std::string& text = lines[n];
    const std::optional<ScriptKeyword> keyword = scriptKeywordOf(text);
    // Any space, comma or tab rules the line out, so an indented name or one with a trailing space
    // is no label here.
    return n > 0 && !text.empty() && text.find_first_of(" ,\t") == std::string::npos &&
           (!keyword || keyword->acceptedOnly);
}

std::string hoverText(const ScriptKeyword& keyword) {
    std::string usage(keyword.word);
    if (!keyword.arguments.empty()) {
        usage += " " + std::string(keyword.arguments);
    }
    return "```bas\n" + usage + "\n```\n" + std::string(keyword.summary) + "\n\nExample: `" +
           std::string(keyword.example) + "`";
}

}  // namespace

bool LanguageServer::countJunk(std::size_t bytes) {
    // readLine counts header bytes one by one, those of good messages included, until goodFrame
    // clears the sum; bodies are not added. Exactly kMostJunkBytes still passes, and the next byte
    // ends the session.
    junkBytes_ += bytes;
    if (junkBytes_ > kMostJunkBytes) {
        endSession("more than 1 MB of input in a row is no message");
        return false;
    }
    return true;
}

bool LanguageServer::readLine(std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    for (;;) {
        const int c = in_.get();
        // An unfinished last line is dropped: without its line feed it cannot complete a header.
        if (c == std::char_traits<char>::eof()) {
            return false;
        }
        ++inputBytes_;
        if (!countJunk(1)) {
            return false;
        }
        if (c == '\n') {
            break;
        }
        // The rest of an overlong line is still consumed up to its line feed, so the next call
        // starts on a fresh line while no more than 256 bytes are held.
        if (line.size() < kLongestHeader) {
            line += static_cast<char>(c);
        } else {
            tooLong = true;
        }
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return true;
}

bool LanguageServer::readHeaders(bool& skipping, std::optional<std::size_t>& length) {
    constexpr std::string_view kLength = "Content-Length:";
    std::string header;
    std::size_t value = 0;
    bool haveLength = false;
    bool badHeader = false;
    bool anyLine = false;
    for (;;) {
        // A header line is short; a longer one is read to its end and not kept.
        bool tooLong = false;
        if (!readLine(header, tooLong)) {
            return false;
        }
        // While skipping, blank lines are dropped as well, because they may be part of the bad
        // frame's body. The line that ends the skipping is not lost: it falls through and is
        // parsed below as the first header of the new frame.
        if (skipping) {
            if (header.compare(0, kLength.size(), kLength) != 0) {
                continue;
            }
            skipping = false;
        }
        // A blank line ends the headers only after at least one header line. An overlong line is
        // never taken for a blank one.
        if (header.empty() && !tooLong) {
            if (anyLine) {
                break;
            }
            continue;  // a blank line between messages is passed over
        }
        anyLine = true;
        // One bad line spoils the whole frame, even if another line gives a good length. Other
        // headers, such as Content-Type, are accepted and ignored, and of several good lengths the
        // last one counts.
        if (tooLong) {
            badHeader = true;
        } else if (header.compare(0, kLength.size(), kLength) == 0) {
            // Digits alone (spaces around them), at most nine of them.
            const std::size_t first = header.find_first_not_of(" \t", kLength.size());
            // For "Content-Length: 42 " the first digit is at 16 and the last at 17, so the cut
            // takes 17 + 1 - 16 = 2 characters, "42".
            const std::size_t last = header.find_last_not_of(" \t");
            const std::string digits =
                first == std::string::npos ? std::string() : header.substr(first, last + 1 - first);
            // Nine digits reach at most 999999999, which fits an unsigned long of 32 bits, so
            // stoul below cannot throw. A sign or an inner space fails the digit test.
            haveLength = !digits.empty() && digits.size() <= 9 &&
                         digits.find_first_not_of("0123456789") == std::string::npos;
            if (haveLength) {
                value = std::stoul(digits);
            } else {
                badHeader = true;
            }
        }
    }
    length.reset();
    if (haveLength && !badHeader) {
        length = value;
    }
    return true;
}

std::optional<std::string> LanguageServer::readMessage() {
    // After a bad header, everything up to a line that starts a header again belongs to the
    // same bad frame, which has had its one answer.
    bool skipping = false;
    for (;;) {
        std::optional<std::size_t> length;
        if (!readHeaders(skipping, length)) {
            return std::nullopt;
        }
        // Without a length nobody can tell where the body ends, so the reader has to search for
        // the next Content-Length line instead of jumping over the body.
        if (!length) {
            replyError(nullptr, kInvalidRequest, "a message without a good Content-Length");
            // False also when replyError has just used up the error allowance, since badFrame
            // looks at the end reason whoever set it.
            if (!badFrame()) {
                return std::nullopt;
            }
            skipping = true;
            continue;
        }
        // The length is known here, so the body is discarded without being stored and the next
        // frame starts right behind it; no skipping is needed. gcount adds what was really read,
        // which is less if the input ends early.
        if (*length > kLargestMessage) {
            in_.ignore(static_cast<std::streamsize>(*length));
            inputBytes_ += static_cast<std::size_t>(in_.gcount());
            replyError(nullptr, kInvalidRequest, "a message larger than 4 MB is refused");
            if (!badFrame()) {
                return std::nullopt;
            }
            continue;
        }
        std::string body(*length, '\0');
        // A body cut short by the end of the input is dropped, not handed on in part.
        if (!in_.read(body.data(), static_cast<std::streamsize>(*length))) {
            return std::nullopt;
        }
        inputBytes_ += *length;
        return body;
    }
}

void LanguageServer::sendText(const std::string& body) {
    // The length is in bytes of the serialized body, as the protocol wants. The flush matters
    // because the client may be waiting for this answer before it writes again.
    out_ << "Content-Length: " << body.size() << "\r\n\r\n" << body;
    out_.flush();
}

void LanguageServer::send(const json& message) {
    // Invalid UTF-8 in a string is replaced by U+FFFD; with the default handler dump would throw
    // instead.
    sendText(message.dump(-1, ' ', false, json::error_handler_t::replace));
}

void LanguageServer::reply(const json& id, json result) {
    send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void LanguageServer::replyError(const json& id, int code, const std::string& message) {
    // Set even if the answer is then withheld, because run reads this flag to decide whether the
    // frame counts as bad.
    answeredWithError_ = true;
    const std::string body =
        json({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}})
            .dump(-1, ' ', false, json::error_handler_t::replace);
    // Error answers stay a small part of what was read, however the input is made.
    errorBytes_ += body.size() + kFrameHeaderBytes;
    // The cost is added before sending, so an answer that would break the bound is never written.
    // Once the first 65536 bytes are used up, a body of 100 bytes costs 132 and has to be paid for
    // by 2112 bytes of input.
    if (errorBytes_ > kFirstErrorBytes + inputBytes_ / 16) {
        endSession("the input is mostly messages that are refused");
        return;
    }
    sendText(body);
}

bool LanguageServer::badFrame() {
    // The 32nd refusal in a row ends the session. Its own answer has already gone out, since
    // callers reply before they count.
    if (++badFramesInARow_ >= kMostBadFramesInARow) {
        endSession(std::to_string(kMostBadFramesInARow) + " messages in a row were refused");
    }
    return endReason_.empty();
}

void LanguageServer::goodFrame() {
    badFramesInARow_ = 0;
    junkBytes_ = 0;
}

void LanguageServer::endSession(const std::string& reason) {
    // The first reason stays. Nothing stops here: readMessage and run test endReason_ and leave
    // their loops.
    if (endReason_.empty()) {
        endReason_ = reason;
    }
}

int LanguageServer::run() {
    while (std::optional<std::string> body = readMessage()) {
        // Cleared after the read, because readMessage may have answered bad frames itself and
        // counted them already.
        answeredWithError_ = false;
        // Arrays and objects below the deepest level allowed are passed over, never built, and
        // the message is refused.
        bool tooDeep = false;
        const json message = parseBoundedJson(*body, kDeepestNesting, tooDeep);
        // Depth is tested first so that an object nested too deeply is still answered under its
        // own id.
        if (!message.is_discarded() && tooDeep) {
            replyError(
                message.is_object() ? idOf(message) : json(), kInvalidRequest,
                "the message nests deeper than " + std::to_string(kDeepestNesting) + " levels");
        } else if (message.is_discarded() || !message.is_object()) {
            replyError(nullptr, kParseError, "the message is no JSON object");
        } else {
            // handle reads fields with at() and get(), which throw when one is missing or has the
            // wrong type. A request then gets an invalid-params answer; a notification is dropped
            // without one and counts as a good frame.
            try {
                if (!handle(message)) {
                    return shutDown_ ? 0 : 1;
                }
            } catch (const json::exception& error) {
                if (message.contains("id")) {
                    replyError(idOf(message), kInvalidParams, error.what());
                }
            }
        }
        // The result of badFrame can be ignored, as the test of endReason_ below also catches an
        // end caused by replyError.
        if (answeredWithError_) {
            badFrame();
        } else {
            goodFrame();
        }
        if (!endReason_.empty()) {
            return 1;
        }
    }
    // Reached at the end of the input or when readMessage gave up, so a shutdown alone is not
    // enough for status 0.
    return shutDown_ && endReason_.empty() ? 0 : 1;
}

bool LanguageServer::handle(const json& message) {
    const std::string method = message.value("method", "");
    // The presence of an id, even a null one, makes a message a request that is owed an answer.
    const bool isRequest = message.contains("id");
    const json id = idOf(message);
    const json params = message.value("params", json::object());
    if (method == "exit") {
        return false;
    }
    if (method == "initialize") {
        reply(id, {{"capabilities",
                    {{"textDocumentSync", {{"openClose", true}, {"change", kFullSync}}},
                     {"completionProvider", json::object()},
                     {"hoverProvider", true},
                     {"definitionProvider", true}}},
                   {"serverInfo", {{"name", "dovrin-check"}, {"version", DOVRIN_VERSION}}}});
        return true;
    }
    if (method == "shutdown") {
        shutDown_ = true;
        reply(id, nullptr);
        return true;
    }
    // Only requests are refused after a shutdown; notifications still pass, and "exit" has been
    // dealt with above.
    if (shutDown_ && isRequest) {
        replyError(id, kInvalidRequest, "the server has been shut down");
        return true;
    }
    if (followDocuments(method, params)) {
        return true;
    }
    const bool positional = method == "textDocument/hover" || method == "textDocument/definition";
    if (method == "textDocument/completion" || positional) {
        const std::string uri = params.at("textDocument").at("uri").get<std::string>();
        // The three lookups below use documents_.at(), which would throw for an unknown uri, so
        // this test must come first.
        if (documents_.count(uri) == 0) {
            replyError(id, kInvalidParams, "the document is not open");
            return true;
        }
        // Completion ignores the cursor and offers the same items anywhere in the document.
        if (method == "textDocument/completion") {
            reply(id, completion(uri));
            return true;
        }
        const int line = params.at("position").at("line").get<int>();
        const int character = params.at("position").at("character").get<int>();
        reply(id, method == "textDocument/hover" ? hover(uri, line, character)
                                                 : definition(uri, line, character));
        return true;
    }
    // Unknown notifications are ignored in silence. The quoted name is cut to 256 bytes to keep
    // the error short.
    if (isRequest) {
        replyError(id, method.empty() ? kInvalidRequest : kMethodNotFound,
                   "no such method: " + method.substr(0, kLongestHeader));
    }
    return true;
}

bool LanguageServer::followDocuments(const std::string& method, const json& params) {
    if (method == "textDocument/didOpen") {
        const json& document = params.at("textDocument");
        const std::string uri = document.at("uri").get<std::string>();
        // At the limit a new uri is turned away, but a document already held can be opened again
        // with a new text.
        if (documents_.size() >= kMostDocuments && documents_.count(uri) == 0) {
            return true;  // a notification has no answer; the document goes unchecked
        }
        // The right side is evaluated first, so a missing text throws before an empty entry is
        // created for the uri.
        documents_[uri] = document.at("text").get<std::string>();
        publishDiagnostics(uri);
        return true;
    }
    if (method == "textDocument/didChange") {
        const std::string uri = params.at("textDocument").at("uri").get<std::string>();
        const json& changes = params.at("contentChanges");
        if (documents_.count(uri) != 0 && changes.is_array() && !changes.empty()) {
            // The server announces full synchronization, so each change carries the whole text and
            // the last one replaces the others.
            documents_[uri] = changes.back().at("text").get<std::string>();
            publishDiagnostics(uri);
        }
        return true;
    }
    if (method == "textDocument/didClose") {
        const std::string uri = params.at("textDocument").at("uri").get<std::string>();
        documents_.erase(uri);
        // The empty list makes the editor remove the marks it still shows for the closed document.
        send({{"jsonrpc", "2.0"},
              {"method", "textDocument/publishDiagnostics"},
              {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
        return true;
    }
    return false;
}

void LanguageServer::publishDiagnostics(const std::string& uri) {
    const std::vector<std::string> lines = splitScriptFile(documents_[uri]);
    json diagnostics = json::array();
    for (const ScriptFinding& diagnostic : checkScriptLines(lines)) {
        // Findings count lines and columns from 1, the protocol from 0. In "goto nowhere" a
        // finding at column 6 gives first = 5, and the scan below runs to 12, the end of the word.
        const int line = diagnostic.line - 1;
        const int first = diagnostic.column - 1;
        int last = first + 1;
        if (line >= 0 && static_cast<std::size_t>(line) < lines.size()) {
            const std::string& text = lines[static_cast<std::size_t>(line)];
            std::size_t end = static_cast<std::size_t>(first);
            while (end < text.size() && !isSeparator(text[end])) {
                ++end;
            }
            // Keeps the range at least one character wide when the finding points at a separator
            // or behind the line's end.
            last = std::max(last, static_cast<int>(end));
        }
        diagnostics.push_back(
            {{"range", range(line, first, last)},
             {"severity",
              diagnostic.severity == FindingSeverity::Error ? kSeverityError : kSeverityWarning},
             {"source", "dovrin-check"},
             {"message", diagnostic.message}});
    }
    // Sent even when there are no findings, since the new list replaces the old one in the editor.
    send({{"jsonrpc", "2.0"},
          {"method", "textDocument/publishDiagnostics"},
          {"params", {{"uri", uri}, {"diagnostics", diagnostics}}}});
}

json LanguageServer::completion(const std::string& uri) const {
    json items = json::array();
    // Keywords come first and use up part of the shared limit, so a long script loses variables
    // and labels, not keywords.
    for (const ScriptKeyword& keyword : scriptKeywords()) {
        if (items.size() == kMostCompletionItems) {
            break;
        }
        items.push_back(
            {{"label", keyword.word},
             {"kind", kCompletionKeyword},
             {"detail", std::string(keyword.word) + " " + std::string(keyword.arguments)},
             {"documentation", keyword.summary}});
    }
    std::vector<std::string> lines = splitScriptFile(documents_.at(uri));
    // Only the lines a script slot loads declare anything a statement can reach.
    lines.resize(std::min(lines.size(), scriptLineLimit()));
    // Shared by variables and labels: a name met again is not offered twice, and its item names
    // the line where it was first found.
    std::set<std::string> seen;
    for (std::size_t n = 0; n < lines.size() && items.size() < kMostCompletionItems; ++n) {
        const std::vector<std::string_view> words = wordsOf(lines[n]);
        if (words.size() >= 2 && words[0] == "dim" &&
            (words[1].ends_with('%') || words[1].ends_with('$')) &&
            seen.insert(std::string(words[1])).second) {
            items.push_back({{"label", words[1]},
                             {"kind", kCompletionVariable},
                             {"detail", words[1].ends_with('%')
                                            ? "integer variable, line " + std::to_string(n + 1)
                                            : "string variable, line " + std::to_string(n + 1)}});
        }
        if (isLabelLine(lines, n) && items.size() < kMostCompletionItems &&
            seen.insert(lines[n]).second) {
            items.push_back({{"label", lines[n]},
                             {"kind", kCompletionReference},
                             {"detail", "label, line " + std::to_string(n + 1)}});
        }
    }
    return items;
}

json LanguageServer::hover(const std::string& uri, int line, int character) const {
    const std::vector<std::string> lines = splitScriptFile(documents_.at(uri));
    if (line < 0 || static_cast<std::size_t>(line) >= lines.size()) {
        return nullptr;
    }
    int start = 0;
    const std::string_view word = wordAt(lines[static_cast<std::size_t>(line)], character, &start);
    const std::optional<ScriptKeyword> keyword = scriptKeywordOf(word);
    // front() needs a line with at least one word and is evaluated only once a keyword has been
    // found. The word must equal the line's first word, so a keyword's name used as an argument
    // elsewhere gets no hover.
    if (!keyword || wordsOf(lines[static_cast<std::size_t>(line)]).front() != word) {
        return nullptr;
    }
    // For "  beep" and character 3, start is 2 and the range runs from 2 to 6, its end exclusive.
    return {{"contents", {{"kind", "markdown"}, {"value", hoverText(*keyword)}}},
            {"range", range(line, start, start + static_cast<int>(word.size()))}};
}

json LanguageServer::definition(const std::string& uri, int line, int character) const {
    const std::vector<std::string> lines = splitScriptFile(documents_.at(uri));
    if (line < 0 || static_cast<std::size_t>(line) >= lines.size()) {
        return nullptr;
    }
    const std::vector<std::string_view> words = wordsOf(lines[static_cast<std::size_t>(line)]);
    // The cursor may be on any word of the line, "goto" included; the target is always the second
    // word.
    if (words.size() < 2 || words[0] != "goto" ||
        wordAt(lines[static_cast<std::size_t>(line)], character).empty()) {
        return nullptr;
    }
    // As the goto looks: from the second line down, skipping its own.
    for (std::size_t n = 1; n < lines.size(); ++n) {
        // The whole line must equal the target, so spaces around a label prevent a match. Of
        // several equal lines the topmost wins.
        if (n != static_cast<std::size_t>(line) && lines[n] == words[1]) {
            return {{"uri", uri},
                    {"range", range(static_cast<int>(n), 0, static_cast<int>(lines[n].size()))}};
        }
    }
    return nullptr;
}

}  // namespace dovrin
