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
