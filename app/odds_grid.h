#pragma once

#include "platform/string_grid.h"

#include <QTableView>

class StringGridModel;

// The odds table: the grid's data in a view with six columns of set widths and 15-pixel rows.
// A fixed row 0 is drawn as the title row, whose borders size the columns; selection covers
// whole rows, a range of them at once; nothing is editable.
class OddsGrid : public QTableView {
    Q_OBJECT
public:
    // Shows the grid, which must outlive the view.
    OddsGrid(QWidget* parent, const StringGrid& grid);

    // Shows what the grid holds now, its current row and its scroll position, once the grid
    // has changed.
    void refresh();

signals:
    // A double click of the left button on the cells, the title row or the empty part.
    void leftDoubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpColumns();
    void setUpRows();

    const StringGrid& m_grid;
    StringGridModel* m_model{};
};
