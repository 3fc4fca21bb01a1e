#pragma once

#include <string>
#include <string_view>

// cut(s, index, count) removes `count` characters of `s` at the 1-based position `index`.
// Nothing is removed when `s` is empty, `index` is below 1 or past the end, or `count` is not
// positive; a count that runs past the end removes up to the end.
void cut(std::string& s, long long index, long long count);

// The same rule on a view, for the scanner's working line, which is only ever shortened at
// its start or at its end. A removal strictly inside the view cannot be represented and
// throws std::logic_error.
void cut(std::string_view& s, long long index, long long count);

// The cuts the line rules make, by what they remove. Each is one cut with the arguments written
// out, so a shorter line than expected loses what that cut would take from it, and no more.

// The first `count` characters: cut(s, 1, count).
inline void cutFirst(std::string_view& s, long long count) {
    cut(s, 1, count);
}

// The last `count` characters: cut(s, Length - count + 1, count).
inline void cutLast(std::string_view& s, long long count) {
    cut(s, static_cast<long long>(s.size()) - count + 1, count);
}

// Everything from the 1-based position `index` on: cut(s, index, Length - index + 1).
inline void cutFrom(std::string_view& s, long long index) {
    cut(s, index, static_cast<long long>(s.size()) - index + 1);
}
