#include "app/control_layout.h"

#include "app/classic_look.h"
#include "app/click_label.h"
#include "app/crisp_icon.h"
#include "app/flat_button.h"
#include "app/stamp_label.h"
#include "app/table/odds_grid.h"
#include "build_config.h"
#include "odds/sports.h"

#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
#include <stdexcept>
#include <type_traits>

namespace {

// How a row's top and height follow the number of sports: each sport's button row adds
// SportButtonPitch to the one the row names.
enum class Follows { Nothing, Top, Height };

struct ControlRow {
    const char* name;
    const char* parent;
    ControlKind kind;
    int left, top, width, height;
    Follows follows;
    const char* caption;
    const char* action; // also names the glyph of a flat button
    KeepControl keep;
};

// Keeps a control in `Member`; a row whose kind makes a control of another type is a fault of
// the table, found by the first window made.
template <auto Member> void keep(WindowControls& controls, QWidget* control) {
    using Control = std::remove_pointer_t<std::remove_reference_t<decltype(controls.*Member)>>;
    auto* typed = dynamic_cast<Control*>(control);
    if (!typed)
        throw std::logic_error("a control of another type than its row's member");
    controls.*Member = typed;
}

using Controls = WindowControls;

constexpr const char* Window = "mainWindow";

// The maker's site and support address, from the maker's host the program is built for.
constexpr const char* Footer = build_config::Footer;

using enum ControlKind;
using enum Follows;

// The window's own controls. Tops and heights are those of a window without sports: the
// sports box grows with its buttons, the Last Updated box stays below it, and the table, the
// Account box and the footer keep to the bottom. Creation order decides what lies above what:
// the updating panel covers the grid.
// clang-format off
constexpr ControlRow WindowRows[] = {
    // name              parent   kind       left  top width height follows caption        action      keep
    {"footerLink",       Window, Link,          0, 122, 782,  13, Top,     Footer,         "footer",   keep<&Controls::footerLink>},
    {"oddsGrid",         Window, OddsGrid,    138,   2, 505, 119, Height,  "",             "dblclick", keep<&Controls::oddsGrid>},
    {"sportsBox",        Window, GroupBox,      3,   8, 129,  25, Height,  "Select Sports", "",        nullptr},
    {"oddsFormatBox",    Window, GroupBox,    651,  96, 129,  57, Nothing, "Bets Type",     "",        nullptr},
    {"betNowBox",        Window, GroupBox,    651,   8, 129,  81, Nothing, "Bet Now",       "",        nullptr},
    {"lastUpdatedBox",   Window, GroupBox,      3,  40, 129,  81, Top,     "Last Updated",  "",        nullptr},
    {"updatingPanel",    Window, Label,       280, 104, 201,  41, Nothing, "Updating....",  "",        keep<&Controls::updatingPanel>},
    {"accountBox",       Window, GroupBox,    651,  16, 129, 105, Top,     "Account",       "",        nullptr},
};

// The controls inside the boxes, after the sport buttons.
constexpr ControlRow BoxedRows[] = {
    // name              parent            kind         left top width height    caption     action      keep
    {"americanOption",   "oddsFormatBox",  Option,        10, 16, 113, 17, Nothing, "American", "american",  keep<&Controls::americanOption>},
    {"decimalOption",    "oddsFormatBox",  Option,        10, 32, 113, 17, Nothing, "Decimals", "decimals",  keep<&Controls::decimalOption>},
    {"lastUpdatedLabel", "lastUpdatedBox", StampLabel,     8, 16, 113, 33, Nothing, "",         "",          keep<&Controls::lastUpdatedLabel>},
    {"updateButton",     "lastUpdatedBox", FlatButton,     7, 51, 113, 22, Nothing, "Update",   "update",    keep<&Controls::updateButton>},
    {"betNowButton",     "betNowBox",      FlatButton,     7, 13, 113, 40, Nothing, "BET NOW",  "betnow",    keep<&Controls::betNowButton>},
    {"moreBetsButton",   "betNowBox",      FlatButton,     7, 56, 113, 21, Nothing, "More Bets", "morebets", keep<&Controls::moreBetsButton>},
    {"signUpButton",     "accountBox",     FlatButton,     8, 16, 113, 41, Nothing, "SIGN-UP",  "signup",    keep<&Controls::signUpButton>},
    {"logonButton",      "accountBox",     FlatButton,     8, 60, 113, 22, Nothing, "Logon",    "logon",     keep<&Controls::logonButton>},
    {"bonusNote",        "accountBox",     Label,          5, 84, 121, 16, Nothing, "sign-up to get $20 bonus", "", keep<&Controls::bonusNote>},
};
// clang-format on

// The sport buttons stack in the sports box in the order of sports(), one row each.
constexpr QRect FirstSportButton{7, 18, 113, 22};
constexpr int SportButtonPitch = 24;

// A button's picture, named by its action word: glyphs/WORD.png, drawn from glyphs/WORD.svg.
QString glyphResource(std::string_view word) {
    return QStringLiteral(":/glyphs/%1.png").arg(QLatin1String{word});
}

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

ControlPlace placeOf(const ControlRow& row, int sportCount) {
    QRect geometry{row.left, row.top, row.width, row.height};
    if (row.follows == Top)
        geometry.translate(0, sportCount * SportButtonPitch);
    else if (row.follows == Height)
        geometry.setHeight(row.height + sportCount * SportButtonPitch);
    return {QLatin1String{row.name},
            QLatin1String{row.parent},
            row.kind,
            geometry,
            QString::fromUtf8(row.caption),
            row.kind == FlatButton ? glyphResource(row.action) : QString{},
            row.action,
            row.keep};
}

QWidget* makeControl(ControlKind kind, QWidget* parent, const StringGrid& grid) {
    switch (kind) {
    case GroupBox: {
        auto* box = new QGroupBox{parent};
        box->setFont(groupBoxFont());
        return box;
    }
    case FlatButton:
        return new ::FlatButton{parent};
    case SportButton: {
        auto* button = new ::FlatButton{parent};
        button->setCheckable(true);
        return button;
    }
    case Option:
        return new QRadioButton{parent};
    case Label:
        return new QLabel{parent};
    case Link:
        return new ClickLabel{parent};
    case StampLabel:
        return new ::StampLabel{parent};
    case OddsGrid:
        return new ::OddsGrid{parent, grid};
    }
    throw std::logic_error("unknown kind of control");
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
    button->setIcon(crispIcon({{glyph, source}}));
    button->setIconSize(bitmapSize(glyph));
}

} // namespace

