#include "platform/qt/desktop_output.h"

#include "platform/qt/message_box.h"
#include "platform/qt/shown_text.h"

#include <QApplication>
#include <QProcess>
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

void showBox(MessageBox::Kind kind, const std::string& text) {
    MessageBox box{kind, fromUtf8OrLatin1(text), owningWindow()};
    box.exec();
}

} // namespace

void DesktopOutput::showError(const std::string& text) {
    showBox(MessageBox::Kind::Error, text);
}

void DesktopOutput::showMessage(const std::string& text) {
    showBox(MessageBox::Kind::Message, text);
}

void DesktopOutput::openUrl(const std::string& url) {
    openInBrowser(url);
}

void openInBrowser(const std::string& url, const QString& opener) {
    // The result is of no use: nothing is reported when no browser starts.
    QProcess::startDetached(
        opener, {QString::fromLocal8Bit(url.data(), static_cast<qsizetype>(url.size()))});
}
