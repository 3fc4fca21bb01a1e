#include "app_test_support.h"

#include "app/control_layout.h"
#include "app/user_event.h"
#include "odds/sports.h"
#include "platform/qt/window_centring.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

Q_DECLARE_METATYPE(ControlPlace)

// The window as built, control by control, against its layout table.
class ControlsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void outOfMemory();
    void control_data();
    void control();
    void layoutInvariants();
    void layoutFollowsTheSports_data();
    void layoutFollowsTheSports();
    void window();
    void centredByFrame_data();
    void centredByFrame();
    void speedButtons_data();
    void speedButtons();
    void oddsGrid();
    void fonts();
    void panelAndLabels();
    void stampCaption_data();
    void stampCaption();

private:
    std::unique_ptr<TestWindow> m_window;
};

void ControlsTest::initTestCase() {
    m_window = std::make_unique<TestWindow>(nullptr);
    m_window->window->show();
}

namespace {

QString captionOf(const QWidget* widget) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* box = qobject_cast<const QGroupBox*>(widget))
        return box->title();
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    return {};
}

} // namespace

void ControlsTest::control_data() {
    QTest::addColumn<ControlPlace>("place");
    for (const ControlPlace& place : controlPlaces())
        QTest::newRow(qPrintable(place.name)) << place;
}

// Each control lands where the layout table puts it, with its caption; the bonus note keeps its
// place and width, and its height follows its wrapped text.
void ControlsTest::control() {
    QFETCH(ControlPlace, place);
    const QWidget* widget = m_window->control(qPrintable(place.name));
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), place.parent);
    QRect geometry = place.geometry;
    if (place.name == QLatin1String("bonusNote"))
        geometry.setHeight(widget->heightForWidth(geometry.width()));
    QCOMPARE(widget->geometry(), geometry);
    const bool stamp = place.name == QLatin1String("lastUpdatedLabel");
    QCOMPARE(stamp ? QString::fromStdString(std::string{m_window->window->board().stampCaption()})
                   : captionOf(widget),
             place.caption);
    QCOMPARE(widget->isVisible(), place.name != QLatin1String("updatingPanel"));
    // Group boxes and what they hold are bold, but for the bonus note.
    const bool inBox = qobject_cast<const QGroupBox*>(widget) ||
                       qobject_cast<const QGroupBox*>(widget->parentWidget());
    QCOMPARE(widget->font().bold(), inBox && place.name != QLatin1String("bonusNote"));
}

namespace {

const ControlPlace& placeNamed(const std::vector<ControlPlace>& places, const QString& name) {
    const auto found = std::ranges::find(places, name, &ControlPlace::name);
    if (found == places.end())
        throw std::logic_error("no place for " + name.toStdString());
    return *found;
}

// What is wrong with the table's places, or nothing: every control in a box lies inside the
// box's client area, no two siblings overlap (but the updating panel, which covers the table
// while it shows, and the two options, which share one pixel row), the sports box holds its
// buttons with the same margin below the last, the Last Updated box follows below it, and that
// box, the grid and the Account box end on one row, a pixel above the footer.
QString layoutFault(const std::vector<ControlPlace>& places, const Sport& lastSport) {
    for (const ControlPlace& place : places) {
        if (place.parent != QLatin1String("mainWindow") &&
            !QRect{{}, placeNamed(places, place.parent).geometry.size()}.contains(place.geometry))
            return place.name + QStringLiteral(" leaves its box");
        for (const ControlPlace& other : places) {
            if (&other == &place || other.parent != place.parent ||
                place.name == QLatin1String("updatingPanel") ||
                other.name == QLatin1String("updatingPanel"))
                continue;
            const QRect shared = place.geometry.intersected(other.geometry);
            if (!shared.isEmpty() && shared.height() != 1)
                return place.name + QStringLiteral(" overlaps ") + other.name;
        }
    }
    const QRect sportsBox = placeNamed(places, QStringLiteral("sportsBox")).geometry;
    const QRect last = placeNamed(places, sportButtonName(lastSport)).geometry;
    if (sportsBox.height() - 1 - last.bottom() != 9)
        return QStringLiteral("the sports box's margin below its last button");
    const QRect lastUpdated = placeNamed(places, QStringLiteral("lastUpdatedBox")).geometry;
    if (lastUpdated.top() != sportsBox.bottom() + 8)
        return QStringLiteral("the Last Updated box's place below the sports box");
    for (const char* name : {"oddsGrid", "accountBox"})
        if (placeNamed(places, QLatin1String(name)).geometry.bottom() != lastUpdated.bottom())
            return QLatin1String(name) + QStringLiteral(" ends on another row");
    if (placeNamed(places, QStringLiteral("footerLink")).geometry.top() != lastUpdated.bottom() + 2)
        return QStringLiteral("the footer's place");
    return {};
}

} // namespace

