#include "platform/qt/desktop_output.h"

#include "platform/qt/ansi_text.h"
#include "platform/qt/url_opener.h"

#include <QMessageBox>

namespace {

// Without a parent the box is centred on the screen.
void showBox(QMessageBox::Icon icon, const std::string& text) {
    QMessageBox box{icon, QStringLiteral("Brenlow"), fromAnsi(text), QMessageBox::Ok};
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void DesktopOutput::showError(const std::string& text) {
    showBox(QMessageBox::Critical, text);
}

void DesktopOutput::showMessage(const std::string& text) {
    showBox(QMessageBox::NoIcon, text);
}

void DesktopOutput::openUrl(const std::string& url) {
    openInBrowser(url);
}
