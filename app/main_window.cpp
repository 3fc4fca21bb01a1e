#include "app/main_window.h"

#include "app/classic_look.h"
#include "app/click_label.h"
#include "app/control_layout.h"
#include "app/odds_grid.h"
#include "app/speed_button.h"
#include "app/stamp_label.h"
#include "app/user_event.h"
#include "app/window_centring.h"
#include "app/window_update_host.h"
#include "links/links.h"
#include "platform/decimal_separator.h"
#include "platform/qt/termination_signals.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QRadioButton>
#include <QScopeGuard>
#include <QToolButton>
#include <utility>

namespace {

template <typename Control> Control* makeControl(QWidget* parent, const QString& name) {
    auto* control = new Control{parent};
    control->setObjectName(name);
    return control;
}

QGroupBox* makeGroupBox(QWidget* parent, const QString& name) {
    auto* box = makeControl<QGroupBox>(parent, name);
    box->setFont(groupBoxFont());
    return box;
}

} // namespace

MainWindow::MainWindow(UserOutput& output, std::string feedDir, std::string feedUrl)
    : m_output{output}, m_board{std::move(feedDir)}, m_feedUrl{std::move(feedUrl)} {
    setUpWindow();
    createControls();
    setUpControls();
    connectEvents();
    changeBoard([this] { m_board.rebuild(); });
}

// The table shows the board's grid, so it must go before the board, a member, does; the other
// controls go with the widget.
MainWindow::~MainWindow() {
    delete m_oddsTable;
}

void MainWindow::setUpWindow() {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Brenlow"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(windowFont());
    setFixedSize(782, 279);
    centreOnScreen(*this);
}

// Creation order decides what lies above what: the updating panel is created after the table
// and covers it.
void MainWindow::createControls() {
    m_footerLink = makeControl<ClickLabel>(this, QStringLiteral("footerLink"));
    m_oddsTable = new OddsGrid{this, m_board.grid()};
    m_oddsTable->setObjectName(QStringLiteral("oddsTable"));
    m_sportsBox = makeGroupBox(this, QStringLiteral("sportsBox"));
    m_oddsFormatBox = makeGroupBox(this, QStringLiteral("oddsFormatBox"));
    m_betNowBox = makeGroupBox(this, QStringLiteral("betNowBox"));
    m_lastUpdatedBox = makeGroupBox(this, QStringLiteral("lastUpdatedBox"));
    m_updatingPanel = makeControl<QLabel>(this, QStringLiteral("updatingPanel"));
    m_accountBox = makeGroupBox(this, QStringLiteral("accountBox"));

    m_sportButtons = new QButtonGroup{m_sportsBox};
    for (const Sport& sport : sports()) {
        QToolButton* button = makeSpeedButton(m_sportsBox, sportButtonName(sport));
        button->setCheckable(true);
        m_sportButtons->addButton(button, static_cast<int>(&sport - sports().data()));
    }
    m_americanOption = makeControl<QRadioButton>(m_oddsFormatBox, QStringLiteral("americanOption"));
    m_decimalOption = makeControl<QRadioButton>(m_oddsFormatBox, QStringLiteral("decimalOption"));
    m_betNowButton = makeSpeedButton(m_betNowBox, QStringLiteral("betNowButton"));
    m_moreBetsButton = makeSpeedButton(m_betNowBox, QStringLiteral("moreBetsButton"));
    m_lastUpdatedLabel =
        makeControl<StampLabel>(m_lastUpdatedBox, QStringLiteral("lastUpdatedLabel"));
    m_updateButton = makeSpeedButton(m_lastUpdatedBox, QStringLiteral("updateButton"));
    m_signUpButton = makeSpeedButton(m_accountBox, QStringLiteral("signUpButton"));
    m_logonButton = makeSpeedButton(m_accountBox, QStringLiteral("logonButton"));
    m_bonusNote = makeControl<QLabel>(m_accountBox, QStringLiteral("bonusNote"));
}

void MainWindow::setUpControls() {
    layOutControls(*this);

    m_footerLink->setAlignment(Qt::AlignCenter);
    m_footerLink->setCursor(Qt::PointingHandCursor);

    m_updatingPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_updatingPanel->setLineWidth(1);
    m_updatingPanel->setAlignment(Qt::AlignCenter);
    m_updatingPanel->setAutoFillBackground(true);
    m_updatingPanel->hide();

    m_bonusNote->setFont(bonusNoteFont());
    m_bonusNote->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_bonusNote->setWordWrap(true);
    // The note sizes itself to its text: its width stays, its height follows the wrapped lines.
    m_bonusNote->resize(m_bonusNote->width(), m_bonusNote->heightForWidth(m_bonusNote->width()));

    m_sportButtons->button(static_cast<int>(&initialSport() - sports().data()))->setChecked(true);
    m_americanOption->setChecked(true);
    m_oddsTable->setFocus();
}

void MainWindow::connectEvents() {
    connect(m_sportButtons, &QButtonGroup::idClicked, this, &MainWindow::selectSport);
    // An option reports only becoming selected, never a click on the selected one; by then the
    // other option is already deselected.
    connect(m_americanOption, &QAbstractButton::toggled, this, [this](bool checked) {
        if (checked)
            setOddsFormat(OddsFormat::American);
    });
    connect(m_decimalOption, &QAbstractButton::toggled, this, [this](bool checked) {
        if (checked)
            setOddsFormat(OddsFormat::Decimals);
    });
    connect(m_betNowButton, &QAbstractButton::clicked, this, &MainWindow::openBetNowPage);
    connect(m_moreBetsButton, &QAbstractButton::clicked, this, &MainWindow::openBetNowPage);
    connect(m_oddsTable, &OddsGrid::leftDoubleClicked, this, &MainWindow::openBetNowPage);
    connect(m_updateButton, &QAbstractButton::clicked, this, &MainWindow::updateFeed);
    connect(m_signUpButton, &QAbstractButton::clicked, this, &MainWindow::openSignUpPage);
    connect(m_logonButton, &QAbstractButton::clicked, this, &MainWindow::openLogonPage);
    connect(m_footerLink, &ClickLabel::clicked, this, &MainWindow::openMakerSite);
}

template <typename Change> void MainWindow::changeBoard(Change&& change) {
    runUserEvent(m_output, [&] {
        const auto show = qScopeGuard([this] { showBoard(); });
        change();
    });
}

void MainWindow::showBoard() {
    m_oddsTable->refresh();
    m_lastUpdatedLabel->setCaption(m_board.stampCaption());
}

void MainWindow::openUrl(const std::string& url) {
    runUserEvent(m_output, [&] { m_output.openUrl(url); });
}

// A close during an Update stops it first; the window closes once it has ended.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_updating) {
        m_closeAfterUpdate = true;
        stopUpdate();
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

// The table and the selected option are the only stops, in both directions.
bool MainWindow::focusNextPrevChild(bool) {
    QWidget* option = m_americanOption->isChecked() ? m_americanOption : m_decimalOption;
    (focusWidget() == m_oddsTable ? option : static_cast<QWidget*>(m_oddsTable))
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
            WindowUpdateHost host{*this, *m_updatingPanel, m_output};
            try {
                m_board.update(m_feedUrl, host, m_stopUpdate);
            } catch (const std::exception&) {
                // What a stop interrupted is of no interest to anyone.
                if (!m_stopUpdate)
                    throw;
            }
        });
        endingSignal = watch.received();
    }
    m_updating = false;
    if (endingSignal != 0)
        TerminationSignalWatch::endWith(endingSignal);
    if (std::exchange(m_closeAfterUpdate, false))
        close();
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
