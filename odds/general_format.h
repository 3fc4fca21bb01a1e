#pragma once

#include <cstdint>
#include <string>

// Writes numerator/denominator (a value of at least 1) in the general number format with
// `digits` significant digits: the exact value rounded half up, trailing zeros dropped, and
// the exponent form (such as 1E2) when the whole part needs more digits than that. Integer
// arithmetic only, so no binary rounding can creep in.
std::string formatGeneral(std::uint64_t numerator, std::uint64_t denominator, int digits,
                          char decimalSeparator);
