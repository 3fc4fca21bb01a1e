/*
 * Builds a window for one match's odds history: one tab holds the step chart with a readout line
 * under it, the other holds the same points as a table, and both read one PriceStepModel. The
 * owner calls showChanges or showUnavailable, and each stores or clears the changes and rebuilds
 * the model's steps in showPoints; setOddsFormat does the same with the new format. The chart
 * reads the model again on each model reset, through the connection its setModel makes. The window
 * closes when its parent is hidden and deletes itself once closed.
 */
#include "app/history_window/odds_chart_window.h"

#include "app/classic_look.h"
#include "app/history_window/chart_axes.h"
#include "app/history_window/odds_step_chart.h"
#include "app/history_window/price_step_model.h"
#include "app/history_window/price_steps.h"
#include "app/table/separated_text.h"
#include "history/odds_history.h"
#include "platform/qt/shown_text.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Text from the feed goes through shownPart and then fromUtf8OrLatin1 before Qt shows it; the
// title and the unavailable reason both use this.
QString shown(const std::string& text) {
    return fromUtf8OrLatin1(shownPart(text));
}

} // namespace

OddsChartWindow::OddsChartWindow(QWidget* parent, const MatchKey& match, OddsFormat format,
                                 char decimalSeparator)
    : QWidget{parent, Qt::Window}, m_match{std::make_unique<const MatchKey>(match)},
      m_format{format}, m_decimalSeparator{decimalSeparator} {
    // Closing deletes the window, so any pointer kept to it dangles once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("oddsChartWindow"));
    setWindowTitle(
        QStringLiteral("Odds history: %1 v %2").arg(shown(m_match->team1), shown(m_match->team2)));
    setFont(windowFont());
    createControls();
    // A window of its own is not hidden with its parent, so it follows the parent's close.
    if (parent)
        parent->installEventFilter(this);
    // This has to run after createControls, because it writes to m_steps.
    showPoints();
}

// Defined here, where MatchKey is a complete type, so that the unique_ptr can delete it; the
// header only declares MatchKey.
OddsChartWindow::~OddsChartWindow() = default;

// Escape closes it, as it closes a dialog, unless a control used the key first.
void OddsChartWindow::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel))
        close();
    else
        QWidget::keyPressEvent(event);
}

void OddsChartWindow::createControls() {
    m_unavailableLabel = new QLabel{this};
    m_unavailableLabel->setObjectName(QStringLiteral("unavailableLabel"));
    m_unavailableLabel->setWordWrap(true);
    m_unavailableLabel->setTextFormat(Qt::PlainText);
    m_unavailableLabel->hide();

    auto* chartPage = new QWidget;
    m_chart = new OddsStepChart{chartPage};
    m_chart->setObjectName(QStringLiteral("oddsChart"));
    m_chart->setAccessibleName(QStringLiteral("Odds chart"));
    m_chart->setAccessibleDescription(
        QStringLiteral("The prices over time; the Table page lists the same points."));
    m_readout = new QLabel{chartPage};
    m_readout->setObjectName(QStringLiteral("readout"));
    // Its text is its name to a screen reader, as for any label; what it is, its description.
    m_readout->setAccessibleDescription(QStringLiteral("Prices at the pointer"));
    m_readout->setTextFormat(Qt::PlainText);
    // The readout keeps one line's height while its text is empty, so the chart above it keeps its
    // size as the pointer enters and leaves.
    m_readout->setMinimumHeight(m_readout->fontMetrics().height());
    // The readout shows whatever the chart reports for the pointer, and an empty text when the
    // pointer has left.
    connect(m_chart, &OddsStepChart::readoutChanged, m_readout, &QLabel::setText);
    auto* chartLayout = new QVBoxLayout{chartPage};
    chartLayout->addWidget(m_chart, 1);
    chartLayout->addWidget(m_readout);

    // One model of the points for the chart and the table.
    m_steps = new PriceStepModel{this};
    // setModel reads the steps at once and again on every reset of the model.
    m_chart->setModel(*m_steps);
    m_table = new QTableView;
    m_table->setModel(m_steps);
    m_table->setObjectName(QStringLiteral("oddsTable"));
    m_table->setAccessibleName(QStringLiteral("Odds history"));
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With this off, Tab moves on to the next control instead of stepping between cells.
    m_table->setTabKeyNavigation(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(PriceStepModel::TimeColumn,
                                                      QHeaderView::ResizeToContents);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are fixed at one line of the window's font plus 6 pixels.
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    m_pages = new QTabWidget{this};
    m_pages->setObjectName(QStringLiteral("pages"));
    // The & marks give the tabs Alt+C and Alt+T.
    m_pages->addTab(chartPage, QStringLiteral("&Chart"));
    m_pages->addTab(m_table, QStringLiteral("&Table"));

    auto* layout = new QVBoxLayout{this};
    layout->addWidget(m_unavailableLabel);
    layout->addWidget(m_pages, 1);

    // The action belongs to the window, so Ctrl+C copies from any control in it.
    auto* copyAction = new QAction{QStringLiteral("&Copy"), this};
    copyAction->setShortcut(QKeySequence::Copy);
    connect(copyAction, &QAction::triggered, this, &OddsChartWindow::copy);
    addAction(copyAction);
}

void OddsChartWindow::showChanges(const std::vector<OddsChange>& changes) {
    // A copy is kept so that setOddsFormat can rebuild the steps without the owner.
    m_changes = changes;
    m_unavailableLabel->hide();
    showPoints();
}

void OddsChartWindow::setOddsFormat(OddsFormat format) {
    m_format = format;
    showPoints();
}

void OddsChartWindow::showUnavailable(const std::string& reason) {
    // The changes are cleared so that a later format change cannot bring back the old points.
    m_changes.clear();
    m_unavailableLabel->setText(QStringLiteral("Odds history unavailable: ") + shown(reason));
    m_unavailableLabel->show();
    showPoints();
}

void OddsChartWindow::showPoints() {
    // The model keeps the format and separator along with the steps, and the chart reads all three
    // back from it.
    m_steps->setSteps(priceSteps(m_changes, m_format, m_decimalSeparator), m_format,
                      m_decimalSeparator);
}

QString OddsChartWindow::pointsText() const {
    // This builds one separated line from a function that gives the text of each column.
    const auto line = [this](auto cellText) {
        QStringList cells;
        for (int col = 0; col < m_steps->columnCount(); ++col)
            cells += cellText(col);
        return separatedLine(cells);
    };
    QString text = line([this](int col) {
        return m_steps->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
    });
    for (int row = 0; row < m_steps->rowCount(); ++row)
        text += line([&](int col) {
            // Rows are read through WholeTextRole, while the title row uses the headers' display
            // role.
            return m_steps->index(row, col).data(PriceStepModel::WholeTextRole).toString();
        });
    return text;
}

void OddsChartWindow::copy() {
    QApplication::clipboard()->setText(pointsText());
}

bool OddsChartWindow::eventFilter(QObject* watched, QEvent* event) {
    // A Hide event can arrive while the parent still counts as visible; only a hide that leaves it
    // not visible closes this window.
    if (watched == parent() && event->type() == QEvent::Hide && !parentWidget()->isVisible())
        close();
    return QWidget::eventFilter(watched, event);
}
