#include "app/update_adapter.h"

#include "platform/user_output.h"

#include <QEventLoop>
#include <QWidget>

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

void UpdateAdapter::hidePanel() {
    m_panel.hide();
}

void UpdateAdapter::showWaitMessage(const std::string& text) {
    m_output.showMessage(text);
}