// The window's controls keep the table's rules, sit where it says, and every caption fits its
// control.
void ControlsTest::layoutInvariants() {
    const std::vector<ControlPlace> places = controlPlaces();
    QCOMPARE(layoutFault(places, sports().back()), QString{});
    for (const ControlPlace& place : places) {
        const QWidget* widget = m_window->control(qPrintable(place.name));
        QVERIFY2(widget->parentWidget()->rect().contains(widget->geometry()),
                 qPrintable(place.name));
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        if (button) {
            const int needed = button->fontMetrics().horizontalAdvance(button->text()) +
                               button->iconSize().width();
            QVERIFY2(needed < widget->width(), qPrintable(place.name));
        }
        if (const auto* box = qobject_cast<const QGroupBox*>(widget))
            QVERIFY2(box->fontMetrics().horizontalAdvance(box->title()) < box->width(),
                     qPrintable(place.name));
    }
    // The updating panel is created after the grid and lies above it.
    const QObjectList children = m_window->window->children();
    QVERIFY(children.indexOf(m_window->control("updatingPanel")) >
            children.indexOf(m_window->control("oddsGrid")));
}

void ControlsTest::layoutFollowsTheSports_data() {
    QTest::addColumn<int>("sportCount");
    for (const int count : {7, 9, 12})
        QTest::newRow(qPrintable(QString::number(count))) << count;
}

// More sports than the window has move the boxes below them and keep every rule. (The boxes of
// the right-hand column stand where six sports put the left one's, so fewer would not fit;
// layoutInvariants holds the window's own sports to that.)
void ControlsTest::layoutFollowsTheSports() {
    QFETCH(int, sportCount);
    std::vector<std::string> words;
    for (int i = 0; i < sportCount; ++i)
        words.push_back("sport" + std::to_string(i));
    std::vector<Sport> shown;
    for (const std::string& word : words)
        shown.push_back({"Sport", word, "ID", "SP"});

    const std::vector<ControlPlace> places = controlPlaces(shown);

    QCOMPARE(layoutFault(places, shown.back()), QString{});
    const auto buttons =
        static_cast<int>(std::ranges::count(places, ControlKind::SportButton, &ControlPlace::kind));
    QCOMPARE(buttons, sportCount);
}

// An allocation failure ends its event in the error box like any error, in words.
void ControlsTest::outOfMemory() {
    RecordingOutput output;
    runUserEvent(output, [] { throw std::bad_alloc(); });
    QCOMPARE(output.shown, std::vector<std::string>{"error: Out of memory."});
}

