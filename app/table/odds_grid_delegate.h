#pragma once

#include <QStyledItemDelegate>

// Draws the odds grid's cells: a price that moved at the latest Update (the model's MoveRole),
// while the marks are on, has a pale tint under its text and an up (longer) or down (shorter)
// mark beside it, apart by colour too. A watched match's date has a star beside it.
class OddsGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool movementShown() const { return m_movementShown; }
    void setMovementShown(bool shown) { m_movementShown = shown; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    void drawMark(QPainter& painter, const QStyleOptionViewItem& option, bool longer) const;
    void drawStar(QPainter& painter, const QStyleOptionViewItem& option) const;

    bool m_movementShown = true;
};