QString sportButtonName(const Sport& sport) {
    return QLatin1String{sport.word} + QStringLiteral("Button");
}

std::vector<ControlPlace> controlPlaces(std::span<const Sport> shownSports) {
    const int sportCount = static_cast<int>(shownSports.size());
    std::vector<ControlPlace> places;
    for (const ControlRow& row : WindowRows)
        places.push_back(placeOf(row, sportCount));
    QRect geometry = FirstSportButton;
    for (const Sport& sport : shownSports) {
        places.push_back({sportButtonName(sport), QStringLiteral("sportsBox"), SportButton,
                          geometry, fromView(sport.caption), glyphResource(sport.word),
                          sport.word});
        geometry.translate(0, SportButtonPitch);
    }
    for (const ControlRow& row : BoxedRows)
        places.push_back(placeOf(row, sportCount));
    return places;
}

std::vector<ControlPlace> controlPlaces() {
    return controlPlaces(sports());
}

QSize windowSize() {
    QRect reach;
    for (const ControlPlace& place : controlPlaces())
        if (place.parent == QLatin1String{Window})
            reach |= place.geometry;
    return {reach.right() + 1, reach.bottom() + 1};
}

WindowControls createControls(QWidget& window, const StringGrid& grid) {
    WindowControls controls;
    // The boxes come before what they hold; the table names each control's parent.
    QHash<QString, QWidget*> made{{window.objectName(), &window}};
    for (const ControlPlace& place : controlPlaces()) {
        QWidget* parent = made.value(place.parent);
        if (!parent)
            throw std::logic_error("a control before its parent " + place.parent.toStdString());
        QWidget* control = makeControl(place.kind, parent, grid);
        made.insert(place.name, control);
        control->setObjectName(place.name);
        control->setGeometry(place.geometry);
        setCaption(*control, place.caption);
        setGlyph(*control, place.glyph);
        if (place.keep)
            place.keep(controls, control);
        if (place.kind == SportButton)
            controls.sportButtons.push_back(static_cast<::FlatButton*>(control));
        if (!place.action.empty())
            controls.actions.emplace_back(place.action, control);
    }
    return controls;
}

bool isActionWord(std::string_view word) {
    for (const ControlPlace& place : controlPlaces())
        if (!word.empty() && place.action == word)
            return true;
    return false;
}

std::vector<std::string_view> actionWords() {
    std::vector<std::string_view> words;
    for (const bool boxed : {true, false})
        for (const ControlPlace& place : controlPlaces())
            if (!place.action.empty() && (place.parent != QLatin1String{Window}) == boxed)
                words.push_back(place.action);
    return words;
}
