/*
 * ClassicStyle wraps Fusion and replaces the drawing of tool-button panels and labels, plain
 * frames, header sections and group boxes, passing every other element on to Fusion. A group box's
 * frame and title rectangles come from the same two helpers for painting and for subControlRect,
 * so what Qt lays out and what is painted stay aligned. Lines are filled as rectangles through
 * fillGridLine rather than stroked with a pen.
 */
#include "app/classic_style.h"

#include "app/grid_line.h"

#include <QPainter>
#include <QStyleOption>
#include <qdrawutil.h>

namespace {

// The group-box title starts this many pixels in from the box's left edge.
constexpr int TitleLeft = 8;
constexpr int GlyphSpacing = 4;
constexpr int OptionCircle = 13;

// The frame's top line runs through the middle of the title.
QRect groupBoxFrame(const QStyleOptionGroupBox& box) {
    // With a font 13 pixels high the frame starts 13 / 2 - 1 = 5 pixels below the box's top.
    return box.rect.adjusted(0, box.fontMetrics.height() / 2 - 1, 0, 0);
}

QRect groupBoxTitle(const QStyleOptionGroupBox& box) {
    // TextShowMnemonic measures the caption as it is drawn, with the mnemonic ampersand not shown.
    const QSize size = box.fontMetrics.size(Qt::TextShowMnemonic, box.text);
    return QRect{box.rect.topLeft() + QPoint{TitleLeft, 0}, size};
}

// At rest nothing, under the pointer raised, pressed or down sunken; a button that is down
// and not under the pointer gets the checkered face of a latched button.
void drawFlatButtonPanel(const QStyleOption& option, QPainter* painter) {
    // Down covers both a press in progress and a latched checked state.
    const bool down = option.state & (QStyle::State_Sunken | QStyle::State_On);
    const bool hovered = option.state & QStyle::State_MouseOver;
    // The checkered fill lies 1 pixel inside the edge, where the sunken panel drawn next leaves it
    // visible.
    if (option.state & QStyle::State_On && !(option.state & QStyle::State_Sunken) && !hovered) {
        const QBrush checkered{option.palette.color(QPalette::Light), Qt::Dense4Pattern};
        painter->fillRect(option.rect.adjusted(1, 1, -1, -1), checkered);
    }
    // A disabled button under the pointer stays flat.
    if (down || (hovered && option.state & QStyle::State_Enabled))
        qDrawShadePanel(painter, option.rect, option.palette, down, 1);
}

// Glyph and caption centred together, 4 pixels apart, and moved one pixel down and right
// while the button is down.
void drawFlatButtonLabel(const QStyle& style, const QStyleOptionToolButton& button,
                         QPainter* painter) {
    QRect area = button.rect;
    if (button.state & (QStyle::State_Sunken | QStyle::State_On))
        area.translate(1, 1);
    const bool enabled = button.state & QStyle::State_Enabled;
    const QPixmap glyph =
        button.icon.isNull()
            ? QPixmap{}
            : button.icon.pixmap(button.iconSize, painter->device()->devicePixelRatio(),
                                 enabled ? QIcon::Normal : QIcon::Disabled);
    // The width comes from iconSize, not from the pixmap, which holds more pixels on a
    // high-density device.
    const int glyphWidth = glyph.isNull() ? 0 : button.iconSize.width();
    const int textWidth = button.fontMetrics.horizontalAdvance(button.text);
    const int spacing = glyphWidth && textWidth ? GlyphSpacing : 0;
    // For an 80-pixel button with a 16-pixel glyph and a 30-pixel caption, spacing is 4 and left
    // is (80 - 16 - 4 - 30) / 2 = 15: the glyph fills 15 to 30 and the caption starts at 35.
    // Without a glyph the spacing is 0 and the caption alone is centred.
    const int left = area.left() + (area.width() - glyphWidth - spacing - textWidth) / 2;
    if (!glyph.isNull())
        style.drawItemPixmap(painter, QRect{left, area.top(), glyphWidth, area.height()},
                             Qt::AlignCenter, glyph);
    style.drawItemText(painter,
                       QRect{left + glyphWidth + spacing, area.top(), textWidth, area.height()},
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, button.palette,
                       enabled, button.text, QPalette::ButtonText);
}

// A fixed cell of the title row: flat button face with a raised edge inside the grid lines,
// which run along its right and bottom like those of the other cells.
void drawTitleCell(const QStyle& style, const QStyleOption& cell, QPainter* painter,
                   const QWidget* widget) {
    // The panel stops one pixel short on the right and bottom, leaving that column and row to the
    // grid lines.
    const QRect inside = cell.rect.adjusted(0, 0, -1, -1);
    qDrawShadePanel(painter, inside, cell.palette, false, 1, &cell.palette.brush(QPalette::Button));
    // The grid line colour is the table's own, read from the style hint as an RGBA value.
    const QColor grid =
        QColor::fromRgba(QRgb(style.styleHint(QStyle::SH_Table_GridLineColor, &cell, widget)));
    const QRect& rect = cell.rect;
    fillGridLine(*painter, QRect{rect.right(), rect.top(), 1, rect.height()}, grid);
    fillGridLine(*painter, QRect{rect.left(), rect.bottom(), rect.width(), 1}, grid);
}

// A single-line frame in Fusion's colour, each side a band of whole device pixels: drawn with a
// pen, a side can round away under the children at scales such as 1.25.
void drawFrame(const QStyleOption& frame, QPainter* painter) {
    // The frame colour follows the palette's window colour, darkened and then slightly lightened.
    const QColor color = frame.palette.color(QPalette::Window).darker(140).lighter(108);
    const QRect& rect = frame.rect;
    fillGridLine(*painter, QRect{rect.left(), rect.top(), rect.width(), 1}, color);
    fillGridLine(*painter, QRect{rect.left(), rect.bottom(), rect.width(), 1}, color);
    fillGridLine(*painter, QRect{rect.left(), rect.top(), 1, rect.height()}, color);
    fillGridLine(*painter, QRect{rect.right(), rect.top(), 1, rect.height()}, color);
}

// An etched frame, and the title over it on the group box's own background.
void drawGroupBox(const QStyle& style, const QStyleOptionGroupBox& box, QPainter* painter) {
    // A sunken shade rectangle with one-pixel lines gives the etched look; a box without text gets
    // only the frame.
    qDrawShadeRect(painter, groupBoxFrame(box), box.palette, true, 1, 0);
    if (box.text.isEmpty())
        return;
    const QRect title = groupBoxTitle(box);
    // The window-coloured fill hides the frame's top line behind the title.
    painter->fillRect(title, box.palette.brush(QPalette::Window));
    style.drawItemText(painter, title, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic,
                       box.palette, box.state & QStyle::State_Enabled, box.text,
                       QPalette::WindowText);
}

} // namespace

