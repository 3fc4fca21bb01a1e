#pragma once

#include <QAbstractTableModel>
#include <functional>

class StringGrid;

// The grid's cells for a view, without an item per cell. While the grid has a fixed row, row 0
// is the header and the model's rows are the grid's rows below it; without one, row 0 is an
// ordinary row. The program never fixes more than one row.
class StringGridModel : public QAbstractTableModel {
public:
    // A cell's whole text, where Qt::DisplayRole gives the part a column can show.
    static constexpr int WholeTextRole = Qt::UserRole;

    // What a cell tells beyond its text, for screen readers; empty where nothing.
    using CellNote = std::function<QString(const QModelIndex& index)>;

    StringGridModel(const StringGrid& grid, QObject* parent);
    // Gives each cell's note as its accessible description.
    void setCellNote(CellNote note) { m_cellNote = std::move(note); }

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
    const StringGrid& m_grid;
    CellNote m_cellNote;
    int m_rows{};
    unsigned long long m_revision{};
};
