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
#include <random>
#include <string>
#include <thread>

#include "script/script_engine.h"
#include "support/framed_process.h"

// Each test owns one ServerProcess, which starts the program with two pipes and gives the test the
// far ends. The helpers build JSON-RPC values, send frames them with their byte count, and receive
// takes one frame back. Answers are read strictly in the order the server writes them, so a test
// must read every answer and every published diagnostic before it can see the next. The text
// opened last is the state that later completion, hover and definition requests are asked about.
extern char** environ;

namespace dovrin {
namespace {

using nlohmann::json;

class ServerProcess : public test::FramedProcess {
public:
    ServerProcess() : FramedProcess(DOVRIN_CHECK_PROGRAM, "--lsp", test::ErrorOutput::Kept, 5000) {}

    void send(const json& message) { sendFrame(message); }

    // Writes `input` (from a thread of its own, the program may stop reading) while reading
    // everything the program writes until it closes its output; the number of bytes it wrote,
    // and the input closed.
    std::size_t feedAndCount(const std::string& input) {
        const int in = takeInput();
        std::thread writer([in, &input] {
            // A program that ends its session closes its input: the write fails, no signal.
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
            std::size_t done = 0;
            while (done < input.size()) {
                const ssize_t wrote = write(in, input.data() + done, input.size() - done);
                if (wrote <= 0) {
                    break;
                }
                done += static_cast<std::size_t>(wrote);
            }
            close(in);
            const timespec none{0, 0};
            sigtimedwait(&pipeSignal, nullptr, &none);  // a pending one is taken here
        });
        std::size_t total = 0;
        char buffer[65536];
        for (;;) {
            pollfd ready{output(), POLLIN, 0};
            if (poll(&ready, 1, 20000) != 1) {
                break;
            }
            const ssize_t got = read(output(), buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            total += static_cast<std::size_t>(got);
        }
        writer.join();
        return total;
    }

    // The program's exit status after its input is closed, -1 if it did not end.
    int exitStatus() {
        if (const int in = takeInput(); in >= 0) {
            close(in);
        }
        return FramedProcess::exitStatus();
    }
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

std::string framed(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string nested(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// A message nesting deeper than 64 levels is refused with an error, however deep (no stack is
// spent on it), and the session goes on; 64 levels are read.
TEST(LanguageServer, DeepNestingIsRefusedAndTheSessionGoesOn) {
    struct Case {
        std::string message;
        json id;  // of the answer
        bool refused;
    };
    const std::string head = R"({"jsonrpc":"2.0","id":3,"method":"textDocument/hover","params":)";
    const std::vector<Case> cases = {
        {head + nested(500000) + "}", 3, true},
        {R"({"jsonrpc":"2.0","method":"x","id":)" + nested(500000) + "}", nullptr, true},
        {head + "{\"a\":" + nested(500000) + "}}", 3, true},
        {nested(500000), nullptr, true},
        // The message's object and 63 levels below it: params is read, and is no hover's.
        {head + nested(63) + "}", 3, false},
        {head + nested(64) + "}", 3, true},
    };
    for (const Case& test : cases) {
        ServerProcess server;
        ASSERT_TRUE(server.started());
        server.sendRaw(framed(test.message));
        const json answer = server.receive();
        ASSERT_TRUE(answer.contains("error")) << answer.dump();
        EXPECT_EQ(answer["id"], test.id);
        const std::string message = answer["error"]["message"].get<std::string>();
        EXPECT_EQ(message.find("deeper than 64") != std::string::npos, test.refused) << message;
        server.send(request(1, "initialize", json::object()));
        EXPECT_EQ(server.receive()["id"], 1);
        server.send(request(2, "shutdown", nullptr));
        server.receive();
        server.send(notification("exit", nullptr));
        EXPECT_EQ(server.exitStatus(), 0);
    }
}

// A malformed frame, with whatever junk and blank lines follow it up to the next header, has
// one error answer; the next message is answered as ever.
TEST(LanguageServer, AMalformedFrameHasOneAnswer) {
    ServerProcess server;
    ASSERT_TRUE(server.started());
    server.sendRaw("\r\n\r\nhello\r\nContent-Type: x\r\n\r\n\r\n\r\nmore junk\r\n\n\n{}\r\n\r\n");
    server.sendRaw("Content-Length: 12x\r\n\r\n{\"id\":1}\r\n");
    server.send(request(2, "initialize", json::object()));
    json answer = server.receive();
    EXPECT_EQ(answer["error"]["code"], -32600) << answer.dump();
    answer = server.receive();
    EXPECT_EQ(answer["error"]["code"], -32600) << answer.dump();
    answer = server.receive();
    EXPECT_EQ(answer["id"], 2) << answer.dump();
    EXPECT_TRUE(answer.contains("result"));
}

// Ten megabytes of junk cost at most a megabyte of answers, and the session ends on it.
TEST(LanguageServer, JunkCostsLittleAndEndsTheSession) {
    constexpr std::size_t kJunk = 10 << 20;
    std::mt19937 random(5);
    std::string noise(kJunk, '\0');
    for (char& c : noise) {
        c = static_cast<char>(random());
    }
    const auto repeated = [&](const std::string& piece) {
        std::string text;
        while (text.size() < kJunk) {
            text += piece;
        }
        return text;
    };
    const std::string good = framed(R"({"jsonrpc":"2.0","method":"initialized"})");
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"blank lines", std::string(kJunk, '\n')},
        {"random bytes", noise},
        {"one long line", std::string(kJunk, 'X')},
        {"bad headers", repeated("Content-Length: q\r\n\r\n")},
        {"bad bodies", repeated(framed("x"))},
        {"requests of no method", repeated(framed(R"({"id":"abc"})"))},
        {"bad bodies between good notifications", repeated(framed("x") + good)},
    };
    for (const auto& [name, junk] : cases) {
        ServerProcess server;
        ASSERT_TRUE(server.started());
        EXPECT_LE(server.feedAndCount(junk), std::size_t{1} << 20) << name;
        EXPECT_EQ(server.exitStatus(), 1) << name;
    }
}

// Completion offers the labels and variables of the lines a script slot loads (61), and never
// more than 200 items, however long the document.
TEST(LanguageServer, CompletionOffersWhatAScriptCanReach) {
    ServerProcess server;
    ASSERT_TRUE(server.started());
    server.send(request(1, "initialize", json::object()));
    server.receive();
    std::string text = "' Vyro_file t\r\n";
    // Lines 2 to 101 alternate labels and declarations; short labels fill the rest, within the
    // largest message.
    for (int n = 1; n < 400000; ++n) {
        const std::string number = std::to_string(n);
        text += (n <= 100 && n % 2 == 0 ? "dim v" + number + "%" : "l" + number) + "\n";
    }
    server.send(notification("textDocument/didOpen",
                             {{"textDocument", {{"uri", kUri}, {"version", 1}, {"text", text}}}}));
    server.receive();
    server.send(request(2, "textDocument/completion", at(0, 0)));
    const json items = server.receive()["result"];
    ASSERT_TRUE(items.is_array());
    EXPECT_LE(items.size(), 200u);
    std::size_t labels = 0;
    std::size_t variables = 0;
    for (const json& item : items) {
        const std::string label = item["label"].get<std::string>();
        if (item["kind"] == 18) {
            ++labels;
            EXPECT_LE(std::stoi(label.substr(1)), 60) << label;
        } else if (item["kind"] == 6) {
            ++variables;
            EXPECT_LE(std::stoi(label.substr(1)), 60) << label;
        }
    }
    // Lines 2 to 61 of the file: 30 labels and 30 variables.
    EXPECT_EQ(labels, 30u);
    EXPECT_EQ(variables, 30u);
    EXPECT_EQ(items.size(), ScriptEngine::keywords().size() + 60);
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
