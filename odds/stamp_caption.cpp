#include "odds/stamp_caption.h"

#include "odds/cut.h"

#include <cstring>
#include <utility>

namespace {

// From this length on the parts are bytes 4 to 13 and 15 to the fourth last of the line.
constexpr size_t WholeStampLine = 18;

} // namespace

void StampCaption::cutFrom(std::string_view stampLine, TextFile& file) {
    GrowingBuffer<char> line = file.takeLongLine();
    const size_t size = stampLine.size();
    if (line.size() != 0 && size >= WholeStampLine) {
        // The second part stays where it is; the first moves up to meet it.
        char* begin = line.data() + (stampLine.data() - line.data());
        std::memmove(begin + 3, begin + 4, 10);
        std::memcpy(begin + 13, "\r\n", 2);
        m_text = {begin + 3, size - 6};
        m_bytes = std::move(line);
        return;
    }
    const auto L = static_cast<long long>(size);
    std::string_view first = stampLine;
    cut(first, 15, L - 14);
    cut(first, 1, 4);
    std::string_view second = stampLine;
    cut(second, L - 2, 3);
    cut(second, 1, 15);
    GrowingBuffer<char> caption;
    char* out = caption.extend(first.size() + 2 + second.size());
    first.copy(out, first.size());
    std::memcpy(out + first.size(), "\r\n", 2);
    second.copy(out + first.size() + 2, second.size());
    m_bytes = std::move(caption);
    m_text = {m_bytes.data(), m_bytes.size()};
}
