/*
 * Implements the 1-based cut rule once, as a 0-based span, for both strings and views.
 */
#include "odds/cut.h"

#include <algorithm>
#include <stdexcept>

namespace {

struct Span {
    size_t offset = 0;
    size_t length = 0;
};

// The 0-based range that cut removes; an empty range where it removes nothing.
Span removedSpan(size_t size, long long index, long long count) {
    const auto length = static_cast<long long>(size);
    if (length == 0 || index < 1 || index > length || count <= 0)
        return {};
    // For example, size 5, index 4 and count 10 give available 2, so offset 3 and length 2 remove
    // the last two characters.
    const long long available = length - index + 1;
    return {static_cast<size_t>(index - 1), static_cast<size_t>(std::min(count, available))};
}

} // namespace

void cut(std::string& s, long long index, long long count) {
    const Span span = removedSpan(s.size(), index, count);
    s.erase(span.offset, span.length);
}

void cut(std::string_view& s, long long index, long long count) {
    const Span span = removedSpan(s.size(), index, count);
    if (span.length == 0)
        return;
    // A view can only move its ends, so a span touching either end is applied at that end.
    if (span.offset == 0)
        s.remove_prefix(span.length);
    else if (span.offset + span.length == s.size())
        s.remove_suffix(span.length);
    else
        throw std::logic_error("cut: a view cannot lose characters from its middle");
}
