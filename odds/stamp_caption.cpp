#include "odds/stamp_caption.h"

#include "odds/cut.h"

#include <cstring>
#include <string_view>
#include <utility>

namespace {

// The stamp line is "<!--", the date, a space, the time and zone, then "-->":
// "<!--12-12-2026 21:30:05 GMT-->". The caption shows the date over the time.
constexpr long long CommentOpenWidth = 4;
constexpr long long DateWidth = 10;
constexpr long long CommentCloseWidth = 3;
// The 1-based position of the date's last character.
constexpr long long DateEnd = CommentOpenWidth + DateWidth;

constexpr std::string_view LineBreak = "\r\n";

struct StampParts {
    std::string_view date;
    std::string_view time;
};

// Each part is what its two cuts leave of the stamp line, however short the line is.
StampParts stampParts(std::string_view stampLine) {
    std::string_view date = stampLine;
    cutFrom(date, DateEnd + 1);
    cutFirst(date, CommentOpenWidth);
    std::string_view time = stampLine;
    cutLast(time, CommentCloseWidth);
    // The comment's opening, the date and the space after it.
    cutFirst(time, DateEnd + 1);
    return {date, time};
}

} // namespace

void StampCaption::cutFrom(std::string_view stampLine, TextFile& file) {
    const StampParts parts = stampParts(stampLine);
    GrowingBuffer<char> line = file.takeLongLine();
    if (line.size() != 0 && !parts.time.empty()) {
        // A huge stamp line is held once: the time stays where it is in the line, and the date
        // moves up to end just before it, with the line break between.
        char* time = line.data() + (parts.time.data() - line.data());
        char* caption = time - LineBreak.size() - parts.date.size();
        std::memmove(caption, parts.date.data(), parts.date.size());
        LineBreak.copy(time - LineBreak.size(), LineBreak.size());
        m_text = {caption, parts.date.size() + LineBreak.size() + parts.time.size()};
        m_bytes = std::move(line);
        return;
    }
    GrowingBuffer<char> caption;
    char* out = caption.extend(parts.date.size() + LineBreak.size() + parts.time.size());
    out += parts.date.copy(out, parts.date.size());
    out += LineBreak.copy(out, LineBreak.size());
    parts.time.copy(out, parts.time.size());
    m_bytes = std::move(caption);
    m_text = {m_bytes.data(), m_bytes.size()};
}
