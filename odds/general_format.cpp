#include "odds/general_format.h"

#include <stdexcept>

namespace {

// Adds one to the decimal digit string; returns true when it overflowed into a new digit.
bool incrementDigits(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return false;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
    return true;
}

} // namespace

std::string formatGeneral(std::uint64_t numerator, std::uint64_t denominator, int digits,
                          char decimalSeparator) {
    if (denominator == 0 || numerator < denominator || digits < 1)
        throw std::invalid_argument("formatGeneral: value must be at least 1");

    // The significant digits: the whole part, then as many fraction digits as make one more
    // than `digits`, so that the first dropped digit decides the rounding.
    std::string significant = std::to_string(numerator / denominator);
    int exponent = static_cast<int>(significant.size());
    std::uint64_t remainder = numerator % denominator;
    const size_t wanted = static_cast<size_t>(digits) + 1;
    while (significant.size() < wanted) {
        remainder *= 10;
        significant += static_cast<char>('0' + remainder / denominator);
        remainder %= denominator;
    }
    const char firstDropped = significant[static_cast<size_t>(digits)];
    significant.resize(static_cast<size_t>(digits));
    if (firstDropped >= '5' && incrementDigits(significant)) {
        ++exponent;
        significant.pop_back();
    }
    while (significant.size() > 1 && significant.back() == '0')
        significant.pop_back();

    std::string text;
    if (exponent <= digits) {
        const size_t whole = static_cast<size_t>(exponent);
        text = significant.substr(0, whole);
        text.append(whole - text.size(), '0');
        if (significant.size() > whole) {
            text += decimalSeparator;
            text.append(significant, whole);
        }
    } else {
        text = significant.substr(0, 1);
        if (significant.size() > 1) {
            text += decimalSeparator;
            text.append(significant, 1);
        }
        text += 'E';
        text += std::to_string(exponent - 1);
    }
    return text;
}
