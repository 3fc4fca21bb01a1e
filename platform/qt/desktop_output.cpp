#include "platform/qt/desktop_output.h"

#include "platform/qt/ansi_text.h"
#include "platform/qt/message_box.h"
#include "platform/qt/url_opener.h"

#include <QApplication>
#include <QStyle>

namespace {

void showBox(const QIcon& icon, const std::string& text) {
    MessageBox box{icon, fromAnsi(text)};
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
