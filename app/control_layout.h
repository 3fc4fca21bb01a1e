#pragma once

#include <QRect>
#include <QString>
#include <vector>

class QWidget;
struct Sport;

// Where a control of the main window goes and what it shows.
struct ControlPlace {
    QString name;   // the control's object name
    QString parent; // its parent's object name
    QRect geometry; // in the parent's client area, in pixels
    QString caption;
    QString glyph; // the resource of the button's picture; empty for none
};

// The object name of a sport's button: its command-line word and "Button", as "soccerButton".
QString sportButtonName(const Sport& sport);

// Every control's place, the sport buttons included, in no particular order.
std::vector<ControlPlace> controlPlaces();

// Gives every control of the main window its place, caption and glyph. Each control is found
// by its object name among the children of the named parent.
void layOutControls(QWidget& window);
