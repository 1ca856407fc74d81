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

    LanguageServer(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

    // Serves until "exit" or the end of the input; the exit status, 0 after a "shutdown".
    int run();

private:
    // The body of the next message; nullopt at the end of the input. A bad header or a
    // message too large is answered and skipped.
    std::optional<std::string> readMessage();
    void send(const nlohmann::json& message);
    void reply(const nlohmann::json& id, nlohmann::json result);
    void replyError(const nlohmann::json& id, int code, const std::string& message);
    // Handles one message; false once "exit" has come.
    bool handle(const nlohmann::json& message);

    void publishDiagnostics(const std::string& uri);
    nlohmann::json completion(const std::string& uri) const;
    nlohmann::json hover(const std::string& uri, int line, int character) const;
    nlohmann::json definition(const std::string& uri, int line, int character) const;

    std::istream& in_;
    std::ostream& out_;
    std::map<std::string, std::string> documents_;  // uri -> text
    bool shutDown_ = false;
};

}  // namespace dovrin
