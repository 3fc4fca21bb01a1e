#include "app/window_update_host.h"

#include "platform/errors.h"
#include "platform/user_output.h"

#include <QApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace {

bool isHeldInput(const QEvent& event) {
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

} // namespace

WindowUpdateHost::WindowUpdateHost(QWidget& window, QWidget& panel, UserOutput& output)
    : m_window{window}, m_panel{panel}, m_output{output} {}

WindowUpdateHost::~WindowUpdateHost() {
    if (!m_holdingInput)
        return;
    qApp->removeEventFilter(this);
    for (auto& [receiver, event] : m_heldInput) {
        if (receiver)
            QCoreApplication::postEvent(receiver, event.release());
    }
}

void WindowUpdateHost::showPanel() {
    m_panel.show();
}

void WindowUpdateHost::hidePanel() {
    m_panel.hide();
}

void WindowUpdateHost::processPendingEvents() {
    QEventLoop loop;
    while (loop.processEvents(QEventLoop::AllEvents)) {
    }
}

void WindowUpdateHost::runLongWork(const std::function<void()>& work) {
    // The worker tells its end through a descriptor and never calls Qt: Qt gives every thread
    // that calls it data of its own, which can outlive a short-lived thread.
    const int done = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (done < 0)
        file_error::throwFromErrno(errno);
    if (!std::exchange(m_holdingInput, true))
        qApp->installEventFilter(this);
    std::exception_ptr error;
    {
        QEventLoop loop;
        QSocketNotifier notifier{done, QSocketNotifier::Read};
        QObject::connect(&notifier, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        std::thread worker{[&] {
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
            const std::uint64_t one = 1;
            // The counter starts at zero and this is its one write, so it cannot be refused.
            [[maybe_unused]] const ssize_t written = ::write(done, &one, sizeof one);
        }};
        loop.exec();
        worker.join();
    }
    ::close(done);
    if (error)
        std::rethrow_exception(error);
}

void WindowUpdateHost::showWaitMessage(const std::string& text) {
    m_output.showMessage(text);
}

// Input to a box of the Update's own, or to a window that a box blocks, takes its usual way.
bool WindowUpdateHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window.windowHandle() || !isHeldInput(*event) ||
        QApplication::activeModalWidget() != nullptr)
        return false;
    m_heldInput.emplace_back(watched, event->clone());
    return true;
}
