#include "app_test_support.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

// The window as built, control by control, against its layout.
class ControlsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void control_data();
    void control();
    void controlsAreChildrenInDeclaredPlaces();
    void window();
    void speedButtons_data();
    void speedButtons();
    void oddsTable();
    void fonts();
    void panelAndLabels();
    void stampCaption_data();
    void stampCaption();

private:
    std::unique_ptr<TestWindow> m_window;
};

void ControlsTest::initTestCase() {
    m_window = std::make_unique<TestWindow>(nullptr);
    m_window->form->show();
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
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("autoSize");

    const QString footer = QString::fromUtf8(
        "www.brenlow.example  \u2013  Copyright \u00a9 2026 Brenlow. All rights reserved.  \u2013  "
        "support@brenlow.example");
    const struct {
        const char* name;
        const char* parent;
        QRect geometry;
        const char* caption;
        bool visible;
        bool bold;
        bool autoSize = false;
    } rows[] = {
        {"SpeedButton6", "Form1", {578, 82, 121, 33}, "START", false, false},
        {"Label2", "Form1", {0, 266, 782, 13}, nullptr, true, false},
        {"StringGrid1", "Form1", {138, 2, 505, 263}, "", true, false},
        {"GroupBox1", "Form1", {3, 8, 129, 169}, "Select Sports", true, true},
        {"GroupBox2", "Form1", {651, 96, 129, 57}, "Bets Type", true, true},
        {"GroupBox3", "Form1", {651, 8, 129, 81}, "Bet Now", true, true},
        {"GroupBox4", "Form1", {3, 184, 129, 81}, "Last Updated", true, true},
        {"Panel1", "Form1", {280, 104, 201, 41}, "Updating....", false, false},
        {"GroupBox5", "Form1", {651, 160, 129, 105}, "Account", true, true},
        {"SpeedButton10", "GroupBox1", {7, 18, 113, 22}, "Football", true, true},
        {"SpeedButton1", "GroupBox1", {7, 42, 113, 22}, "Soccer", true, true},
        {"SpeedButton2", "GroupBox1", {7, 66, 113, 22}, "Basketball", true, true},
        {"SpeedButton3", "GroupBox1", {7, 90, 113, 22}, "Baseball", true, true},
        {"SpeedButton7", "GroupBox1", {7, 114, 113, 22}, "Tennis", true, true},
        {"SpeedButton9", "GroupBox1", {7, 138, 113, 22}, "Golf", true, true},
        {"RadioButton1", "GroupBox2", {10, 16, 113, 17}, "American", true, true},
        {"RadioButton2", "GroupBox2", {10, 32, 113, 17}, "Decimals", true, true},
        {"SpeedButton4", "GroupBox3", {7, 13, 113, 40}, "BET NOW", true, true},
        {"SpeedButton5", "GroupBox3", {7, 56, 113, 21}, "More Bets", true, true},
        {"Label1", "GroupBox4", {8, 16, 113, 33}, "", true, true},
        {"SpeedButton8", "GroupBox4", {7, 51, 113, 22}, "Update", true, true},
        {"SpeedButton11", "GroupBox5", {8, 16, 113, 41}, "SIGN-UP", true, true},
        {"SpeedButton12", "GroupBox5", {8, 60, 113, 22}, "Logon", true, true},
        {"Label3", "GroupBox5", {5, 84, 121, 16}, "sign-up to get $20 bonus", true, false, true},
    };
    for (const auto& row : rows)
        QTest::newRow(row.name) << QString::fromLatin1(row.parent) << row.geometry
                                << (row.caption ? QString::fromLatin1(row.caption) : footer)
                                << row.visible << row.bold << row.autoSize;
}

void ControlsTest::control() {
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(bool, visible);
    QFETCH(bool, bold);
    QFETCH(bool, autoSize);

    const QWidget* widget = m_window->control(QTest::currentDataTag());
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    // A control that sizes itself to its text keeps its place and width; its height follows
    // the wrapped text.
    if (autoSize)
        geometry.setHeight(widget->heightForWidth(geometry.width()));
    QCOMPARE(widget->geometry(), geometry);
    const bool stamp = widget->objectName() == QLatin1String("Label1");
    QCOMPARE(stamp ? QString::fromStdString(m_window->form->labelCaption()) : captionOf(widget),
             caption);
    QCOMPARE(widget->isVisible(), visible);
    QCOMPARE(widget->font().bold(), bold);
}

