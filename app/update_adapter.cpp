#include "app/update_adapter.h"

#include "platform/user_output.h"

#include <QEventLoop>
#include <QWidget>
#include <exception>
#include <thread>

UpdateAdapter::UpdateAdapter(QWidget& panel, UserOutput& output, const bool& closed)
    : m_panel{panel}, m_output{output}, m_closed{closed} {}

void UpdateAdapter::showPanel() {
    m_panel.show();
}

bool UpdateAdapter::processPendingEvents() {
    QEventLoop loop;
    while (loop.processEvents(QEventLoop::AllEvents)) {
    }
    return !m_closed;
}

// Qt counts the close button among the user input that the loop leaves queued, so no handler of
// the window can run before the download has ended.
void UpdateAdapter::runDownload(const std::function<void()>& download) {
    QEventLoop loop;
    std::exception_ptr error;
    std::thread worker{[&] {
        try {
            download();
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    }};
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (error)
        std::rethrow_exception(error);
}

void UpdateAdapter::hidePanel() {
    m_panel.hide();
}

void UpdateAdapter::showWaitMessage(const std::string& text) {
    m_output.showMessage(text);
}
