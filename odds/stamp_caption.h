#pragma once

#include "platform/growing_buffer.h"
#include "platform/text_file.h"

#include <string_view>

// The last-updated caption cut out of the feed's stamp line: two parts joined by CR LF. A
// caption cut from a huge stamp line is made in the line's own bytes, so the line is held once.
class StampCaption {
public:
    StampCaption() = default;
    StampCaption(const StampCaption&) = delete;
    StampCaption& operator=(const StampCaption&) = delete;

    std::string_view text() const { return m_text; }
    // Cuts the caption out of the stamp line that `file` has just read.
    void cutFrom(std::string_view stampLine, TextFile& file);

private:
    GrowingBuffer<char> m_bytes;
    std::string_view m_text;
};
