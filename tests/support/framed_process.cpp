/*
 * Spawns a child with pipes on its input and output and exchanges length-prefixed JSON over them.
 * Sending a frame builds on the raw write, receiving on single-byte reads with a timeout.
 * exitStatus() records in exited_ that the child was reaped, which the destructor checks before it
 * kills.
 */
#include "support/framed_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace dovrin::test {

FramedProcess::FramedProcess(const std::string& program, const std::string& option,
                             ErrorOutput errors, int receiveTimeoutMs)
    : receiveTimeoutMs_(receiveTimeoutMs) {
    int toProgram[2];
    int fromProgram[2];
    if (pipe(toProgram) != 0 || pipe(fromProgram) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toProgram[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromProgram[1], 1);
    // If the child kept the write end of its own input, it would never see that input end.
    posix_spawn_file_actions_addclose(&actions, toProgram[1]);
    posix_spawn_file_actions_addclose(&actions, fromProgram[0]);
    if (errors == ErrorOutput::Dropped) {
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    std::string programText = program;
    std::string optionText = option;
    std::vector<char*> argv = {programText.data(), optionText.data(), nullptr};
    if (posix_spawn(&pid_, programText.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(toProgram[0]);
    // With this copy closed, reads can reach end of file once the child is gone.
    close(fromProgram[1]);
    in_ = toProgram[1];
    out_ = fromProgram[0];
}

FramedProcess::~FramedProcess() {
    if (in_ >= 0) {
        close(in_);
    }
    if (out_ >= 0) {
        close(out_);
    }
    // A reaped process id may already belong to another process, so it must not be signalled.
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void FramedProcess::signal(int number) const {
    kill(pid_, number);
}

void FramedProcess::sendRaw(const std::string& text) {
    ASSERT_EQ(write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

void FramedProcess::sendFrame(const nlohmann::json& message) {
    const std::string body = message.dump();
    sendRaw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

nlohmann::json FramedProcess::receive() {
    std::string header;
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
    // The label is 16 characters long and stoul stops at the carriage return, so "Content-Length:
    // 2" followed by the blank line gives a two-byte body.
    std::string body(std::stoul(header.substr(at + 16)), '\0');
    for (char& c : body) {
        if (!readByte(c)) {
            return nullptr;
        }
    }
    return nlohmann::json::parse(body);
}

int FramedProcess::exitStatus() {
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        // WNOHANG returns at once while the child runs; 100 tries 50 ms apart make the five
        // seconds.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        usleep(50000);
    }
    return -1;
}

int FramedProcess::takeInput() {
    const int in = in_;
    // The caller now owns the descriptor, and -1 keeps the destructor from closing it.
    in_ = -1;
    return in;
}

bool FramedProcess::readByte(char& c) const {
    pollfd ready{out_, POLLIN, 0};
    // The timeout starts afresh for each byte; at end of file read returns 0, which gives false.
    return poll(&ready, 1, receiveTimeoutMs_) == 1 && read(out_, &c, 1) == 1;
}

}  // namespace dovrin::test
