/*
 * Builds the main window and runs its event handlers. The constructor creates every control under
 * the form or a group box, lays them out, sets their first state and wires their signals, and only
 * then runs FormCreate, so each handler finds its controls in place. Every handler runs through
 * runUserEvent with m_output and shares m_selection, OddsFile, RegExp and the decimal separator.
 * SpeedButton6Click is the one path that rebuilds the table and label: creation, a sport, a format
 * and an update all end in it, and it needs RegExp, which lives from FormCreate until FormClose.
 */
#include "app/Unit1.h"

#include "app/classic_look.h"
#include "app/click_label.h"
#include "app/control_layout.h"
#include "app/odds_grid.h"
#include "app/option_button.h"
#include "app/speed_button.h"
#include "app/stamp_label.h"
#include "app/update_adapter.h"
#include "app/user_event.h"
#include "feed/update.h"
#include "links/links.h"
#include "platform/decimal_separator.h"
#include "platform/regexpr.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QToolButton>
#include <utility>

namespace {

// The parent owns and deletes the control; the object name is what findChild looks it up by, as
// the command-line driver does.
template <typename Control> Control* makeControl(QWidget* parent, const char* name) {
    auto* control = new Control{parent};
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

QGroupBox* makeGroupBox(QWidget* parent, const char* name) {
    auto* box = makeControl<QGroupBox>(parent, name);
    box->setFont(groupBoxFont());
    return box;
}

} // namespace

// The decimal separator is read before any control exists, since the first rebuild inside
// FormCreate formats numbers with it.
TForm1::TForm1(UserOutput& output, std::string exeDir, std::string feedUrl)
    : m_output{output}, m_exeDir{std::move(exeDir)}, m_feedUrl{std::move(feedUrl)},
      m_decimalSeparator{readDecimalSeparator()} {
    setUpWindow();
    createControls();
    setUpControls();
    connectEvents();
    // Last, because FormCreate rebuilds the table and reads the checked format option, both set up
    // by the steps above.
    runUserEvent(m_output, [this] { FormCreate(this); });
}

TForm1::~TForm1() = default;

const StringGrid& TForm1::grid() const {
    return StringGrid1->grid();
}

const std::string& TForm1::labelCaption() const {
    return Label1->caption();
}

void TForm1::setUpWindow() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Brenlow"));
    // No maximize hint is given, so the fixed-size window offers only minimize and close.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(windowFont());
    setFixedSize(782, 279);
    // Centres the window on the primary screen's free area, or leaves it where the system puts it
    // when there is no primary screen. A 782x279 window has rect centre (390, 139); a 1920x1040
    // area at the origin has centre (959, 519), so the window moves to (569, 380).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Creation order decides what lies above what: Panel1 is created after the table and covers it.
void TForm1::createControls() {
    SpeedButton6 = makeSpeedButton(this, "SpeedButton6");
    Label2 = makeControl<ClickLabel>(this, "Label2");
    StringGrid1 = makeControl<OddsGrid>(this, "StringGrid1");
    GroupBox1 = makeGroupBox(this, "GroupBox1");
    GroupBox2 = makeGroupBox(this, "GroupBox2");
    GroupBox3 = makeGroupBox(this, "GroupBox3");
    GroupBox4 = makeGroupBox(this, "GroupBox4");
    Panel1 = makeControl<QLabel>(this, "Panel1");
    GroupBox5 = makeGroupBox(this, "GroupBox5");

    // The six buttons in GroupBox1 become one exclusive group of sport buttons in setUpControls.
    SpeedButton10 = makeSpeedButton(GroupBox1, "SpeedButton10");
    SpeedButton1 = makeSpeedButton(GroupBox1, "SpeedButton1");
    SpeedButton2 = makeSpeedButton(GroupBox1, "SpeedButton2");
    SpeedButton3 = makeSpeedButton(GroupBox1, "SpeedButton3");
    SpeedButton7 = makeSpeedButton(GroupBox1, "SpeedButton7");
    SpeedButton9 = makeSpeedButton(GroupBox1, "SpeedButton9");
    RadioButton1 = makeControl<OptionButton>(GroupBox2, "RadioButton1");
    RadioButton2 = makeControl<OptionButton>(GroupBox2, "RadioButton2");
    SpeedButton4 = makeSpeedButton(GroupBox3, "SpeedButton4");
    SpeedButton5 = makeSpeedButton(GroupBox3, "SpeedButton5");
    Label1 = makeControl<StampLabel>(GroupBox4, "Label1");
    SpeedButton8 = makeSpeedButton(GroupBox4, "SpeedButton8");
    SpeedButton11 = makeSpeedButton(GroupBox5, "SpeedButton11");
    SpeedButton12 = makeSpeedButton(GroupBox5, "SpeedButton12");
    Label3 = makeControl<QLabel>(GroupBox5, "Label3");
}

void TForm1::setUpControls() {
    // Layout comes first: the note's resize below uses the width the layout gave it.
    layOutControls(*this);
    // START exists only to be clicked by the program.
    SpeedButton6->hide();

    Label2->setAlignment(Qt::AlignCenter);
    Label2->setCursor(Qt::PointingHandCursor);

    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setAutoFillBackground(true);
    // Hidden until an update is given the panel; SpeedButton8Click hides it again.
    Panel1->hide();

    Label3->setFont(bonusNoteFont());
    Label3->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label3->setWordWrap(true);
    // The note sizes itself to its text: its width stays, its height follows the wrapped lines.
    Label3->resize(Label3->width(), Label3->heightForWidth(Label3->width()));

    // A QButtonGroup is exclusive by default, so checking one sport button releases the one that
    // was down; the two options are exclusive as radio buttons sharing GroupBox2.
    auto* sports = new QButtonGroup{GroupBox1};
    for (QToolButton* button :
         {SpeedButton10, SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton7, SpeedButton9}) {
        button->setCheckable(true);
        sports->addButton(button);
    }
    // These first states match FormCreate's default codes and the American format; they are set
    // before connectEvents, so no handler or rebuild runs yet.
    SpeedButton1->setChecked(true);
    RadioButton1->setChecked(true);
    StringGrid1->setFocus();
}

void TForm1::connectEvents() {
    const std::pair<QAbstractButton*, Handler> clicks[] = {
        {SpeedButton10, &TForm1::SpeedButton10Click}, {SpeedButton1, &TForm1::SpeedButton1Click},
        {SpeedButton2, &TForm1::SpeedButton2Click},   {SpeedButton3, &TForm1::SpeedButton3Click},
        {SpeedButton7, &TForm1::SpeedButton7Click},   {SpeedButton9, &TForm1::SpeedButton9Click},
        {SpeedButton8, &TForm1::SpeedButton8Click},   {SpeedButton4, &TForm1::SpeedButton4Click},
        {SpeedButton5, &TForm1::SpeedButton5Click},   {SpeedButton11, &TForm1::SpeedButton11Click},
        {SpeedButton12, &TForm1::SpeedButton12Click},
    };
    for (const auto& [button, handler] : clicks)
        connectClick(button, handler);

    // An option's handler runs only when it becomes selected, never for a click on the
    // selected one; by then the other option is already deselected.
    const std::pair<QRadioButton*, Handler> options[] = {
        {RadioButton1, &TForm1::RadioButton1Click},
        {RadioButton2, &TForm1::RadioButton2Click},
    };
    for (const auto& [option, handler] : options)
        connect(option, &QAbstractButton::toggled, this, [this, option, handler](bool checked) {
            if (checked)
                runUserEvent(m_output, [&] { (this->*handler)(option); });
        });

    connect(Label2, &ClickLabel::clicked, this,
            [this] { runUserEvent(m_output, [this] { Label2Click(Label2); }); });
    connect(StringGrid1, &OddsGrid::dblClick, this,
            [this] { runUserEvent(m_output, [this] { StringGrid1DblClick(StringGrid1); }); });
}

void TForm1::connectClick(QAbstractButton* button, Handler handler) {
    connect(button, &QAbstractButton::clicked, this,
            [this, button, handler] { runUserEvent(m_output, [&] { (this->*handler)(button); }); });
}

// m_closed lets FormClose, which frees RegExp, run only for the first close request; the same flag
// is handed to UpdateAdapter.
void TForm1::closeEvent(QCloseEvent* event) {
    if (!m_closed) {
        m_closed = true;
        runUserEvent(m_output, [this] { FormClose(this); });
    }
    QWidget::closeEvent(event);
}

// The new separator takes effect at the next rebuild; the table already shown keeps the old one
// until then.
void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange)
        m_decimalSeparator = readDecimalSeparator();
    QWidget::changeEvent(event);
}

