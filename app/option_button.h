#pragma once

#include <QRadioButton>

// An odds-format option. The whole control's area takes the click, not only its circle and
// caption, as the user expects from an option of this size.
class OptionButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};
