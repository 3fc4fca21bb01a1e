#include "app/main_window.h"

#include "app/classic_look.h"
#include "app/click_label.h"
#include "app/control_layout.h"
#include "app/feed_folder_watch.h"
#include "app/history_window/history_window_place.h"
#include "app/history_window/odds_chart_window.h"
#include "app/stamp_label.h"
#include "app/table/odds_grid.h"
#include "app/user_event.h"
#include "app/window_update_host.h"
#include "board/watch_notice.h"
#include "links/links.h"
#include "platform/decimal_separator.h"
#include "platform/qt/desktop_notifications.h"
#include "platform/qt/shown_text.h"
#include "platform/qt/termination_signals.h"
#include "platform/qt/window_centring.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QLabel>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStringList>
#include <QToolButton>
#include <algorithm>
#include <utility>

MainWindow::MainWindow(UserOutput& output, FeedLocation feed)
    : m_output{output}, m_board{std::move(feed)} {
    m_board.setHistoryKeepDays(m_settings.historyKeepDays());
    setUpWindow();
    createControls();
    setUpControls();
    connectEvents();
    changeBoard([this] { m_board.rebuild(); });
}

// The odds grid shows the board's grid, so it must go before the board, a member, does; the
// other controls go with the widget.
MainWindow::~MainWindow() {
    delete m_controls.oddsGrid;
}

void MainWindow::setUpWindow() {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Brenlow"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(windowFont());
    setFixedSize(windowSize());
    centreOnScreen(*this);
}

void MainWindow::createControls() {
    m_controls = ::createControls(*this, m_board.grid());

    // The sport buttons' ids are the sports' places in sports(), the order they were made in.
    m_sportButtons = new QButtonGroup{this};
    for (std::size_t id = 0; id < m_controls.sportButtons.size(); ++id)
        m_sportButtons->addButton(m_controls.sportButtons[id], static_cast<int>(id));
}

void MainWindow::setUpControls() {
    m_controls.footerLink->setAlignment(Qt::AlignCenter);
    m_controls.footerLink->setCursor(Qt::PointingHandCursor);

    m_controls.oddsGrid->setAccessibleName(QStringLiteral("Odds"));
    m_controls.oddsGrid->showMovement(m_board.movement());
    m_controls.oddsGrid->setMovementShown(m_settings.showsOddsMovement());
    m_controls.oddsGrid->showWatched(m_board.watchedRows());
    m_controls.oddsGrid->setNotifies(m_settings.notifies());

    m_controls.updatingPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_controls.updatingPanel->setLineWidth(1);
    m_controls.updatingPanel->setAlignment(Qt::AlignCenter);
    m_controls.updatingPanel->setAutoFillBackground(true);
    m_controls.updatingPanel->hide();

    // Regular, unlike its box. The note's 13-pixel Arial cell comes out as the window font.
    m_controls.bonusNote->setFont(windowFont());
    m_controls.bonusNote->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_controls.bonusNote->setWordWrap(true);
    // The note sizes itself to its text: its width stays, its height follows the wrapped lines.
    m_controls.bonusNote->resize(
        m_controls.bonusNote->width(),
        m_controls.bonusNote->heightForWidth(m_controls.bonusNote->width()));

    m_sportButtons->button(static_cast<int>(&initialSport() - sports().data()))->setChecked(true);
    m_controls.americanOption->setChecked(true);
    m_controls.oddsGrid->setFocus();
}

void MainWindow::connectEvents() {
    connect(m_sportButtons, &QButtonGroup::idClicked, this, &MainWindow::selectSport);
    // An option reports only becoming selected, never a click on the selected one; by then the
    // other option is already deselected.
    connect(m_controls.americanOption, &QAbstractButton::toggled, this, [this](bool checked) {
        if (checked)
            setOddsFormat(OddsFormat::American);
    });
    connect(m_controls.decimalOption, &QAbstractButton::toggled, this, [this](bool checked) {
        if (checked)
            setOddsFormat(OddsFormat::Decimals);
    });
    connect(m_controls.betNowButton, &QAbstractButton::clicked, this, &MainWindow::openBetNowPage);
    connect(m_controls.moreBetsButton, &QAbstractButton::clicked, this,
            &MainWindow::openBetNowPage);
    connect(m_controls.oddsGrid, &OddsGrid::leftDoubleClicked, this, &MainWindow::openBetNowPage);
    connect(m_controls.oddsGrid, &OddsGrid::movementShownChanged, this, [this](bool shown) {
        m_settings.setShowsOddsMovement(shown);
        showWarnings();
    });
    connect(m_controls.oddsGrid, &OddsGrid::historyRequested, this, &MainWindow::showOddsHistory);
    connect(m_controls.oddsGrid, &OddsGrid::watchRequested, this, &MainWindow::watchMatch);
    connect(m_controls.oddsGrid, &OddsGrid::notifiesChanged, this, [this](bool notifies) {
        m_settings.setNotifies(notifies);
        showWarnings();
    });
    connect(m_controls.updateButton, &QAbstractButton::clicked, this, &MainWindow::updateFeed);
    connect(m_controls.signUpButton, &QAbstractButton::clicked, this, &MainWindow::openSignUpPage);
    connect(m_controls.logonButton, &QAbstractButton::clicked, this, &MainWindow::openLogonPage);
    connect(m_controls.footerLink, &ClickLabel::clicked, this, &MainWindow::openMakerSite);
    m_feedWatch = new FeedFolderWatch{m_board.feed().folder / OddsFileName, this};
    connect(m_feedWatch, &FeedFolderWatch::folderChanged, this, &MainWindow::followFeed);
}