// The table and the selected option are the only stops, in both directions.
bool TForm1::focusNextPrevChild(bool) {
    // From the table focus goes to the checked option, from anywhere else to the table. The
    // direction is ignored, so Tab and Shift+Tab behave alike, and returning true keeps Qt's own
    // tab chain from running.
    QWidget* option = RadioButton1->isChecked() ? RadioButton1 : RadioButton2;
    (focusWidget() == StringGrid1 ? option : static_cast<QWidget*>(StringGrid1))
        ->setFocus(Qt::TabFocusReason);
    return true;
}

// The codes equal those SpeedButton1 selects, the button checked at start. The path is plain
// concatenation, so m_exeDir must end in a separator: "data/" gives "data/odds.xml".
void TForm1::FormCreate(QObject*) {
    RegExp = std::make_unique<TRegExpr>();
    m_selection.CompetitionId = "SOC";
    m_selection.SportType = "FB";
    OddsFile.assign(m_exeDir + "odds.xml");
    SpeedButton6Click(SpeedButton6);
}

void TForm1::SpeedButton6Click(QObject*) {
    // A copy: the rebuild writes the new caption into it, and the guard below puts it on the
    // label.
    std::string caption = Label1->caption();
    // The table and the label show what the rebuild filled, also when it stops with an error.
    const auto show = qScopeGuard([&] {
        StringGrid1->refresh();
        Label1->setCaption(caption);
    });
    // The format is read from the options at each rebuild, which is why both option handlers only
    // rebuild.
    const OddsFormat format =
        RadioButton1->isChecked() ? OddsFormat::American : OddsFormat::Decimals;
    // The rebuild dereferences RegExp, so it may run only between FormCreate and FormClose.
    rebuildOddsTable(
        {*RegExp, OddsFile, m_selection, format, m_decimalSeparator, StringGrid1->grid(), caption});
}

