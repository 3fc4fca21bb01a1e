#pragma once

#include "app/history_window/price_steps.h"

#include <QAbstractTableModel>
#include <vector>

// A match's recorded changes in one odds format, for the history window's table and chart alike:
// a row a change, its local time and its three prices as columns. A cell shows the part of its
// price a column can show; WholeTextRole gives it whole, and a price of a time when the match was
// out of the feed says so in its accessible description.
class PriceStepModel : public QAbstractTableModel {
public:
    // A cell's whole text, where Qt::DisplayRole gives the part a column can show.
    static constexpr int WholeTextRole = Qt::UserRole;
    static constexpr int TimeColumn = 0;

    using QAbstractTableModel::QAbstractTableModel;

    // Shows these steps in place of those it showed; the views are reset.
    void setSteps(std::vector<PriceStep> steps, OddsFormat format, char decimalSeparator);
    const std::vector<PriceStep>& steps() const { return m_steps; }
    OddsFormat format() const { return m_format; }
    char decimalSeparator() const { return m_decimalSeparator; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<PriceStep> m_steps;
    OddsFormat m_format = OddsFormat::American;
    char m_decimalSeparator = '.';
};