template <typename Change> void MainWindow::changeBoard(Change&& change, TablePlace place) {
    runUserEvent(m_output, [&] {
        const auto show = qScopeGuard([this, place] { showBoard(place); });
        change();
    });
}

void MainWindow::showBoard(TablePlace place) {
    if (place == TablePlace::Kept)
        m_controls.oddsGrid->refreshInPlace(m_keptMatch ? m_board.rowOf(*m_keptMatch) : -1);
    else
        m_controls.oddsGrid->refresh();
    m_controls.lastUpdatedLabel->setCaption(m_board.stampCaption());
    showWarnings();
    showInChartWindows();
}

void MainWindow::openUrl(const std::string& url) {
    runUserEvent(m_output, [&] { m_output.openUrl(url); });
}

// A close during an Update stops it first; the window closes once it has ended. A box that is
// open belongs to an event still running: the box goes, and the window closes once that event
// has ended.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_updating) {
        m_closeAfterUpdate = true;
        stopUpdate();
        event->ignore();
        return;
    }
    if (QWidget* box = QApplication::activeModalWidget(); box && box != this) {
        box->close();
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange)
        m_board.setDecimalSeparator(readDecimalSeparator());
    QWidget::changeEvent(event);
}

// The odds grid and the selected option are the only stops, in both directions.
bool MainWindow::focusNextPrevChild(bool) {
    QWidget* option = m_controls.americanOption->isChecked() ? m_controls.americanOption
                                                             : m_controls.decimalOption;
    (focusWidget() == m_controls.oddsGrid ? option : static_cast<QWidget*>(m_controls.oddsGrid))
        ->setFocus(Qt::TabFocusReason);
    return true;
}

void MainWindow::selectSport(int sportIndex) {
    changeBoard([&] { m_board.selectSport(sports()[sportIndex]); });
}

void MainWindow::setOddsFormat(OddsFormat format) {
    changeBoard([&] { m_board.setOddsFormat(format); });
}

void MainWindow::openBetNowPage() {
    openUrl(links::betNowAddress(m_board.sport().sportCode));
}

// A termination signal during an Update stops it as a close does, and then ends the program as
// the signal would have; at any other time the signal does that at once.
void MainWindow::updateFeed() {
    m_stopUpdate = false;
    m_updating = true;
    int endingSignal = 0;
    {
        TerminationSignalWatch watch{[this](int) { stopUpdate(); }};
        changeBoard([this] {
            WindowUpdateHost host{*this, *m_controls.updatingPanel, m_output};
            try {
                m_board.update(host, m_stopUpdate);
            } catch (const std::exception&) {
                // What a stop interrupted is of no interest to anyone.
                if (!m_stopUpdate)
                    throw;
            }
        });
        endingSignal = watch.received();
    }
    m_updating = false;
    notifyWatchedMoves();
    if (endingSignal != 0)
        TerminationSignalWatch::endWith(endingSignal);
    if (std::exchange(m_closeAfterUpdate, false))
        close();
}

// Where the user looks for the feed's age, one a line, never as a box: the program goes on all
// the same. A warning goes to the output once, not again at every rebuild that meets the same
// trouble.
void MainWindow::showWarnings() {
    const std::optional<std::string>& history = m_board.historyWarning();
    if (history && history != m_shownHistoryWarning)
        m_output.showWarning(*history);
    m_shownHistoryWarning = history;
    const std::optional<std::string>& settings = m_settings.warning();
    if (settings && !std::exchange(m_settingsWarningShown, true))
        m_output.showWarning(*settings);

    QStringList lines;
    if (history)
        lines += fromUtf8OrLatin1(*history);
    if (settings)
        lines += fromUtf8OrLatin1(*settings);
    m_controls.lastUpdatedLabel->setToolTip(lines.join(u'\n'));
}