void TForm1::FormClose(QObject*) {
    RegExp.reset();
}

void TForm1::RadioButton1Click(QObject*) {
    SpeedButton6Click(SpeedButton6);
}

void TForm1::RadioButton2Click(QObject*) {
    SpeedButton6Click(SpeedButton6);
}

// SpeedButton4 and SpeedButton5 open the same address, chosen by the current sport type.
void TForm1::SpeedButton5Click(QObject*) {
    m_output.openUrl(links::betNowAddress(m_selection.SportType));
}

void TForm1::SpeedButton4Click(QObject*) {
    m_output.openUrl(links::betNowAddress(m_selection.SportType));
}

// Both codes change together and the table is rebuilt for them; the sport buttons differ only in
// the codes they pass.
void TForm1::selectSport(const char* CompetitionId, const char* SportType) {
    m_selection.CompetitionId = CompetitionId;
    m_selection.SportType = SportType;
    SpeedButton6Click(SpeedButton6);
}

void TForm1::SpeedButton1Click(QObject*) {
    selectSport("SOC", "FB");
}

void TForm1::SpeedButton2Click(QObject*) {
    selectSport("WNBA", "BK");
}

void TForm1::SpeedButton3Click(QObject*) {
    selectSport("MLB", "BB");
}

void TForm1::SpeedButton7Click(QObject*) {
    selectSport("TN", "TN");
}

void TForm1::StringGrid1DblClick(QObject*) {
    SpeedButton4Click(SpeedButton4);
}

void TForm1::SpeedButton8Click(QObject*) {
    // The panel never outlives the Update, also when a download error ends it.
    const auto hide = qScopeGuard([this] { Panel1->hide(); });
    // The adapter gets the panel, the output, the closed flag and a table rebuild to call. Locals
    // are destroyed in reverse order, so the adapter goes before the guard hides the panel.
    UpdateAdapter window{*Panel1, m_output, m_closed, [this] { SpeedButton6Click(SpeedButton6); }};
    runUpdate({m_feedUrl, m_exeDir, OddsFile, TempFile}, window);
}

void TForm1::Label2Click(QObject*) {
    m_output.openUrl(links::makerAddress());
}

void TForm1::SpeedButton9Click(QObject*) {
    selectSport("GF", "GF");
}

void TForm1::SpeedButton10Click(QObject*) {
    selectSport("CFL", "AF");
}

void TForm1::SpeedButton11Click(QObject*) {
    m_output.openUrl(links::signUpAddress());
}

void TForm1::SpeedButton12Click(QObject*) {
    m_output.openUrl(links::logonAddress());
}