void ControlsTest::window() {
    const MainWindow& window = *m_window->window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Brenlow"));
    QCOMPARE(window.size(), windowSize());
    // The footer is the window's last row, as wide as the window.
    const QRect footer = m_window->control("footerLink")->geometry();
    QCOMPARE(footer.width(), window.width());
    QCOMPARE(footer.bottom(), window.height() - 1);
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QVERIFY(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    const QList<QSize> iconSizes = window.windowIcon().availableSizes();
    for (const int size : {16, 24, 32, 48})
        QVERIFY2(iconSizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
}

void ControlsTest::centredByFrame_data() {
    QTest::addColumn<QMargins>("margins");
    QTest::newRow("no_window_manager") << QMargins{};
    QTest::newRow("offscreen") << QMargins{2, 2, 2, 2};
    QTest::newRow("title_bar") << QMargins{1, 21, 1, 1};
    QTest::newRow("wide_left_border") << QMargins{7, 30, 3, 5};
}

// The frame the window manager reports, title bar included, is what sits in the middle of the
// screen's free area; the window shown here is placed that way.
void ControlsTest::centredByFrame() {
    QFETCH(QMargins, margins);
    const QRect available{0, 24, 1024, 744};
    const QSize client{782, 279};
    const QPoint place = frameCentredPosition(available, client, margins);
    const QRect frame{place, client.grownBy(margins)};
    QVERIFY(qAbs(frame.center().x() - available.center().x()) <= 1);
    QVERIFY(qAbs(frame.center().y() - available.center().y()) <= 1);
    const MainWindow& window = *m_window->window;
    QCOMPARE(window.frameGeometry().center(), window.screen()->availableGeometry().center());
}

void ControlsTest::speedButtons_data() {
    QTest::addColumn<QSize>("glyph");
    QTest::addColumn<bool>("sport");
    for (const Sport& sport : sports())
        QTest::newRow(qPrintable(sportButtonName(sport)))
            << (sport.word == "football" ? QSize(17, 17) : QSize(16, 16)) << true;
    for (const char* name :
         {"betNowButton", "moreBetsButton", "updateButton", "signUpButton", "logonButton"})
        QTest::newRow(name) << QSize(16, 16) << false;
}

void ControlsTest::speedButtons() {
    QFETCH(QSize, glyph);
    QFETCH(bool, sport);
    const auto* button = m_window->control<QToolButton>(QTest::currentDataTag());
    QVERIFY(button);
    QVERIFY(button->autoRaise());
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    QCOMPARE(button->icon().isNull(), !glyph.isValid());
    if (glyph.isValid()) {
        QCOMPARE(button->iconSize(), glyph);
        QCOMPARE(button->icon().availableSizes().value(0), glyph);
    }
    QCOMPARE(button->isCheckable(), sport);
    QCOMPARE(button->group() != nullptr, sport);
    if (sport)
        QVERIFY(button->group()->exclusive());
}

// The grid shows every column of the feed's rows side by side without scrolling, each wide
// enough for its title, in rows one pitch apart under a title row of the same pitch; no cell can
// be edited.
void ControlsTest::oddsGrid() {
    auto* grid = m_window->control<QTableView>("oddsGrid");
    QCOMPARE(grid->model()->columnCount(), 6);
    QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
    for (int col = 0; col < grid->model()->columnCount(); ++col) {
        const QString title = grid->model()->headerData(col, Qt::Horizontal).toString();
        QVERIFY2(grid->fontMetrics().horizontalAdvance(title) < grid->columnWidth(col),
                 qPrintable(title));
    }
    QVERIFY(grid->model()->rowCount() >= 1);
    QCOMPARE(grid->rowHeight(0), 16);
    QCOMPARE(grid->horizontalHeader()->height(), grid->rowHeight(0));
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
}

void ControlsTest::fonts() {
    const QFont windowFont = m_window->window->font();
    QCOMPARE(QFontInfo(windowFont).family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(windowFont.pixelSize(), 11);
    QVERIFY(!windowFont.bold());
    const QFont box = m_window->control("sportsBox")->font();
    QCOMPARE(box.pixelSize(), 11);
    QVERIFY(box.bold());
    const QFont note = m_window->control("bonusNote")->font();
    QVERIFY(!note.bold());
}

void ControlsTest::panelAndLabels() {
    const auto* panel = m_window->control<QLabel>("updatingPanel");
    QCOMPARE(panel->frameShape(), QFrame::Panel);
    QCOMPARE(panel->frameShadow(), QFrame::Raised);
    QCOMPARE(panel->lineWidth(), 1);
    QCOMPARE(panel->alignment(), Qt::AlignCenter);
    const auto* footer = m_window->control<QLabel>("footerLink");
    QCOMPARE(footer->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(footer->alignment(), Qt::AlignCenter);
    QVERIFY(m_window->control<QLabel>("lastUpdatedLabel")->wordWrap());
    QVERIFY(m_window->control<QLabel>("lastUpdatedLabel")->alignment() & Qt::AlignHCenter);
    // The bonus note wraps at its width and is tall enough for every line of it.
    const auto* note = m_window->control<QLabel>("bonusNote");
    QVERIFY(note->wordWrap());
    const QRect needed = note->fontMetrics().boundingRect(
        QRect{0, 0, note->width(), 1000}, Qt::TextWordWrap | Qt::AlignHCenter, note->text());
    QVERIFY(needed.width() <= note->width());
    QVERIFY(note->height() >= needed.height());
    // One line, wholly inside the Account box.
    QVERIFY(needed.height() < 2 * note->fontMetrics().height());
    QVERIFY(note->geometry().bottom() < note->parentWidget()->height());
}

void ControlsTest::stampCaption_data() {
    QTest::addColumn<QByteArray>("stampLine");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("underlined");
    QTest::newRow("two lines") << QByteArray("<!--12-12-2026 21:30:05 GMT-->")
                               << QStringLiteral("12-12-2026\n21:30:05 GMT") << QString();
    QTest::newRow("mnemonics and a double ampersand")
        << QByteArray("<!--A&&B&c  xy x & y-->") << QStringLiteral("A&Bc  xy\nx  y")
        << QStringLiteral("c ");
    QTest::newRow("markup shown as text")
        << QByteArray("<!--<b>x</b>  -->") << QStringLiteral("<b>x</b>  \n") << QString();
    QTest::newRow("huge second part shown as far as a label could show it")
        << "<!--12-12-2026 " + QByteArray(100'000, 'x') + "-->"
        << QStringLiteral("12-12-2026\n") + QString(4096, u'x') << QString();
}

// The caption comes from a rebuild, as in the program.
void ControlsTest::stampCaption() {
    QFETCH(QByteArray, stampLine);
    QFETCH(QString, shown);
    QFETCH(QString, underlined);
    TestWindow window{("<?xml?>\n" + stampLine + "\n").constData()};
    QTextDocument document;
    document.setHtml(window.control<QLabel>("lastUpdatedLabel")->text());
    QCOMPARE(document.toPlainText().replace(QChar::LineSeparator, u'\n'), shown);
    QString found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().fontUnderline())
                found += it.fragment().text();
    QCOMPARE(found, underlined);
}

QTEST_MAIN(ControlsTest)
#include "controls_test.moc"
