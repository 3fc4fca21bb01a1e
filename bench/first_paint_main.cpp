// brenlow-bench-first-paint PROGRAM [ARG...]: starts PROGRAM on the X display in $DISPLAY, prints
// the milliseconds from its start to the first map of a new top-level window of the display, and
// kills it. Under xcb a window maps before its first paint, so beside the empty program this
// times the start-up up to the window's showing. Run Xvfb with -noreset: a server that resets
// once its last client is gone drops the connections made meanwhile.
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A program that has not shown a window by then never will.
constexpr std::chrono::seconds GiveUpAfter{30};

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// Asks for the creation and mapping of every top-level window; false when the server refused.
bool watchTopLevels(xcb_connection_t* connection) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    const xcb_void_cookie_t cookie =
        xcb_change_window_attributes_checked(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    // Waits for the answer, so that no event of the program can come before the watch.
    const std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error{
        xcb_request_check(connection, cookie), &std::free};
    return !error;
}

// Waits for the first map of a top-level window created after the watch began, other than a
// pop-up's; false when the program ended first, the connection broke or the time ran out.
bool waitForMap(xcb_connection_t* connection, pid_t program, Clock::time_point deadline) {
    std::set<xcb_window_t> created;
    pollfd connectionFd{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (Clock::now() < deadline) {
        while (const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event{
            xcb_poll_for_event(connection), &std::free}) {
            const auto type = event->response_type & ~0x80;
            if (type == XCB_CREATE_NOTIFY) {
                const auto* create = reinterpret_cast<xcb_create_notify_event_t*>(event.get());
                created.insert(create->window);
            } else if (type == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event.get());
                if (!map->override_redirect && created.count(map->window))
                    return true;
            }
        }
        if (xcb_connection_has_error(connection))
            return false;
        int status = 0;
        if (::waitpid(program, &status, WNOHANG) != 0)
            return false;
        ::poll(&connectionFd, 1, 10);
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: brenlow-bench-first-paint PROGRAM [ARG...]\n");
        return 2;
    }
    const Connection connection{xcb_connect(nullptr, nullptr)};
    if (xcb_connection_has_error(connection.get()) || !watchTopLevels(connection.get())) {
        std::fprintf(stderr, "brenlow-bench-first-paint: cannot watch the display in $DISPLAY\n");
        return 1;
    }

    const Clock::time_point start = Clock::now();
    pid_t program = 0;
    if (const int error = ::posix_spawnp(&program, argv[1], nullptr, nullptr, argv + 1, environ)) {
        std::fprintf(stderr, "brenlow-bench-first-paint: cannot start %s (errno %d)\n", argv[1],
                     error);
        return 1;
    }
    const bool mapped = waitForMap(connection.get(), program, start + GiveUpAfter);
    const Clock::time_point end = Clock::now();
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    if (!mapped) {
        std::fprintf(stderr, "brenlow-bench-first-paint: %s showed no window\n", argv[1]);
        return 1;
    }
    std::printf("%.1f\n", std::chrono::duration<double, std::milli>(end - start).count());
    return 0;
}
