/*
 * Installs one style, palette and font for the whole application and hands out the two fonts its
 * controls use.
 */
#include "app/classic_look.h"

#include "app/classic_style.h"

#include <QApplication>
#include <QFont>
#include <QPalette>

namespace {

QFont liberationSans(int pixelSize) {
    QFont font{QStringLiteral("Liberation Sans")};
    // A pixel size, not a point size, so the height does not follow the screen's logical DPI.
    font.setPixelSize(pixelSize);
    // When the named font is missing, the hint lets the system pick another sans-serif one.
    font.setStyleHint(QFont::SansSerif);
    // Set, not inherited: a regular control inside a bold group box stays regular.
    font.setBold(false);
    return font;
}

QPalette classicPalette() {
    const QColor buttonFace{0xD4, 0xD0, 0xC8};
    // The constructor derives every role from the button face; each role the window uses is then
    // set explicitly.
    QPalette palette{buttonFace};
    palette.setColor(QPalette::Window, buttonFace);
    palette.setColor(QPalette::Button, buttonFace);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, buttonFace);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Light, Qt::white);
    palette.setColor(QPalette::Midlight, buttonFace);
    palette.setColor(QPalette::Mid, QColor{0x80, 0x80, 0x80});
    palette.setColor(QPalette::Dark, QColor{0x80, 0x80, 0x80});
    palette.setColor(QPalette::Shadow, QColor{0x40, 0x40, 0x40});
    palette.setColor(QPalette::Highlight, QColor{0x0A, 0x24, 0x6A});
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor{0xFF, 0xFF, 0xE1});
    palette.setColor(QPalette::ToolTipText, Qt::black);
    return palette;
}

} // namespace

void applyClassicLook() {
    // QApplication takes ownership of the style object.
    QApplication::setStyle(new ClassicStyle);
    QApplication::setPalette(classicPalette());
    QApplication::setFont(windowFont());
}

QFont windowFont() {
    return liberationSans(11);
}

QFont groupBoxFont() {
    QFont font = windowFont();
    font.setBold(true);
    return font;
}
