#pragma once

#include "board/odds_movement.h"
#include "odds/string_grid.h"

#include <QKeySequence>
#include <QTableView>
#include <vector>

class OddsGridDelegate;
class StringGridModel;

// The odds table: the grid's data in a view with six columns of set widths and rows 15 pixels
// high, each cell followed by its 1-pixel grid line. A fixed row 0 is drawn as the title row, whose
// borders size the columns; selection covers whole rows, a range of them at once, with the left
// button only; nothing is editable. It scrolls by whole rows. Ctrl+C and the context menu's "Copy"
// put the selected rows on the clipboard; Ctrl+H and the menu's "Odds history…" ask for the
// current match's history; Ctrl+D and "Watch match" watch it or stop. The menu opens with the right
// button, the Menu key or Shift+F10. Odds that moved at the latest Update are marked, longer and
// shorter apart by colour and by an up or down mark; a tooltip tells any moved price's previous
// value. The cells' texts, marks and descriptions come from its model and are drawn by its
// delegate.
class OddsGrid : public QTableView {
    Q_OBJECT
public:
    // The key of the menu's "Odds history…", which works without the menu too.
    inline static const QKeySequence HistoryKey{Qt::CTRL | Qt::Key_H};
    // The key of the menu's "Watch match", like a browser's bookmark key.
    inline static const QKeySequence WatchKey{Qt::CTRL | Qt::Key_D};

    // Shows the grid, which must outlive the view.
    OddsGrid(QWidget* parent, const StringGrid& grid);

    // Shows what the grid holds now, its current row and its scroll position, once the grid
    // has changed.
    void refresh();
    // The same after a rebuild the user did not ask for: the current match, now in grid row
    // `matchRow`, stays current at the same height on screen; without one (-1: it left the feed)
    // the current row number does (the last row when the table is now shorter), and the scroll
    // position stays where the user left it.
    void refreshInPlace(int matchRow);
    // Makes grid row `row`, a match's, the current and only selected row, scrolled into view.
    void selectMatchRow(int row);
    // The selected rows as tab-separated lines, the title row first; a cell's own backslash,
    // tab, CR and LF as \\, \t, \r and \n.
    QString selectedText() const;
    // The lines of that text one at a time: the title row's (empty without one), and the
    // table row `row`'s, counted as the view counts its rows.
    QString titleLine() const;
    QString rowLine(int row) const;
    void copy();
    // Marks the cells by `movement`, which must outlive the view.
    void showMovement(const TableMovement& movement);
    bool movementShown() const;
    void setMovementShown(bool shown);
    // Shows which rows' matches are watched by `rows`, grid rows in increasing order, which must
    // outlive the view.
    void showWatched(const std::vector<int>& rows);
    // The menu's "Notify when watched matches move".
    bool notifies() const { return m_notifies; }
    void setNotifies(bool notifies);
    // The grid row of the current match, or -1 when the current row holds none: the title row,
    // which is row 0 whether fixed or not, or the empty row that a stopped rebuild leaves.
    int currentMatchRow() const;

signals:
    // A double click of the left button on the cells, the title row or the empty part.
    void leftDoubleClicked();
    // The context menu's "Show odds movement" was turned on or off.
    void movementShownChanged(bool shown);
    // The odds history of the match in grid row `row` was asked for.
    void historyRequested(int row);
    // Watching the match in grid row `row` was asked to start, or to stop.
    void watchRequested(int row, bool watched);
    // The context menu's "Notify when watched matches move" was turned on or off.
    void notifiesChanged(bool notifies);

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
    void requestHistory();
    // Whether grid row `row` shows a watched match; false for no match's row.
    bool isWatched(int row) const;
    void requestWatch();

    const StringGrid& m_grid;
    StringGridModel* m_model{};
    OddsGridDelegate* m_delegate{};
    bool m_notifies = true;
};
