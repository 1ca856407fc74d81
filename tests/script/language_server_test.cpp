// dovrin-check --lsp driven as an editor drives it: the program started with pipes on its
// standard input and output, and the messages of a session (initialize, open, change,
// completion, hover, definition, shutdown, exit) written and their answers read back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <string>

#include "script/script_engine.h"

// Each test owns one ServerProcess, which starts the program with two pipes and gives the test the
// far ends. The helpers build JSON-RPC values, send frames them with their byte count, and receive
// takes one frame back. Answers are read strictly in the order the server writes them, so a test
// must read every answer and every published diagnostic before it can see the next. The text
// opened last is the state that later completion, hover and definition requests are asked about.
extern char** environ;

namespace dovrin {
namespace {

using nlohmann::json;

// Owns the child process and the test's ends of both pipes. A test checks started() first, then
// pairs its sends and receives, and calls exitStatus() last because that closes the input.
class ServerProcess {
public:
    ServerProcess() {
        int toServer[2];
        int fromServer[2];
        if (pipe(toServer) != 0 || pipe(fromServer) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child the read end of one pipe becomes standard input and the write end of the
        // other standard output. The actions run in the order they are added.
        posix_spawn_file_actions_adddup2(&actions, toServer[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromServer[1], 1);
        // The child must not keep the test's ends: holding the write end of its own input, it
        // would never see the end of that input after exitStatus() closes it here.
        posix_spawn_file_actions_addclose(&actions, toServer[1]);
        posix_spawn_file_actions_addclose(&actions, fromServer[0]);
        char program[] = DOVRIN_CHECK_PROGRAM;
        char option[] = "--lsp";
        char* argv[] = {program, option, nullptr};
        // posix_spawn returns an error number and may leave the pid unspecified on failure, so it
        // is set back to -1 for started() and the destructor.
        if (posix_spawn(&pid_, program, &actions, nullptr, argv, environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // The child has its own copies of these two. With the write end closed here, reading the
        // server's output meets end of file once the server is gone.
        close(toServer[0]);
        close(fromServer[1]);
        in_ = toServer[1];
        out_ = fromServer[0];
    }
    ~ServerProcess() {
        if (in_ >= 0) {
            close(in_);
        }
        if (out_ >= 0) {
            close(out_);
        }
        // Only a child not yet waited for is killed and then collected, so a failed test leaves
        // neither a running server nor a zombie. After a successful wait the pid may belong to
        // another process.
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would close the same descriptors and kill the same child a second time.
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool started() const { return pid_ > 0; }

    // The length counts the bytes of the UTF-8 body, not its characters. A failed ASSERT returns
    // from this function only, and it needs the function to return void.
    void send(const json& message) {
        const std::string body = message.dump();
        const std::string text =
            "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        ASSERT_EQ(write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // Writes the text with no framing added, so a test can send a broken header or body.
    void sendRaw(const std::string& text) {
        ASSERT_EQ(write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // The next message, or a null value after five seconds without one.
    json receive() {
        std::string header;
        // Reading byte by byte stops exactly behind the blank line, so nothing of the body or of a
        // following message is taken too early.
        while (header.find("\r\n\r\n") == std::string::npos) {
            char c = 0;
            if (!readByte(c)) {
                return nullptr;
            }
            header += c;
        }
        const std::size_t at = header.find("Content-Length: ");
        if (at == std::string::npos) {
            return nullptr;
        }
        // The 16 skips "Content-Length: " itself, and stoul stops at the carriage return behind
        // the digits.
        std::string body(std::stoul(header.substr(at + 16)), '\0');
        for (char& c : body) {
            if (!readByte(c)) {
                return nullptr;
            }
        }
        return json::parse(body);
    }

    // The program's exit status after its input is closed, -1 if it did not end.
    int exitStatus() {
        close(in_);
        in_ = -1;
        for (int i = 0; i < 100; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(50000);
        }
        return -1;
    }

private:
    // The five seconds hold for each byte, not for a whole message. At end of file poll reports
    // the descriptor ready and read gives 0, so this fails at once instead of waiting.
    bool readByte(char& c) {
        pollfd ready{out_, POLLIN, 0};
        return poll(&ready, 1, 5000) == 1 && read(out_, &c, 1) == 1;
    }

    // Stays -1 until a spawn succeeds.
    pid_t pid_ = -1;
    // Named from the server's side: in_ is written by the test and out_ is read by it.
    int in_ = -1;
    int out_ = -1;
    // Set only when waitpid has collected the child, which tells the destructor to leave the pid
    // alone.
    bool exited_ = false;
};

json request(int id, const std::string& method, json params) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}
json notification(const std::string& method, json params) {
    return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}
// The parameters shared by completion, hover and definition. Line and character count from 0, as
// the protocol has them.
json at(int line, int character) {
    return {{"textDocument", {{"uri", "file:///d/T.BAS"}}},
            {"position", {{"line", line}, {"character", character}}}};
}

const char* const kUri = "file:///d/T.BAS";
const char* const kScript =
    "' Vyro_file t\r\ndim n%\r\nPrint n%\r\nagain\r\nlet n% inc 1\r\nif n% < 3\r\ngoto "
    "again\r\nend_if\r\n";

TEST(LanguageServer, AnswersAnEditorsSession) {
    ServerProcess server;
    ASSERT_TRUE(server.started());

    server.send(
        request(1, "initialize", {{"processId", nullptr}, {"capabilities", json::object()}}));
    const json initialized = server.receive();
    // Checked before the lookups below, since operator[] on a const json must not be given a
    // missing key.
    ASSERT_TRUE(initialized.contains("result")) << initialized.dump();
    const json& capabilities = initialized["result"]["capabilities"];
    EXPECT_TRUE(capabilities["hoverProvider"].get<bool>());
    EXPECT_TRUE(capabilities["definitionProvider"].get<bool>());
    // A notification has no id and gets no answer, so the next message read has to be the
    // diagnostics of the opened script.
    server.send(notification("initialized", json::object()));

    // Opening the script: the checker's error, with its range and its hint.
    server.send(notification(
        "textDocument/didOpen",
        {{"textDocument",
          {{"uri", kUri}, {"languageId", "bas"}, {"version", 1}, {"text", kScript}}}}));
    json published = server.receive();
    ASSERT_EQ(published["method"], "textDocument/publishDiagnostics") << published.dump();
    EXPECT_EQ(published["params"]["uri"], kUri);
    json diagnostics = published["params"]["diagnostics"];
    ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
    EXPECT_EQ(diagnostics[0]["severity"], 1);
    // The range counts from 0 and its end is exclusive: the five letters of Print on the file's
    // third line are 0 to 5.
    EXPECT_EQ(diagnostics[0]["range"]["start"], json({{"line", 2}, {"character", 0}}));
    EXPECT_EQ(diagnostics[0]["range"]["end"], json({{"line", 2}, {"character", 5}}));
    EXPECT_NE(diagnostics[0]["message"].get<std::string>().find("(did you mean print?)"),
              std::string::npos);

    // Mended, and a statement with too few arguments added: a warning on that line alone.
    std::string changed = kScript;
    changed.replace(changed.find("Print"), 5, "print");
    changed += "circle 10 10\r\n";
    // A change without a range replaces the whole text.
    server.send(
        notification("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                                                {"contentChanges", {{{"text", changed}}}}}));
    published = server.receive();
    diagnostics = published["params"]["diagnostics"];
    ASSERT_EQ(diagnostics.size(), 1u) << diagnostics.dump();
    EXPECT_EQ(diagnostics[0]["severity"], 2);
    EXPECT_EQ(diagnostics[0]["range"]["start"]["line"], 8);
    EXPECT_NE(diagnostics[0]["message"].get<std::string>().find("circle takes x y r colour fill"),
              std::string::npos);

    // Completion: every keyword, the declared variable and the label.
    server.send(request(2, "textDocument/completion", at(9, 0)));
    const json items = server.receive()["result"];
    const auto kindOf = [&](const std::string& label) {
        for (const json& item : items) {
            if (item["label"] == label) {
                return item["kind"].get<int>();
            }
        }
        // 0 is no completion kind of the protocol, so a missing label fails the comparisons below.
        return 0;
    };
    EXPECT_EQ(items.size(), ScriptEngine::keywords().size() + 2);
    // In the protocol 14 is a keyword, 6 a variable and 18 a reference, the kind that labels are
    // given here.
    EXPECT_EQ(kindOf("circle"), 14);
    EXPECT_EQ(kindOf("n%"), 6);
    EXPECT_EQ(kindOf("again"), 18);

    // Hover on a keyword: its line of the keyword table; on anything else, nothing.
    server.send(request(3, "textDocument/hover", at(4, 1)));
    const json hover = server.receive()["result"];
    const ScriptEngine::Keyword* let = ScriptEngine::keywordOf("let");
    const std::string text = hover["contents"]["value"].get<std::string>();
    EXPECT_NE(text.find("let " + std::string(let->arguments)), std::string::npos) << text;
    EXPECT_NE(text.find(std::string(let->summary)), std::string::npos) << text;
    EXPECT_NE(text.find(std::string(let->example)), std::string::npos) << text;
    EXPECT_EQ(hover["range"]["end"], json({{"line", 4}, {"character", 3}}));
    server.send(request(4, "textDocument/hover", at(4, 5)));
    EXPECT_TRUE(server.receive()["result"].is_null());

    // The goto's label: its definition is the label line.
    server.send(request(5, "textDocument/definition", at(6, 7)));
    const json location = server.receive()["result"];
    EXPECT_EQ(location["uri"], kUri);
    EXPECT_EQ(location["range"]["start"], json({{"line", 3}, {"character", 0}}));

    // Bad input gets an error answer and loses nothing.
    server.sendRaw("Content-Length: 7\r\n\r\nnot{js}");
    EXPECT_EQ(server.receive()["error"]["code"], -32700);
    server.sendRaw(std::string(5000, 'X') + "\r\n\r\n");
    EXPECT_EQ(server.receive()["error"]["code"], -32600);
    server.send(request(6, "textDocument/formatting", at(0, 0)));
    EXPECT_EQ(server.receive()["error"]["code"], -32601);

    server.send(request(7, "shutdown", nullptr));
    const json shutdown = server.receive();
    EXPECT_EQ(shutdown["id"], 7);
    // The result must be present and null; contains tells that apart from an answer without one.
    EXPECT_TRUE(shutdown.contains("result") && shutdown["result"].is_null());
    server.send(notification("exit", nullptr));
    EXPECT_EQ(server.exitStatus(), 0);
}

// A line of one word is a label unless the word is a statement; of the words that do nothing,
// only the loop and subroutine words (accepted, with no group of their own) may be labels.
TEST(LanguageServer, TheWordsAcceptedAsLoopsMayBeLabelsOtherStatementsNot) {
    ServerProcess server;
    ASSERT_TRUE(server.started());
    server.send(
        request(1, "initialize", {{"processId", nullptr}, {"capabilities", json::object()}}));
    server.receive();
    server.send(notification("textDocument/didOpen",
                             {{"textDocument",
                               {{"uri", kUri},
                                {"languageId", "bas"},
                                {"version", 1},
                                {"text",
                                 "' Vyro_file t\r\nloop\r\ngosub\r\npaint\r\nrem\r\nend_if\r\n"
                                 "print\r\nagain\r\ngoto again\r\n"}}}}));
    // The published diagnostics are read and dropped, or they would be taken for the completion's
    // answer.
    server.receive();
    server.send(request(2, "textDocument/completion", at(8, 0)));
    const json items = server.receive()["result"];
    std::vector<std::string> labels;
    for (const json& item : items) {
        if (item["kind"] == 18) {
            labels.push_back(item["label"].get<std::string>());
        }
    }
    // Comparing whole lists also fixes the order, which is that of the script's lines.
    EXPECT_EQ(labels, (std::vector<std::string>{"loop", "gosub", "again"}));
}

TEST(LanguageServer, ExitWithoutShutdownFails) {
    ServerProcess server;
    ASSERT_TRUE(server.started());
    // The same notification ends the session above with 0, because a shutdown request went before
    // it there.
    server.send(notification("exit", nullptr));
    EXPECT_EQ(server.exitStatus(), 1);
}

}  // namespace
}  // namespace dovrin
