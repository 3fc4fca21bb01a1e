/*
 * Produces odds cell texts from feed lines through the shared pattern engine. oddsText gathers
 * every signed number of the line, americanValue parses it within 32-bit bounds, and decimalOdds
 * writes the matching decimal odds through formatGeneral.
 */
#include "odds/odds_cell.h"

#include "odds/general_format.h"
#include "platform/errors.h"

#include <cstdint>

namespace {

constexpr std::string_view OddsPattern = "[+,-]+\\d*";

[[noreturn]] void notAnInteger(std::string_view text) {
    throw ConvertError("'" + std::string(text) + "' is not a valid integer value");
}

std::string oddsText(PatternEngine& patterns, std::string_view line) {
    std::string text;
    // The pattern is set on every call, because the table scanner sets its own patterns on the
    // same engine between calls.
    patterns.setPattern(OddsPattern);
    for (bool found = patterns.find(line); found; found = patterns.findNext())
        text += patterns.matchedText();
    return text;
}

} // namespace

long long americanValue(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty())
        notAnInteger(text);
    // A negative value may reach 2147483648, a positive one only 2147483647. The check after each
    // digit also stops a long digit string before it can overflow.
    const long long limit = negative ? 2147483648LL : 2147483647LL;
    long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            notAnInteger(text);
        value = value * 10 + (c - '0');
        if (value > limit)
            notAnInteger(text);
    }
    return negative ? -value : value;
}

std::string decimalOdds(long long american, char decimalSeparator) {
    // 1 + v/100 for v >= 0, written with 15 digits; 1 + 100/|v| for v < 0, with 2.
    if (american >= 0)
        return formatGeneral(static_cast<std::uint64_t>(american) + 100, 100, 15, decimalSeparator);
    // For example, -200 gives 300/200, written as 1.5; -300 gives 400/300, which is 1.333 and
    // rounds to 2 digits as 1.3.
    const auto magnitude = static_cast<std::uint64_t>(-american);
    return formatGeneral(magnitude + 100, magnitude, 2, decimalSeparator);
}

std::string formattedOdds(std::string_view text, OddsFormat format, char decimalSeparator) {
    if (format == OddsFormat::American)
        return std::string{text};
    return decimalOdds(americanValue(text), decimalSeparator);
}

std::string oddsCell(PatternEngine& patterns, std::string_view line, OddsFormat format,
                     char decimalSeparator) {
    std::string text = oddsText(patterns, line);
    // American returns the joined text as it is, so a line with no sign gives an empty cell rather
    // than an error.
    if (format == OddsFormat::American)
        return text;
    return formattedOdds(text, format, decimalSeparator);
}
