#pragma once

#include "feed/update.h"

class QWidget;
class UserOutput;

// What an Update asks of the window: the "Updating...." panel, the event pump and the wait
// message. `closed` turns true when the window closes. The download runs on a thread of its
// own while the window goes on painting; mouse, keys and the close button wait until it ends.
class UpdateAdapter : public UpdateWindow {
public:
    UpdateAdapter(QWidget& panel, UserOutput& output, const bool& closed);

    void showPanel() override;
    bool processPendingEvents() override;
    void runDownload(const std::function<void()>& download) override;
    void hidePanel() override;
    void showWaitMessage(const std::string& text) override;

private:
    QWidget& m_panel;
    UserOutput& m_output;
    const bool& m_closed;
};
