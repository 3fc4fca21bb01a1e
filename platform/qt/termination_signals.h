#pragma once

#include <csignal>
#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

// For as long as it lives, SIGTERM, SIGINT and SIGHUP no longer end the process at once: the
// handler only writes the signal's number to a pipe, and `onSignal` gets it on the event loop.
// Afterwards they end the process again as they did before. One lives at a time.
class TerminationSignalWatch {
public:
    explicit TerminationSignalWatch(std::function<void(int)> onSignal);
    ~TerminationSignalWatch();
    TerminationSignalWatch(const TerminationSignalWatch&) = delete;
    TerminationSignalWatch& operator=(const TerminationSignalWatch&) = delete;

    // The first signal that arrived so far, or 0; also one the event loop has not seen yet.
    int received();

    // Ends the process as `signalNumber` would have, with the output written out first.
    [[noreturn]] static void endWith(int signalNumber);

private:
    // The signals that arrived since the last read.
    std::vector<int> readPipe();

    std::function<void(int)> m_onSignal;
    int m_pipe[2]{-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous[3]{};
    int m_received{};
};
