#pragma once

#include <QIcon>
#include <QList>
#include <QSize>
#include <QString>

// One size of a picture: the hand-tuned bitmap `png` at its own size, and `svg` drawn at 1.25,
// 1.5 and 2 times that size for screens that scale the window.
struct CrispSize {
    QString png;
    QString svg;
};

// A picture sharp at any scale, from its sizes; a later size's bitmap takes the place of an
// earlier one's drawing of the same size. It picks and scales its pictures as a QIcon holding
// them all would, but reads a bitmap or draws an SVG only once a pixmap that needs it is asked
// for: a start at scale 1 draws none.
QIcon crispIcon(const QList<CrispSize>& sizes);

// The size of the bitmap `png`, from its header alone.
QSize bitmapSize(const QString& png);
