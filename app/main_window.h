#pragma once

#include "app/user_settings.h"
#include "app/window_controls.h"
#include "board/odds_board.h"

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <vector>

class DesktopNotifications;
class OddsChartWindow;
class FeedFolderWatch;
class QButtonGroup;
class UserOutput;

// The main window: it builds the controls and hands each user event to the odds board, which
// owns the state. An error ends the event in the error box; the odds grid and the last-updated
// label then show what the board holds. The controls come from the table in control_layout.cpp.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    // Builds the window and fills the odds grid from odds.xml in `feed`'s folder; an error of that
    // first rebuild is shown before the window. Updates fetch from `feed`'s address.
    MainWindow(UserOutput& output, FeedLocation feed);
    ~MainWindow() override;

    const OddsBoard& board() const { return m_board; }
    // The controls as the control table made them, for brenlow-cli to work and read.
    const WindowControls& controls() const { return m_controls; }
    // Watches the match of grid row `row` or stops watching it, as the table's "Watch match" does.
    void watchMatch(int row, bool watched);
    // For brenlow-cli, which drives the window where nobody sees it: the desktop is told of every
    // watched match an Update moves, with no way back to a window that will be gone.
    void setUnseen() { m_unseen = true; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private slots:
    void selectSport(int sportIndex);
    void setOddsFormat(OddsFormat format);
    void openBetNowPage();
    void updateFeed();
    void openSignUpPage();
    void openLogonPage();
    void openMakerSite();
    // Opens the odds history of the match in grid row `row`, or raises its open window.
    void showOddsHistory(int row);
    void followFeed();
    // Shows the match a notification told of, on the user's asking through it.
    void showNotifiedMatch(quint32 notification);

private:
    void setUpWindow();
    void createControls();
    void setUpControls();
    void connectEvents();
    // Where the table stands once the board has changed: at the top, or where the user left it,
    // on the same match where it is still there.
    enum class TablePlace { Top, Kept };

    // Runs a change of the board as one user event; the view then shows the board, also when
    // the change stopped with an error.
    template <typename Change>
    void changeBoard(Change&& change, TablePlace place = TablePlace::Top);
    void showBoard(TablePlace place);
    void openUrl(const std::string& url);
    // The last Update's history warning and the settings' warning on the last-updated box's
    // tooltip, and to the output.
    void showWarnings();
    // Shows the board's format and the history's changes in every open history window.
    void showInChartWindows();
    void showChangesIn(OddsChartWindow& chart);
    // The table's current row in global coordinates, as far as it shows.
    QRect currentRowRect() const;
    // Tells the desktop of the watched matches the last Update moved, unless the user is looking
    // at this window, which marks them, or turned notifications off.
    void notifyWatchedMoves();
    // Asks a running Update to stop; it then ends as if it had not begun.
    void stopUpdate();

    UserOutput& m_output;
    UserSettings m_settings;
    OddsBoard m_board;
    std::atomic<bool> m_stopUpdate{};
    bool m_updating{};
    bool m_closeAfterUpdate{};
    bool m_unseen{};
    std::optional<std::string> m_shownHistoryWarning;
    // The current match while the table is rebuilt in place.
    std::optional<MatchKey> m_keptMatch;
    bool m_settingsWarningShown{};
    std::vector<QPointer<OddsChartWindow>> m_chartWindows;
    // Made at the first notification, so that a run without one never reaches the session bus.
    DesktopNotifications* m_notifications{};
    // The first match each notification with an action told of.
    std::map<quint32, MatchKey> m_notifiedMatches;

    WindowControls m_controls;
    QButtonGroup* m_sportButtons{};
    FeedFolderWatch* m_feedWatch{};
};