void MainWindow::showOddsHistory(int row) {
    const MatchKey match = m_board.matchAt(row);
    std::erase_if(m_chartWindows, [](const QPointer<OddsChartWindow>& chart) { return !chart; });
    for (OddsChartWindow* chart : m_chartWindows)
        if (chart->match() == match) {
            chart->raise();
            chart->activateWindow();
            return;
        }
    auto* chart =
        new OddsChartWindow{this, match, m_board.oddsFormat(), m_board.decimalSeparator()};
    showChangesIn(*chart);
    placeHistoryWindow(*chart, *this, currentRowRect(), static_cast<int>(m_chartWindows.size()));
    m_chartWindows.emplace_back(chart);
    chart->show();
}

QRect MainWindow::currentRowRect() const {
    const OddsGrid* grid = m_controls.oddsGrid;
    const int row = grid->currentIndex().row();
    if (row < 0)
        return {};
    const QWidget* viewport = grid->viewport();
    const QRect shown =
        QRect{0, grid->rowViewportPosition(row), viewport->width(), grid->rowHeight(row)} &
        viewport->rect();
    return shown.isEmpty() ? QRect{} : shown.translated(viewport->mapToGlobal(QPoint{}));
}

void MainWindow::showInChartWindows() {
    for (OddsChartWindow* chart : m_chartWindows)
        if (chart) {
            chart->setOddsFormat(m_board.oddsFormat());
            showChangesIn(*chart);
        }
}

// A history that cannot be read is said in the window, never in a box.
void MainWindow::showChangesIn(OddsChartWindow& chart) {
    try {
        chart.showChanges(m_board.changesOf(chart.match()));
    } catch (const std::exception& error) {
        chart.showUnavailable(error.what());
    }
}

void MainWindow::watchMatch(int row, bool watched) {
    runUserEvent(m_output, [&] {
        const auto show =
            qScopeGuard([this] { m_controls.oddsGrid->showWatched(m_board.watchedRows()); });
        m_board.setWatched(row, watched);
    });
}

void MainWindow::notifyWatchedMoves() {
    if (!m_settings.notifies() || (!m_unseen && isActiveWindow()))
        return;
    const std::optional<WatchNotice> notice =
        watchNotice(m_board.watchedMoves(), m_board.oddsFormat(), m_board.decimalSeparator());
    if (!notice)
        return;
    if (!m_notifications) {
        m_notifications = new DesktopNotifications{this};
        connect(m_notifications, &DesktopNotifications::activated, this,
                &MainWindow::showNotifiedMatch);
    }
    const bool withAction = !m_unseen;
    QString why;
    const std::optional<quint32> id = m_notifications->send(
        {fromUtf8OrLatin1(notice->summary), fromUtf8OrLatin1(notice->body), withAction}, why);
    if (!id)
        m_output.noteUnsentNotification(why.toStdString());
    else if (withAction)
        m_notifiedMatches[*id] = m_board.watchedMoves().front().match;
}

void MainWindow::showNotifiedMatch(quint32 notification) {
    const auto found = m_notifiedMatches.find(notification);
    if (found == m_notifiedMatches.end())
        return;
    const MatchKey match = found->second;
    m_notifiedMatches.erase(found);
    showNormal();
    raise();
    activateWindow();
    const auto sport = std::find_if(sports().begin(), sports().end(),
                                    [&](const Sport& each) { return each.word == match.sport; });
    if (sport == sports().end())
        return;
    if (m_board.sport().word != match.sport) {
        m_sportButtons->button(static_cast<int>(sport - sports().begin()))->setChecked(true);
        selectSport(static_cast<int>(sport - sports().begin()));
    }
    if (const int row = m_board.rowOf(match); row > 0)
        m_controls.oddsGrid->selectMatchRow(row);
}

void MainWindow::stopUpdate() {
    if (!m_updating)
        return;
    m_stopUpdate = true;
    // The wait message is the one box an Update opens.
    if (QWidget* box = QApplication::activeModalWidget())
        box->close();
}

void MainWindow::openSignUpPage() {
    openUrl(links::signUpAddress());
}

void MainWindow::openLogonPage() {
    openUrl(links::logonAddress());
}

void MainWindow::openMakerSite() {
    openUrl(links::makerAddress());
}

// Another program may have installed a feed in the folder: the window shows it as after an
// Update of its own, but where the user was. An Update of the window's own, or a box it has open,
// ends first; its own Update has rebuilt from the file it installed, so that is no change.
void MainWindow::followFeed() {
    if (m_updating || QApplication::activeModalWidget() != nullptr) {
        m_feedWatch->reportLater();
        return;
    }
    if (!m_board.oddsFileChanged())
        return;
    const int row = m_controls.oddsGrid->currentMatchRow();
    m_keptMatch = row > 0 ? std::optional{m_board.matchAt(row)} : std::nullopt;
    changeBoard([this] { m_board.rebuild(); }, TablePlace::Kept);
    m_keptMatch.reset();
}
