// A line as an odds line: the odds text must be the runs of "+", "," and "-" with the digits
// after them; American cells are that text; Decimals either converts one integer or refuses.
#include "fuzz_input.h"
#include "odds/odds_cell.h"
#include "platform/errors.h"

#include <cstdlib>
#include <string>

namespace {

std::string referenceOddsText(std::string_view line) {
    line = line.substr(0, line.find('\0'));
    auto isSign = [](char c) { return c == '+' || c == ',' || c == '-'; };
    std::string text;
    size_t i = 0;
    while (i < line.size()) {
        if (!isSign(line[i])) {
            ++i;
            continue;
        }
        while (i < line.size() && isSign(line[i]))
            text += line[i++];
        while (i < line.size() && line[i] >= '0' && line[i] <= '9')
            text += line[i++];
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static PatternEngine patterns;
    const std::string_view line = asText(data, size);
    const std::string expected = referenceOddsText(line);

    if (oddsCell(patterns, line, OddsFormat::American, '.') != expected)
        std::abort();
    std::string decimal;
    try {
        decimal = oddsCell(patterns, line, OddsFormat::Decimals, ',');
    } catch (const ConvertError& error) {
        if (error.what() != "'" + expected + "' is not a valid integer value")
            std::abort();
        return 0;
    }
    if (decimal != decimalOdds(std::stoll(expected), ','))
        std::abort();
    return 0;
}
