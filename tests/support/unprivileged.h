// Running part of a test as an unprivileged user, for faults that permissions cause: the
// superuser deletes and writes whatever the modes say.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace dovrin::test {

// Runs `body` as the user "nobody" in a child process when the test runs as the superuser,
// else in this process, and returns what it returned. Empty when the child could not become
// that user or ended without an answer; callers skip then.
std::optional<std::string> runUnprivileged(const std::function<std::string()>& body);

}  // namespace dovrin::test
