#include "platform/qt/url_opener.h"

#include <QProcess>

void openInBrowser(const std::string& url, const QString& opener) {
    // The result is of no use: nothing is reported when no browser starts.
    QProcess::startDetached(
        opener, {QString::fromLocal8Bit(url.data(), static_cast<qsizetype>(url.size()))});
}
