#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

// A picture sharp at any scale: the hand-tuned bitmap `png` at its own size, and `svg` drawn at
// 1.25, 1.5 and 2 times that size for screens that scale the window.
QIcon crispIcon(const QString& png, const QString& svg);

// Adds to `icon` the pictures for `size` at every scale: the bitmap `png` at 1, `svg` drawn at
// the others.
void addCrispSizes(QIcon& icon, const QString& png, const QString& svg);