void ControlsTest::controlsAreChildrenInDeclaredPlaces() {
    // Panel1 is created after the table and lies above it.
    const QWidget* form = m_window->form.get();
    const QObjectList children = form->children();
    QVERIFY(children.indexOf(m_window->control("Panel1")) >
            children.indexOf(m_window->control("StringGrid1")));
}

void ControlsTest::window() {
    const TForm1& form = *m_window->form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Brenlow"));
    QCOMPARE(form.size(), QSize(782, 279));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    const QList<QSize> iconSizes = form.windowIcon().availableSizes();
    for (const int size : {16, 24, 32, 48})
        QVERIFY2(iconSizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
}

void ControlsTest::speedButtons_data() {
    QTest::addColumn<QSize>("glyph");
    QTest::addColumn<bool>("sport");
    QTest::newRow("SpeedButton10") << QSize(17, 17) << true;
    for (const char* name :
         {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton7", "SpeedButton9"})
        QTest::newRow(name) << QSize(16, 16) << true;
    for (const char* name :
         {"SpeedButton4", "SpeedButton5", "SpeedButton8", "SpeedButton11", "SpeedButton12"})
        QTest::newRow(name) << QSize(16, 16) << false;
    QTest::newRow("SpeedButton6") << QSize() << false;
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

void ControlsTest::oddsTable() {
    const auto* table = m_window->control<QTableView>("StringGrid1");
    QCOMPARE(table->model()->columnCount(), 6);
    const int widths[] = {110, 129, 40, 36, 37, 121};
    for (int col = 0; col < 6; ++col)
        QCOMPARE(table->columnWidth(col), widths[col]);
    QCOMPARE(table->verticalHeader()->defaultSectionSize(), 15);
    QCOMPARE(table->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QVERIFY(table->verticalHeader()->isHidden());
    QCOMPARE(table->horizontalHeader()->height(), 15);
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table->selectionMode(), QAbstractItemView::ContiguousSelection);
    QCOMPARE(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    QVERIFY(table->focusPolicy() & Qt::TabFocus);
}

void ControlsTest::fonts() {
    const QFont window = m_window->form->font();
    QCOMPARE(QFontInfo(window).family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(window.pixelSize(), 11);
    QVERIFY(!window.bold());
    const QFont box = m_window->control("GroupBox1")->font();
    QCOMPARE(box.pixelSize(), 11);
    QVERIFY(box.bold());
    const QFont note = m_window->control("Label3")->font();
    QVERIFY(!note.bold());
}

void ControlsTest::panelAndLabels() {
    const auto* panel = m_window->control<QLabel>("Panel1");
    QCOMPARE(panel->frameShape(), QFrame::Panel);
    QCOMPARE(panel->frameShadow(), QFrame::Raised);
    QCOMPARE(panel->lineWidth(), 1);
    QCOMPARE(panel->alignment(), Qt::AlignCenter);
    const auto* footer = m_window->control<QLabel>("Label2");
    QCOMPARE(footer->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(footer->alignment(), Qt::AlignCenter);
    QVERIFY(m_window->control<QLabel>("Label1")->wordWrap());
    QVERIFY(m_window->control<QLabel>("Label1")->alignment() & Qt::AlignHCenter);
    // The bonus note wraps at its width and is tall enough for every line of it.
    const auto* note = m_window->control<QLabel>("Label3");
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
}

// The caption comes from a rebuild, as in the program.
void ControlsTest::stampCaption() {
    QFETCH(QByteArray, stampLine);
    QFETCH(QString, shown);
    QFETCH(QString, underlined);
    TestWindow window{("<?xml?>\n" + stampLine + "\n").constData()};
    QTextDocument document;
    document.setHtml(window.control<QLabel>("Label1")->text());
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
