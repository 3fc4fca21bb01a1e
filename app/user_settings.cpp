#include "app/user_settings.h"

#include "history/odds_history.h"

#include <QSettings>
#include <algorithm>

namespace {

QSettings settings() {
    return QSettings{QStringLiteral("brenlow"), QStringLiteral("brenlow")};
}

} // namespace

bool user_settings::showsOddsMovement() {
    return settings().value(QStringLiteral("history/showMovement"), true).toBool();
}

void user_settings::setShowsOddsMovement(bool shown) {
    QSettings kept = settings();
    kept.setValue(QStringLiteral("history/showMovement"), shown);
}

int user_settings::historyKeepDays() {
    bool isNumber = false;
    const int days =
        settings().value(QStringLiteral("history/keepDays")).toString().toInt(&isNumber);
    // A value that is no number of days keeps the default rather than the history's end.
    return isNumber ? std::max(days, 1) : OddsHistory::DefaultKeepDays;
}
