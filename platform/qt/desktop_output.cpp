#include "platform/qt/desktop_output.h"

#include "platform/qt/ansi_text.h"
#include "platform/qt/message_box.h"
#include "platform/qt/url_opener.h"

#include <QApplication>
#include <QStyle>
#include <algorithm>

namespace {

// The window a box belongs to: the active one, or else the program's one main window, which
// is not shown yet while its first rebuild reports an error.
QWidget* owningWindow() {
    if (QWidget* active = QApplication::activeWindow())
        return active;
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto main = std::find_if(windows.begin(), windows.end(), [](const QWidget* widget) {
        return widget->windowType() == Qt::Window;
    });
    return main == windows.end() ? nullptr : *main;
}

void showBox(const QIcon& icon, const std::string& text) {
    MessageBox box{icon, fromAnsi(text), owningWindow()};
    box.exec();
}

} // namespace

void DesktopOutput::showError(const std::string& text) {
    showBox(QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical), text);
}

void DesktopOutput::showMessage(const std::string& text) {
    showBox(QIcon{}, text);
}

void DesktopOutput::openUrl(const std::string& url) {
    openInBrowser(url);
}
