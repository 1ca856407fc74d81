// dovrin-check --lsp: the checker for editors, as a language server over standard input and
// output (JSON-RPC messages, each after a Content-Length header). It keeps the open scripts'
// texts and answers with the checker's diagnostics on every open and change, completion of
// the keywords and of the script's variables and labels, a keyword's description on hover and
// a goto's label line as its definition.
#pragma once

#include <istream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>

namespace dovrin {

class LanguageServer {
public:
    // A message larger than this is refused, and so is a document when this many are open:
    // a script is at most a few kilobytes.
    static constexpr std::size_t kLargestMessage = 1 << 22;
    static constexpr std::size_t kMostDocuments = 256;
    // A message nests its arrays and objects at most this deep; a deeper one is answered with
    // an error and not read further.
    static constexpr int kDeepestNesting = 64;
    // Completion offers at most this many items.
    static constexpr std::size_t kMostCompletionItems = 200;
    // Input that is no message: after this many frames in a row answered with an error, or
    // this many bytes in a row outside good messages, the session ends. Error answers in all
    // stay within a sixteenth of the input read, plus a first allowance.
    static constexpr int kMostBadFramesInARow = 32;
    static constexpr std::size_t kMostJunkBytes = 1 << 20;
    static constexpr std::size_t kFirstErrorBytes = 1 << 16;

    LanguageServer(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

    // Serves until "exit" or the end of the input; the exit status, 0 after a "shutdown".
    int run();
    // Why the session ended early (too much input that is no message), or empty.
    const std::string& endReason() const { return endReason_; }

private:
    // The body of the next message; nullopt at the end of the input. A bad header or a
    // message too large is answered and skipped.
    std::optional<std::string> readMessage();
    // Reads the header lines of one frame, up to the blank line after them; false at the end of
    // the input. `length` is left empty when a header is bad or none gives the length; while
    // `skipping`, lines up to one that starts a header again are passed over.
    bool readHeaders(bool& skipping, std::optional<std::size_t>& length);
    // Reads a line into `line` (at most a header's length kept, the feed and a carriage return
    // before it dropped) and counts its bytes as junk; false at the end of the input or once
    // junk has run out its bound.
    bool readLine(std::string& line, bool& tooLong);
    // Counts `bytes` of input read that belong to no good message; false past the bound.
    bool countJunk(std::size_t bytes);
    // A frame answered with an error, or one handled well; false once the session must end.
    bool badFrame();
    void goodFrame();
    void endSession(const std::string& reason);
    void send(const nlohmann::json& message);
    void sendText(const std::string& body);
    void reply(const nlohmann::json& id, nlohmann::json result);
    void replyError(const nlohmann::json& id, int code, const std::string& message);
    // Handles one message; false once "exit" has come.
    bool handle(const nlohmann::json& message);
    // Keeps the open documents as the editor's notifications (open, change, close) say; false
    // when the method is none of them.
    bool followDocuments(const std::string& method, const nlohmann::json& params);

    void publishDiagnostics(const std::string& uri);
    nlohmann::json completion(const std::string& uri) const;
    nlohmann::json hover(const std::string& uri, int line, int character) const;
    nlohmann::json definition(const std::string& uri, int line, int character) const;

    std::istream& in_;
    std::ostream& out_;
    std::map<std::string, std::string> documents_;  // uri -> text
    bool shutDown_ = false;
    std::size_t inputBytes_ = 0;
    std::size_t errorBytes_ = 0;
    std::size_t junkBytes_ = 0;  // in a row, since the last good message
    int badFramesInARow_ = 0;
    bool answeredWithError_ = false;  // the current frame was
    std::string endReason_;
};

}  // namespace dovrin
