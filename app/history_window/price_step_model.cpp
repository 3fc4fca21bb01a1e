/*
 * Holds the steps built by priceSteps, with the format and separator they were built in, and
 * serves them as a flat table. Row r is step r, column 0 its local time, and columns 1 to
 * PriceCount its prices in the order of PriceNames. setSteps replaces all three under one model
 * reset.
 */
#include "app/history_window/price_step_model.h"

#include "app/history_window/chart_axes.h"
#include "platform/qt/shown_text.h"

void PriceStepModel::setSteps(std::vector<PriceStep> steps, OddsFormat format,
                              char decimalSeparator) {
    // Views drop their indexes before m_steps changes and read the row count again after
    // endResetModel.
    beginResetModel();
    m_steps = std::move(steps);
    m_format = format;
    m_decimalSeparator = decimalSeparator;
    endResetModel();
}

int PriceStepModel::rowCount(const QModelIndex& parent) const {
    // Only the invisible root has rows, so a valid parent gets none.
    return parent.isValid() ? 0 : static_cast<int>(m_steps.size());
}

int PriceStepModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1 + PriceCount;
}

QVariant PriceStepModel::data(const QModelIndex& index, int role) const {
    // An index of another model or out of range is refused before m_steps is indexed.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const PriceStep& step = m_steps[static_cast<std::size_t>(index.row())];
    if (index.column() == TimeColumn) {
        if (role == Qt::DisplayRole || role == WholeTextRole)
            return localTime(step.time);
        return {};
    }
    // Column 1 is price 0, so column 3 reads shown[2].
    const std::string& price = step.shown[static_cast<std::size_t>(index.column() - 1)];
    if (role == Qt::DisplayRole)
        return fromUtf8OrLatin1(shownPart(price));
    if (role == WholeTextRole)
        return fromUtf8OrLatin1(price);
    // Only a price cell of a step out of the feed carries this; a time cell never does.
    if (role == Qt::AccessibleDescriptionRole && !step.inFeed)
        return QStringLiteral("not in the feed");
    return {};
}

QVariant PriceStepModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Sections 0 to PriceCount only; a vertical header gets no text.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section > PriceCount)
        return {};
    return section == TimeColumn ? QStringLiteral("Time")
                                 : QString::fromLatin1(PriceNames[section - 1]);
}

Qt::ItemFlags PriceStepModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
