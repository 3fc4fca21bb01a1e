#include "app/control_layout.h"

#include "app/crisp_icon.h"

#include "odds/sports.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <stdexcept>
#include <string_view>

namespace {

struct FixedPlace {
    const char* name;
    const char* parent;
    int left, top, width, height;
    const char* caption;
    const char* glyph;
};

constexpr const char* Footer =
    "www.brenlow.example  \u2013  Copyright \u00a9 2026 Brenlow. All rights reserved.  \u2013  "
    "support@brenlow.example";

// Left and top are relative to the parent's client area; every value is in pixels.
// clang-format off
constexpr FixedPlace FixedPlaces[] = {
    // name              parent            left  top  width height caption          glyph
    {"footerLink",       "mainWindow",        0, 266, 782,  13, Footer,           nullptr},
    {"oddsTable",        "mainWindow",      138,   2, 505, 263, "",               nullptr},
    {"sportsBox",        "mainWindow",        3,   8, 129, 169, "Select Sports",  nullptr},
    {"oddsFormatBox",    "mainWindow",      651,  96, 129,  57, "Bets Type",      nullptr},
    {"betNowBox",        "mainWindow",      651,   8, 129,  81, "Bet Now",        nullptr},
    {"lastUpdatedBox",   "mainWindow",        3, 184, 129,  81, "Last Updated",   nullptr},
    {"updatingPanel",    "mainWindow",      280, 104, 201,  41, "Updating....",   nullptr},
    {"accountBox",       "mainWindow",      651, 160, 129, 105, "Account",        nullptr},
    {"americanOption",   "oddsFormatBox",    10,  16, 113,  17, "American",       nullptr},
    {"decimalOption",    "oddsFormatBox",    10,  32, 113,  17, "Decimals",       nullptr},
    {"betNowButton",     "betNowBox",         7,  13, 113,  40, "BET NOW",        "betnow"},
    {"moreBetsButton",   "betNowBox",         7,  56, 113,  21, "More Bets",      "morebets"},
    {"lastUpdatedLabel", "lastUpdatedBox",    8,  16, 113,  33, "",               nullptr},
    {"updateButton",     "lastUpdatedBox",    7,  51, 113,  22, "Update",         "update"},
    {"signUpButton",     "accountBox",        8,  16, 113,  41, "SIGN-UP",        "signup"},
    {"logonButton",      "accountBox",        8,  60, 113,  22, "Logon",          "logon"},
    {"bonusNote",        "accountBox",        5,  84, 121,  16, "sign-up to get $20 bonus", nullptr},
};
// clang-format on

// The sport buttons stack in the sports box in the order of sports(), one row each.
constexpr QRect FirstSportButton{7, 18, 113, 22};
constexpr int SportButtonPitch = 24;

QString glyphResource(std::string_view glyph) {
    return QStringLiteral(":/glyphs/%1.png").arg(QLatin1String{glyph});
}

QWidget* findControl(QWidget& window, const QString& name, const QString& parentName) {
    QWidget* parent =
        window.objectName() == parentName ? &window : window.findChild<QWidget*>(parentName);
    QWidget* control =
        parent ? parent->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly) : nullptr;
    if (!control)
        throw std::logic_error("no control " + name.toStdString() + " in " +
                               parentName.toStdString());
    return control;
}

void setCaption(QWidget& control, const QString& caption) {
    if (auto* button = qobject_cast<QAbstractButton*>(&control))
        button->setText(caption);
    else if (auto* box = qobject_cast<QGroupBox*>(&control))
        box->setTitle(caption);
    else if (auto* label = qobject_cast<QLabel*>(&control))
        label->setText(caption);
}

void setGlyph(QWidget& control, const QString& glyph) {
    auto* button = qobject_cast<QAbstractButton*>(&control);
    if (glyph.isEmpty() || !button)
        return;
    QString source = glyph;
    source.replace(QStringLiteral(".png"), QStringLiteral(".svg"));
    button->setIcon(crispIcon(glyph, source));
    button->setIconSize(QPixmap{glyph}.size());
}

} // namespace

QString sportButtonName(const Sport& sport) {
    return QLatin1String{sport.word} + QStringLiteral("Button");
}

std::vector<ControlPlace> controlPlaces() {
    std::vector<ControlPlace> places;
    for (const FixedPlace& place : FixedPlaces)
        places.push_back({QLatin1String{place.name}, QLatin1String{place.parent},
                          QRect{place.left, place.top, place.width, place.height},
                          QString::fromUtf8(place.caption),
                          place.glyph ? glyphResource(place.glyph) : QString{}});
    QRect geometry = FirstSportButton;
    for (const Sport& sport : sports()) {
        places.push_back({sportButtonName(sport), QStringLiteral("sportsBox"), geometry,
                          QString::fromUtf8(sport.caption.data(), qsizetype(sport.caption.size())),
                          glyphResource(sport.word)});
        geometry.translate(0, SportButtonPitch);
    }
    return places;
}

void layOutControls(QWidget& window) {
    for (const ControlPlace& place : controlPlaces()) {
        QWidget* control = findControl(window, place.name, place.parent);
        control->setGeometry(place.geometry);
        setCaption(*control, place.caption);
        setGlyph(*control, place.glyph);
    }
}
