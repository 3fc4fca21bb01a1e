#pragma once

#include "feed/update.h"

#include <functional>

class QWidget;
class UserOutput;

// What an Update asks of the window: the "Updating...." panel, the event pump, the wait
// message and the click on START.
class UpdateAdapter : public UpdateWindow {
public:
    UpdateAdapter(QWidget& panel, UserOutput& output, const bool& closed,
                  std::function<void()> clickStart);

    void showPanel() override;
    bool processPendingEvents() override;
    void hidePanel() override;
    void showWaitMessage(const std::string& text) override;
    void clickStart() override;

private:
    QWidget& m_panel;
    UserOutput& m_output;
    const bool& m_closed;
    std::function<void()> m_clickStart;
};
