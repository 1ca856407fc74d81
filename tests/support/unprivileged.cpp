// Runs part of a test as "nobody" in a forked child that sends its answer back through a pipe.
#include "support/unprivileged.h"

#include <sys/wait.h>
#include <unistd.h>

namespace dovrin::test {

namespace {

// A process that is not root runs the callback directly; root forks a child that switches to this
// id first. The child pipes the string back, and the parent accepts it only after exit status 0.
constexpr uid_t kNobody = 65534;

}  // namespace

std::optional<std::string> runUnprivileged(const std::function<std::string()>& body) {
    if (::geteuid() != 0) {
        return body();
    }
    int ends[2];
    if (::pipe(ends) != 0) {
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(ends[0]);
        // The group must change first, because after setuid the process may no longer change it.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 || ::geteuid() == 0) {
            ::_exit(2);
        }
        const std::string answer = body();
        std::size_t sent = 0;
        while (sent < answer.size()) {
            // write may take only part of the answer, so sent marks where to resume.
            const ssize_t moved = ::write(ends[1], answer.data() + sent, answer.size() - sent);
            if (moved <= 0) {
                ::_exit(3);
            }
            sent += static_cast<std::size_t>(moved);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string answer;
    char chunk[4096];
    ssize_t got;
    // Reading to end of file comes before waitpid, as a child blocked on a full pipe would never
    // exit.
    while ((got = ::read(ends[0], chunk, sizeof chunk)) > 0) {
        answer.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return answer;
}

}  // namespace dovrin::test
