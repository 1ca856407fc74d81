// A program that speaks framed JSON messages ("Content-Length: N", a blank line, N bytes of
// JSON) on its standard input and output, as an editor starts a language server or a debug
// adapter: started with pipes on both, written to and read from as an editor would.
#pragma once

#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <string>

namespace dovrin::test {

enum class ErrorOutput { Kept, Dropped };

class FramedProcess {
public:
    // Starts `program option`; its error output goes to the test's or to /dev/null.
    FramedProcess(const std::string& program, const std::string& option, ErrorOutput errors,
                  int receiveTimeoutMs);
    ~FramedProcess();
    FramedProcess(const FramedProcess&) = delete;
    FramedProcess& operator=(const FramedProcess&) = delete;

    bool started() const { return pid_ > 0; }
    void signal(int number) const;
    // Writes the text as it is, framed or not.
    void sendRaw(const std::string& text);
    // Writes one framed message.
    void sendFrame(const nlohmann::json& message);
    // The next message, or a null value after the receive timeout without one.
    nlohmann::json receive();
    // The program's exit status once it has ended, -1 if it does not end within five seconds.
    int exitStatus();

protected:
    // The write end of the program's input, handed over (-1 afterwards), and its output.
    int takeInput();
    int output() const { return out_; }

private:
    bool readByte(char& c) const;

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    bool exited_ = false;
    int receiveTimeoutMs_;
};

}  // namespace dovrin::test
