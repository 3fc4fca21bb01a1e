#pragma once

#include "app/window_controls.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <span>
#include <string_view>
#include <vector>

class StringGrid;
struct Sport;

// What a row of the control table makes.
enum class ControlKind {
    GroupBox,
    FlatButton,
    SportButton, // a flat button that stays down while its sport is selected
    Option,
    Label,
    Link, // a label that reports clicks
    StampLabel,
    OddsGrid,
};

// Keeps a control just made in its member of WindowControls, as the type that member has.
using KeepControl = void (*)(WindowControls& controls, QWidget* control);

// A control of the main window: what it is, where it goes, what it shows and which word of
// brenlow-cli works it.
struct ControlPlace {
    QString name;   // the control's object name
    QString parent; // its parent's object name
    ControlKind kind;
    QRect geometry; // in the parent's client area, in pixels
    QString caption;
    QString glyph;           // the resource of the button's picture; empty for none
    std::string_view action; // brenlow-cli's word for a click on it; empty for none
    KeepControl keep{};      // where the window keeps it; null for one it does not wire
};

// The object name of a sport's button: its command-line word and "Button", as "soccerButton".
QString sportButtonName(const Sport& sport);

// Every control in the order it is created: the window's own controls, then those inside the
// boxes, a sport button for each of `shownSports` first. The boxes in the left column and the
// rows below them follow the number of sports.
std::vector<ControlPlace> controlPlaces(std::span<const Sport> shownSports);
// The same for sports(), the window's own sports.
std::vector<ControlPlace> controlPlaces();

// The window's client area: as far as its controls reach.
QSize windowSize();

// Creates every control of the table inside `window` with its name, place, caption and glyph,
// and returns those the window wires; the odds grid shows `grid`.
WindowControls createControls(QWidget& window, const StringGrid& grid);

// Whether `word` is a brenlow-cli action, one that works a control of the table.
bool isActionWord(std::string_view word);

// Every brenlow-cli action: those of the controls inside the boxes, the sports' first, and
// then those of the window's own controls, each in the order of the table.
std::vector<std::string_view> actionWords();
