#pragma once

#include "odds/string_grid.h"

#include <QTableView>

class StringGridModel;

// The odds table: the grid's data in a view with six columns of set widths and rows 15 pixels
// high, each cell followed by its 1-pixel grid line. A fixed row 0 is drawn as the title row, whose
// borders size the columns; selection covers whole rows, a range of them at once, with the left
// button only; nothing is editable. It scrolls by whole rows. Ctrl+C and the context menu's "Copy"
// put the selected rows on the clipboard; the menu opens with the right button, the Menu key or
// Shift+F10.
class OddsGrid : public QTableView {
    Q_OBJECT
public:
    // Shows the grid, which must outlive the view.
    OddsGrid(QWidget* parent, const StringGrid& grid);

    // Shows what the grid holds now, its current row and its scroll position, once the grid
    // has changed.
    void refresh();
    // The same after a rebuild the user did not ask for: the current row (the last one when the
    // table is now shorter) and the scroll position stay where the user left them.
    void refreshInPlace();
    // The selected rows as tab-separated lines, the title row first; a cell's own backslash,
    // tab, CR and LF as \\, \t, \r and \n.
    QString selectedText() const;
    void copy();

signals:
    // A double click of the left button on the cells, the title row or the empty part.
    void leftDoubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void setUpColumns();
    void setUpRows();
    void keepTopRowWhole();
    void drawGridLines();
    void drawFocusRow();

    const StringGrid& m_grid;
    StringGridModel* m_model{};
};
