/*
 * Declares the main window, whose public handlers take an unused Sender and call one another
 * directly, as FormCreate and the sport handlers call SpeedButton6Click, together with the child
 * controls and the state those handlers share.
 */
#pragma once

#include "odds/odds_table.h"
#include "platform/text_file.h"

#include <QWidget>
#include <memory>
#include <string>

class ClickLabel;
class OddsGrid;
class QAbstractButton;
class QGroupBox;
class QLabel;
class QRadioButton;
class QToolButton;
class StampLabel;
class StringGrid;
class TRegExpr;
class UserOutput;

// The main window: its controls, the wiring of their events, and the module state.
class TForm1 : public QWidget {
public:
    // Creates the controls, then runs FormCreate; its error is shown before the window.
    TForm1(UserOutput& output, std::string exeDir, std::string feedUrl);
    // Defined in the source file, where TRegExpr is a complete type, as the unique_ptr member
    // needs for its deleter.
    ~TForm1() override;

    const StringGrid& grid() const;
    const std::string& labelCaption() const;
    const Selection& selection() const { return m_selection; }

    // Each handler ignores Sender; callers pass the control or form the event came from.
    void FormCreate(QObject* Sender);
    void SpeedButton6Click(QObject* Sender);
    void FormClose(QObject* Sender);
    void RadioButton1Click(QObject* Sender);
    void RadioButton2Click(QObject* Sender);
    void SpeedButton5Click(QObject* Sender);
    void SpeedButton4Click(QObject* Sender);
    void SpeedButton1Click(QObject* Sender);
    void SpeedButton2Click(QObject* Sender);
    void SpeedButton3Click(QObject* Sender);
    void SpeedButton7Click(QObject* Sender);
    void StringGrid1DblClick(QObject* Sender);
    void SpeedButton8Click(QObject* Sender);
    void Label2Click(QObject* Sender);
    void SpeedButton9Click(QObject* Sender);
    void SpeedButton10Click(QObject* Sender);
    void SpeedButton11Click(QObject* Sender);
    void SpeedButton12Click(QObject* Sender);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    using Handler = void (TForm1::*)(QObject*);

    void setUpWindow();
    void createControls();
    void setUpControls();
    void connectEvents();
    void connectClick(QAbstractButton* button, Handler handler);
    void selectSport(const char* CompetitionId, const char* SportType);

    // Owned by their Qt parents and null until createControls sets them; Qt, not this class,
    // deletes them.
    QToolButton *SpeedButton1{}, *SpeedButton2{}, *SpeedButton3{};
    OddsGrid* StringGrid1{};
    QToolButton *SpeedButton4{}, *SpeedButton5{}, *SpeedButton6{};
    QRadioButton *RadioButton1{}, *RadioButton2{};
    QToolButton* SpeedButton7{};
    QGroupBox *GroupBox1{}, *GroupBox2{}, *GroupBox3{};
    QToolButton* SpeedButton8{};
    QGroupBox* GroupBox4{};
    StampLabel* Label1{};
    ClickLabel* Label2{};
    QToolButton *SpeedButton9{}, *SpeedButton10{};
    QLabel* Panel1{};
    QGroupBox* GroupBox5{};
    QToolButton *SpeedButton11{}, *SpeedButton12{};
    QLabel* Label3{};

    // Module state of Unit1.
    TextFile OddsFile;
    // Used only by the update, which receives it together with OddsFile.
    TextFile TempFile;
    Selection m_selection; // CompetitionId, SportType
    // Null before FormCreate and after FormClose; every rebuild dereferences it.
    std::unique_ptr<TRegExpr> RegExp;

    // A reference: the output must outlive the window.
    UserOutput& m_output;
    const std::string m_exeDir;
    const std::string m_feedUrl;
    // Read at construction and again on a locale change; passed to every rebuild.
    char m_decimalSeparator{};
    // Set by the first close request; also given to the update adapter.
    bool m_closed{};
};
