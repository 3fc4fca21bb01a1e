#pragma once

#include "platform/pattern_engine.h"

#include <string>
#include <string_view>

enum class OddsFormat { American, Decimals };

// The signed numbers of an odds line, joined in line order: every match of "[+,-]+\d*".
// Leaves that pattern set on the engine.
std::string oddsText(PatternEngine& patterns, std::string_view line);

// An odds line's cell text: the odds text itself in American format, or the decimal odds it
// stands for. Decimals throws ConvertError when the odds text is not one 32-bit integer.
std::string oddsCell(PatternEngine& patterns, std::string_view line, OddsFormat format,
                     char decimalSeparator);

// Decimal odds of an American value, in the general number format.
std::string decimalOdds(long long american, char decimalSeparator);

// Parses an optional sign and one or more digits into a 32-bit value; throws ConvertError
// with the message "'TEXT' is not a valid integer value" otherwise.
long long parseInteger(std::string_view text);
