/*
 * Turns an odds line into the text a cell shows: the line's signed numbers joined together, or,
 * for decimal odds, that text parsed as a 32-bit integer and converted with formatGeneral.
 */
#include "odds/get_odds.h"

#include "odds/general_format.h"
#include "platform/errors.h"

#include <cstdint>

namespace {

constexpr std::string_view OddsPattern = "[+,-]+\\d*";

[[noreturn]] void notAnInteger(std::string_view text) {
    throw ConvertError("'" + std::string(text) + "' is not a valid integer value");
}

} // namespace

std::string oddsText(TRegExpr& RegExp, std::string_view line) {
    std::string text;
    RegExp.setExpression(OddsPattern);
    // A line without a sign gives an empty text, which parseInteger rejects.
    for (bool found = RegExp.exec(line); found; found = RegExp.execNext())
        text += RegExp.match();
    return text;
}

long long parseInteger(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty())
        notAnInteger(text);
    // The magnitude may reach 2147483648 only when negative, so -2147483648 passes and +2147483648
    // throws. Checking after each digit keeps value from overflowing.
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
    // For example, -110 gives 210/110 with 2 digits: 1.909 becomes 1.9, since the first dropped
    // digit is 0. +150 gives 250/100, written as 2.5.
    const auto magnitude = static_cast<std::uint64_t>(-american);
    return formatGeneral(magnitude + 100, magnitude, 2, decimalSeparator);
}

std::string GetOdds(TRegExpr& RegExp, std::string_view line, OddsFormat format,
                    char decimalSeparator) {
    std::string text = oddsText(RegExp, line);
    if (format == OddsFormat::American)
        return text;
    return decimalOdds(parseInteger(text), decimalSeparator);
}
