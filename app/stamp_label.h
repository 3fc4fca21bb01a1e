#pragma once

#include <QLabel>
#include <string>

// The last-updated label. Its caption is two parts joined by CR LF, shown as two centred
// lines that wrap at word boundaries; '&' marks the next character as a mnemonic (underlined)
// and "&&" shows one '&'.
class StampLabel : public QLabel {
public:
    explicit StampLabel(QWidget* parent);

    const std::string& caption() const { return m_caption; }
    void setCaption(std::string caption);

private:
    std::string m_caption;
};
