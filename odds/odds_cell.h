#pragma once

#include "platform/pattern_engine.h"

#include <string>
#include <string_view>

enum class OddsFormat { American, Decimals };

// An odds line's cell text: its odds text (the signed numbers of the line joined in line order:
// every match of "[+,-]+\d*") in American format, or the decimal odds it stands for. Decimals
// throws ConvertError when the odds text is not one 32-bit integer.
std::string oddsCell(PatternEngine& patterns, std::string_view line, OddsFormat format,
                     char decimalSeparator);

// An odds text as its cell shows it: unchanged in American format, or the decimal odds it
// stands for. Decimals throws ConvertError when the odds text is not one 32-bit integer.
std::string formattedOdds(std::string_view oddsText, OddsFormat format, char decimalSeparator);

// The American value of an odds text: an optional sign and one or more digits, as a 32-bit
// value. Throws ConvertError for any other text.
long long americanValue(std::string_view oddsText);

// Decimal odds of an American value, in the general number format.
std::string decimalOdds(long long american, char decimalSeparator);
