#pragma once

#include "odds/odds_cell.h"

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

// Moc cannot read the C++20 headers that the history's own header includes.
struct MatchKey;
struct OddsChange;
class OddsStepChart;
class QLabel;
class QTabWidget;
class PriceStepModel;
class QTableView;

// A window of one match's odds history: its step chart, and the same points as a table for the
// keyboard and screen readers, in the selected odds format. Ctrl+C copies the points as
// tab-separated text; Escape closes it. It belongs to the main window, closing when that one
// closes, and deletes itself once closed; its owner shows each Update's changes in it while it is
// open.
class OddsChartWindow : public QWidget {
    Q_OBJECT
public:
    OddsChartWindow(QWidget* parent, const MatchKey& match, OddsFormat format,
                    char decimalSeparator);
    ~OddsChartWindow() override;

    const MatchKey& match() const { return *m_match; }
    // Shows these changes, oldest first, in place of what it showed.
    void showChanges(const std::vector<OddsChange>& changes);
    void setOddsFormat(OddsFormat format);
    // Says why the history cannot be shown, in place of the points.
    void showUnavailable(const std::string& reason);
    // The points as tab-separated lines, the title row first.
    QString pointsText() const;
    void copy();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createControls();
    void showPoints();

    const std::unique_ptr<const MatchKey> m_match;
    OddsFormat m_format;
    const char m_decimalSeparator;
    std::vector<OddsChange> m_changes;

    QLabel* m_unavailableLabel{};
    QTabWidget* m_pages{};
    OddsStepChart* m_chart{};
    QLabel* m_readout{};
    PriceStepModel* m_steps{};
    QTableView* m_table{};
};
