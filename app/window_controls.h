#pragma once

#include <string_view>
#include <utility>
#include <vector>

class ClickLabel;
class OddsGrid;
class QLabel;
class QRadioButton;
class QToolButton;
class QWidget;
class StampLabel;

// The controls the window wires, each as what it is, filled as createControls() makes them from
// the control table (control_layout.h), so that none is ever fetched back by its name.
struct WindowControls {
    ClickLabel* footerLink{};
    OddsGrid* oddsGrid{};
    QLabel* updatingPanel{};
    QRadioButton* americanOption{};
    QRadioButton* decimalOption{};
    QToolButton* betNowButton{};
    QToolButton* moreBetsButton{};
    StampLabel* lastUpdatedLabel{};
    QToolButton* updateButton{};
    QToolButton* signUpButton{};
    QToolButton* logonButton{};
    QLabel* bonusNote{};
    std::vector<QToolButton*> sportButtons; // in the order of sports()
    // Each control that a brenlow-cli word works, with its word, in the order of the table.
    std::vector<std::pair<std::string_view, QWidget*>> actions;

    // The control that brenlow-cli's `word` works; nullptr for a word that works none.
    QWidget* forAction(std::string_view word) const;
};
