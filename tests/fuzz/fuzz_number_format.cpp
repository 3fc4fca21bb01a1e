// Any 32-bit American value: its decimal odds, read back, must be the exact value (v >= 0) or
// the exact value rounded half up to two significant digits (v < 0).
#include "fuzz_input.h"
#include "odds/odds_cell.h"

#include <cstdlib>
#include <cstring>

namespace {

using Wide = __int128;

Wide power10(int n) {
    Wide p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// The printed value as digits / 10^scale.
struct Printed {
    Wide digits = 0;
    int scale = 0;
};

Printed parsePrinted(const std::string& text) {
    Printed printed;
    int exponent = 0;
    bool fraction = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            fraction = true;
        } else if (c == 'E') {
            exponent = std::atoi(text.c_str() + i + 1);
            break;
        } else if (c >= '0' && c <= '9') {
            printed.digits = printed.digits * 10 + (c - '0');
            if (fraction)
                ++printed.scale;
        } else {
            std::abort();
        }
    }
    printed.scale -= exponent;
    if (printed.scale < 0) {
        printed.digits *= power10(-printed.scale);
        printed.scale = 0;
    }
    return printed;
}

int wholeDigits(Wide numerator, Wide denominator) {
    int digits = 0;
    for (Wide whole = numerator / denominator; whole > 0; whole /= 10)
        ++digits;
    return digits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size != sizeof(std::int32_t))
        return 0;
    std::int32_t v;
    std::memcpy(&v, data, sizeof v);
    const Printed printed = parsePrinted(decimalOdds(v, '.'));

    const Wide numerator = v >= 0 ? Wide{v} + 100 : -Wide{v} + 100;
    const Wide denominator = v >= 0 ? Wide{100} : -Wide{v};
    // printed - exact, scaled to whole numbers: digits * d - n * 10^scale.
    const Wide scaledPower = power10(printed.scale);
    Wide difference = printed.digits * denominator - numerator * scaledPower;
    if (v >= 0) {
        if (difference != 0)
            std::abort();
        return 0;
    }
    // Half a unit in the second significant digit, on the same scale.
    const int unitExponent = wholeDigits(numerator, denominator) - 2;
    const Wide twiceUnit =
        denominator * scaledPower * (unitExponent >= 0 ? power10(unitExponent) : 1);
    const Wide twiceDifference = 2 * difference * (unitExponent < 0 ? power10(-unitExponent) : 1);
    if (twiceDifference < -twiceUnit || twiceDifference > twiceUnit)
        std::abort();
    // Round half up: an exact tie must have gone up.
    if (twiceDifference == -twiceUnit)
        std::abort();
    return 0;
}
