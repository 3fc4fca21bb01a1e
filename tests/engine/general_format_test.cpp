/*
 * Tests formatGeneral, which prints the fraction numerator/denominator to a given number of
 * significant digits with a given separator, and decimalOdds, which builds on it. reference
 * computes the same text with 128-bit integers and no floating point. It serves as the oracle for
 * exhaustive sweeps of American odds and for random fractions, while a short table pins known
 * outputs, including exponent forms and values that round up.
 */
#include "odds/general_format.h"
#include "odds/odds_cell.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace {

using Wide = unsigned __int128;

// The largest product is top, up to 2^64 times 10^15 (about 1.8e34), which still fits under 2^128.
Wide power10(int n) {
    Wide p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// The loop is do-while so that a zero value still yields "0".
std::string digitsOf(Wide value) {
    std::string text;
    do {
        text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return text;
}

// The general format worked out another way: scale the exact fraction to a P-digit integer,
// round half up by adding half the divisor, and only then lay the digits out.
std::string reference(std::uint64_t numerator, std::uint64_t denominator, int p, char sep) {
    // e is the count of integer digits of the value; for example, 725/100 has quotient 7, so e is
    // 1.
    int e = static_cast<int>(digitsOf(numerator / denominator).size());
    Wide top = numerator;
    Wide bottom = denominator;
    // After scaling, top/bottom equals the value times 10^(p-e) and lies between 10^(p-1) and
    // 10^p.
    if (p >= e)
        top *= power10(p - e);
    else
        bottom *= power10(e - p);
    // (2t+b)/(2b) equals floor(t/b + 1/2). For 725/100 with p=2, top is 7250, and (14500+100)/200
    // gives 73, printed as "7.3".
    Wide scaled = (2 * top + bottom) / (2 * bottom);
    // Rounding can carry to 10^p. For 995/100 with p=2, scaled reaches 100, so it becomes 10 with
    // e=2, printed as "10".
    if (scaled == power10(p)) {
        scaled /= 10;
        ++e;
    }
    std::string mantissa = digitsOf(scaled);
    while (mantissa.size() > 1 && mantissa.back() == '0')
        mantissa.pop_back();
    // With more integer digits than p, the exponent form is used. For 123456 with p=3, e is 6 and
    // the mantissa is 123, giving "1.23E5".
    if (e > p) {
        std::string text = mantissa.substr(0, 1);
        if (mantissa.size() > 1)
            text += sep + mantissa.substr(1);
        return text + "E" + std::to_string(e - 1);
    }
    // Otherwise the integer part is padded with zeros, so mantissa "1" with e=2 becomes "10".
    std::string text = mantissa.substr(0, static_cast<size_t>(e));
    text.append(static_cast<size_t>(e) - text.size(), '0');
    if (mantissa.size() > static_cast<size_t>(e))
        text += sep + mantissa.substr(static_cast<size_t>(e));
    return text;
}

struct FormatCase {
    std::uint64_t numerator;
    std::uint64_t denominator;
    int digits;
    const char* text;
};

const FormatCase formatCases[] = {
    {725, 100, 2, "7.3"},     {225, 100, 2, "2.3"},
    {105, 100, 2, "1.1"},     {101, 1, 2, "1E2"},
    {995, 100, 2, "10"},      {9999, 1, 2, "1E4"},
    {1, 1, 15, "1"},          {10, 1, 2, "10"},
    {123456, 1, 3, "1.23E5"}, {1000, 3, 4, "333.3"},
    {2, 1, 1, "2"},           {95, 10, 1, "1E1"},
    {1, 1, 1, "1"},           {2147483747, 100, 15, "21474837.47"},
};

TEST(GeneralFormat, KnownValues) {
    for (const FormatCase& c : formatCases)
        EXPECT_EQ(formatGeneral(c.numerator, c.denominator, c.digits, '.'), c.text)
            << c.numerator << "/" << c.denominator << " with " << c.digits << " digits";
}

TEST(GeneralFormat, EveryNegativeOddsUpTo100000AgreesWithReference) {
    // Negative American odds -m convert to (m+100)/m at two significant digits.
    for (std::uint64_t m = 1; m <= 100000; ++m)
        ASSERT_EQ(decimalOdds(-static_cast<long long>(m), '.'), reference(m + 100, m, 2, '.'))
            << "-" << m;
}

TEST(GeneralFormat, EveryPositiveOddsUpTo100000IsExact) {
    // Positive odds v convert to (v+100)/100 at 15 digits, which is exact for this range.
    for (std::uint64_t v = 0; v <= 100000; ++v)
        ASSERT_EQ(decimalOdds(static_cast<long long>(v), '.'), reference(v + 100, 100, 15, '.'))
            << "+" << v;
}

TEST(GeneralFormat, RandomFractionsAndDigitCountsAgreeWithReference) {
    std::mt19937_64 random{20261212};
    std::uniform_int_distribution<std::uint64_t> denominators{1, 1ULL << 32};
    std::uniform_int_distribution<int> digitCounts{1, 15};
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t d = denominators(random);
        // n lies between d and 51d, so each value is between 1 and 51.
        const std::uint64_t n = d + std::uniform_int_distribution<std::uint64_t>{0, d * 50}(random);
        const int p = digitCounts(random);
        ASSERT_EQ(formatGeneral(n, d, p, ','), reference(n, d, p, ','))
            << n << "/" << d << " " << p;
    }
}

TEST(GeneralFormat, FullRangeOddsAgreeWithReference) {
    std::mt19937_64 random{7};
    std::uniform_int_distribution<long long> values{-2147483648LL, 2147483647LL};
    for (int i = 0; i < 200000; ++i) {
        const long long v = values(random);
        const std::string expected =
            v >= 0 ? reference(static_cast<std::uint64_t>(v) + 100, 100, 15, '.')
                   : reference(static_cast<std::uint64_t>(-v) + 100, static_cast<std::uint64_t>(-v),
                               2, '.');
        ASSERT_EQ(decimalOdds(v, '.'), expected) << v;
    }
}

} // namespace
