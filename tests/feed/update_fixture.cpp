#include "update_fixture.h"

#include "feed/download_module.h"

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace update_test {
namespace {

// What a forked child wrote to `results` before it ended well. A child still busy after a minute
// is stuck (no Update here takes seconds): it is killed, so that the test fails instead of hanging.
std::string resultOf(pid_t child, int results) {
    std::string result;
    bool stuck = false;
    char buffer[256];
    for (ssize_t n = 1; n != 0;) {
        pollfd readable{results, POLLIN, 0};
        const int ready = ::poll(&readable, 1, 60'000);
        if (ready == 0) {
            stuck = true;
            break;
        }
        if (ready < 0 || (n = ::read(results, buffer, sizeof buffer)) < 0) {
            if (errno != EINTR)
                break;
            continue;
        }
        result.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(results);
    if (child < 0)
        return "(no child)";
    if (stuck)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (stuck)
        return "(child stuck)";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? result : "(child failed)";
}

} // namespace

std::string inChild(const std::function<std::string()>& action, bool asNobody) {
    int channel[2];
    if (::pipe(channel) != 0)
        return "(no pipe)";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // Nobody cannot reach a build folder in root's home, where the download module lies, as an
        // ordinary user reaches an installed one: the child loads it while still root, and the
        // Update's own loading by name then finds it loaded.
        if (asNobody)
            ::dlopen(DownloadModuleName, RTLD_NOW | RTLD_LOCAL);
        const bool dropped =
            !asNobody || ::geteuid() != 0 ||
            (::setresgid(Nobody, Nobody, Nobody) == 0 && ::setresuid(Nobody, Nobody, Nobody) == 0);
        std::string result = "(could not become nobody)";
        // Whatever the action throws ends here: the child must never run on into the other tests.
        try {
            if (dropped)
                result = action();
        } catch (const std::exception& error) {
            result = std::string{"(exception: "} + error.what() + ')';
        }
        const bool written = ::write(channel[1], result.data(), result.size()) ==
                             static_cast<ssize_t>(result.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    return resultOf(child, channel[0]);
}

test_support::HttpHandler answerInChunks(std::string body) {
    return [body = std::move(body)](const HttpRequest&, HttpConnection& connection) {
        const std::string answer = test_support::httpResponse(200, body);
        for (std::size_t at = 0; at < answer.size(); at += 16 * 1024) {
            connection.send(answer.substr(at, 16 * 1024));
            connection.pause(1ms);
        }
    };
}

std::array<std::string, 2> inTwoChildren(const std::function<std::string()> (&actions)[2]) {
    int go[2];
    if (::pipe(go) != 0)
        return {"(no pipe)", "(no pipe)"};
    int results[2][2];
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
        if (::pipe(results[i]) != 0)
            return {"(no pipe)", "(no pipe)"};
        children[i] = ::fork();
        if (children[i] == 0) {
            ::close(go[1]);
            ::close(results[i][0]);
            char start;
            // The parent closes its end once both children exist.
            const bool started = ::read(go[0], &start, 1) == 0;
            const std::string result = started ? actions[i]() : "(not started)";
            const bool written = ::write(results[i][1], result.data(), result.size()) ==
                                 static_cast<ssize_t>(result.size());
            ::_exit(written ? 0 : 1);
        }
        ::close(results[i][1]);
    }
    ::close(go[0]);
    ::close(go[1]);
    return {resultOf(children[0], results[0][0]), resultOf(children[1], results[1][0])};
}

} // namespace update_test
