#include "platform/qt/termination_signals.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int WatchedSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's write end, for the handler; lock-free, so safe to read in a signal handler.
std::atomic<int> signalPipe{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void onTerminationSignal(int signalNumber) {
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a signal to act on.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe.load(), &number, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignalWatch::TerminationSignalWatch(std::function<void(int)> onSignal)
    : m_onSignal{std::move(onSignal)} {
    // Without its pipe the watch is simply absent: the signals keep their usual effect.
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    signalPipe = m_pipe[1];
    m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
        for (const int number : readPipe())
            m_onSignal(number);
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(WatchedSignals); ++i)
        ::sigaction(WatchedSignals[i], &action, &m_previous[i]);
}

TerminationSignalWatch::~TerminationSignalWatch() {
    if (m_pipe[0] < 0)
        return;
    for (std::size_t i = 0; i < std::size(WatchedSignals); ++i)
        ::sigaction(WatchedSignals[i], &m_previous[i], nullptr);
    m_notifier.reset();
    signalPipe = -1;
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

int TerminationSignalWatch::received() {
    readPipe();
    return m_received;
}

std::vector<int> TerminationSignalWatch::readPipe() {
    std::vector<int> numbers;
    unsigned char number;
    while (m_pipe[0] >= 0 && ::read(m_pipe[0], &number, 1) == 1)
        numbers.push_back(number);
    if (m_received == 0 && !numbers.empty())
        m_received = numbers.front();
    return numbers;
}

void TerminationSignalWatch::endWith(int signalNumber) {
    std::fflush(nullptr);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
    // A signal that the process blocks or ignores still ends it.
    std::_Exit(128 + signalNumber);
}
