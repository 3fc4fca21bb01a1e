#pragma once

#include "board/update.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

class QEvent;
class QWidget;
class QWindow;
class UserOutput;

// The window's side of an Update: the "Updating...." panel, the event pump and the wait
// message. The long work runs on a thread of its own while the window goes on painting and
// takes a close; the clicks and keys the window gets from then on are held back and handed to
// it, in order, once the Update has ended, as if it had been busy all along.
class WindowUpdateHost : public QObject, public UpdateHost {
public:
    WindowUpdateHost(QWidget& window, QWidget& panel, UserOutput& output);
    ~WindowUpdateHost() override;

    void showPanel() override;
    void hidePanel() override;
    void processPendingEvents() override;
    void runLongWork(const std::function<void()>& work) override;
    void showWaitMessage(const std::string& text) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    QWidget& m_panel;
    UserOutput& m_output;
    bool m_holdingInput{};
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> m_heldInput;
};
