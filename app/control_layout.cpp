#include "app/control_layout.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <stdexcept>
#include <string>

namespace {

struct ControlPlace {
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
constexpr ControlPlace ControlPlaces[] = {
    // name           parent       left  top  width height caption        glyph
    {"SpeedButton6",  "Form1",      578,  82, 121,  33, "START",          nullptr},
    {"Label2",        "Form1",        0, 266, 782,  13, Footer,           nullptr},
    {"StringGrid1",   "Form1",      138,   2, 505, 263, "",               nullptr},
    {"GroupBox1",     "Form1",        3,   8, 129, 169, "Select Sports",  nullptr},
    {"GroupBox2",     "Form1",      651,  96, 129,  57, "Bets Type",      nullptr},
    {"GroupBox3",     "Form1",      651,   8, 129,  81, "Bet Now",        nullptr},
    {"GroupBox4",     "Form1",        3, 184, 129,  81, "Last Updated",   nullptr},
    {"Panel1",        "Form1",      280, 104, 201,  41, "Updating....",   nullptr},
    {"GroupBox5",     "Form1",      651, 160, 129, 105, "Account",        nullptr},
    {"SpeedButton10", "GroupBox1",    7,  18, 113,  22, "Football",       ":/glyphs/football.png"},
    {"SpeedButton1",  "GroupBox1",    7,  42, 113,  22, "Soccer",         ":/glyphs/soccer.png"},
    {"SpeedButton2",  "GroupBox1",    7,  66, 113,  22, "Basketball",     ":/glyphs/basketball.png"},
    {"SpeedButton3",  "GroupBox1",    7,  90, 113,  22, "Baseball",       ":/glyphs/baseball.png"},
    {"SpeedButton7",  "GroupBox1",    7, 114, 113,  22, "Tennis",         ":/glyphs/tennis.png"},
    {"SpeedButton9",  "GroupBox1",    7, 138, 113,  22, "Golf",           ":/glyphs/golf.png"},
    {"RadioButton1",  "GroupBox2",   10,  16, 113,  17, "American",       nullptr},
    {"RadioButton2",  "GroupBox2",   10,  32, 113,  17, "Decimals",       nullptr},
    {"SpeedButton4",  "GroupBox3",    7,  13, 113,  40, "BET NOW",        ":/glyphs/betnow.png"},
    {"SpeedButton5",  "GroupBox3",    7,  56, 113,  21, "More Bets",      ":/glyphs/morebets.png"},
    {"Label1",        "GroupBox4",    8,  16, 113,  33, "",               nullptr},
    {"SpeedButton8",  "GroupBox4",    7,  51, 113,  22, "Update",         ":/glyphs/update.png"},
    {"SpeedButton11", "GroupBox5",    8,  16, 113,  41, "SIGN-UP",        ":/glyphs/signup.png"},
    {"SpeedButton12", "GroupBox5",    8,  60, 113,  22, "Logon",          ":/glyphs/logon.png"},
    {"Label3",        "GroupBox5",    5,  84, 121,  16, "sign-up to get $20 bonus", nullptr},
};
// clang-format on

QWidget* findControl(QWidget& form, const char* name, const char* parentName) {
    QWidget* parent = form.objectName() == QLatin1String(parentName)
                          ? &form
                          : form.findChild<QWidget*>(QString::fromLatin1(parentName));
    QWidget* control =
        parent ? parent->findChild<QWidget*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly)
               : nullptr;
    if (!control)
        throw std::logic_error(std::string("no control ") + name + " in " + parentName);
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

void setGlyph(QWidget& control, const char* glyph) {
    auto* button = qobject_cast<QAbstractButton*>(&control);
    if (!glyph || !button)
        return;
    const QPixmap picture{QString::fromLatin1(glyph)};
    button->setIcon(QIcon{picture});
    button->setIconSize(picture.size());
}

} // namespace

void layOutControls(QWidget& form) {
    for (const ControlPlace& place : ControlPlaces) {
        QWidget* control = findControl(form, place.name, place.parent);
        control->setGeometry(place.left, place.top, place.width, place.height);
        setCaption(*control, QString::fromUtf8(place.caption));
        setGlyph(*control, place.glyph);
    }
}