// The base style is Fusion, created from its style key.
ClassicStyle::ClassicStyle() : QProxyStyle{QStringLiteral("Fusion")} {}

void ClassicStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const {
    if (element == PE_PanelButtonTool)
        drawFlatButtonPanel(*option, painter);
    else if (element == PE_Frame)
        drawFrame(*option, painter);
    else
        QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ClassicStyle::drawControl(ControlElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
    const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
    // The label is drawn here only with a tool-button option; any other option falls through to
    // Fusion.
    if (element == CE_ToolButtonLabel && button)
        drawFlatButtonLabel(*this, *button, painter);
    else if (element == CE_HeaderSection)
        drawTitleCell(*this, *option, painter, widget);
    else
        QProxyStyle::drawControl(element, option, painter, widget);
}

void ClassicStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                      QPainter* painter, const QWidget* widget) const {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control == CC_GroupBox && box)
        drawGroupBox(*this, *box, painter);
    else
        QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect ClassicStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                   SubControl subControl, const QWidget* widget) const {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control == CC_GroupBox && box) {
        switch (subControl) {
        case SC_GroupBoxFrame:
            return groupBoxFrame(*box);
        case SC_GroupBoxLabel:
            return groupBoxTitle(*box);
        case SC_GroupBoxContents:
            // The contents lie 2 pixels inside the frame on every side.
            return groupBoxFrame(*box).adjusted(2, 2, -2, -2);
        default:
            break;
        }
    }
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

QRect ClassicStyle::subElementRect(SubElement element, const QStyleOption* option,
                                   const QWidget* widget) const {
    if (element == SE_RadioButtonClickRect)
        return option->rect;
    return QProxyStyle::subElementRect(element, option, widget);
}

int ClassicStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                              const QWidget* widget) const {
    if (metric == PM_ExclusiveIndicatorWidth || metric == PM_ExclusiveIndicatorHeight)
        return OptionCircle;
    return QProxyStyle::pixelMetric(metric, option, widget);
}
