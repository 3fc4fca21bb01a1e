#pragma once

#include <QLabel>
#include <string_view>

// The last-updated label. Its caption is two parts joined by CR LF, shown as two centred
// lines that wrap at word boundaries; '&' marks the next character as a mnemonic (underlined)
// and "&&" shows one '&'.
class StampLabel : public QLabel {
public:
    explicit StampLabel(QWidget* parent);

    void setCaption(std::string_view caption);
};
