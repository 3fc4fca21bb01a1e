#pragma once

#include <QAbstractTableModel>
#include <vector>

class StringGrid;
class TableMovement;

// The grid's cells for a view, without an item per cell. While the grid has a fixed row, row 0
// is the header and the model's rows are the grid's rows below it; without one, row 0 is an
// ordinary row. The program never fixes more than one row. An odds cell whose price changed
// since the history began tells its previous price in its tooltip and, for screen readers, in
// its accessible description; MoveRole tells which way a price moved at the latest Update. The
// date of a watched match says so in its description and WatchedRole.
class StringGridModel : public QAbstractTableModel {
public:
    // A cell's whole text, where Qt::DisplayRole gives the part a column can show.
    static constexpr int WholeTextRole = Qt::UserRole;
    // How the cell's price moved at the latest Update, as a PriceMove.
    static constexpr int MoveRole = Qt::UserRole + 1;
    // Whether the cell is the date of a watched match.
    static constexpr int WatchedRole = Qt::UserRole + 2;

    StringGridModel(const StringGrid& grid, QObject* parent);
    // Tells each odds cell's movement by `movement`, which must outlive the model.
    void setMovement(const TableMovement& movement);
    // Tells which rows' matches are watched by `rows`, grid rows in increasing order, which must
    // outlive the model.
    void setWatchedRows(const std::vector<int>& rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Tells the views what changed since the last call, in one go: rows added or removed,
    // then every cell and the header. False when nothing changed.
    bool refresh();
    // The grid row shown as the model's row 0.
    int firstRow() const;

private:
    QVariant movementData(const QModelIndex& index, int role) const;

    const StringGrid& m_grid;
    const TableMovement* m_movement{};
    const std::vector<int>* m_watchedRows{};
    int m_rows{};
    unsigned long long m_revision{};
};
