/*
 * Runs one table of cases through both overloads of cut. On a std::string the result must match
 * the expected text, and on a std::string_view it must match the string's result or throw
 * std::logic_error. The table shows that index is 1-based and that an index outside 1..size, or a
 * count of zero or less, leaves the text as it is.
 */
#include "odds/cut.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct CutCase {
    const char* name;
    const char* text;
    long long index;
    long long count;
    const char* expected;
};

const CutCase cutCases[] = {
    {"middle", "abcdef", 3, 2, "abef"},
    {"from_start", "abcdef", 1, 2, "cdef"},
    {"count_past_end_removes_to_end", "abcdef", 4, 100, "abc"},
    {"last_character", "abcdef", 6, 1, "abcde"},
    {"everything", "abcdef", 1, 6, ""},
    {"index_zero_removes_nothing", "abcdef", 0, 2, "abcdef"},
    {"negative_index_removes_nothing", "abcdef", -3, 5, "abcdef"},
    {"index_past_end_removes_nothing", "abcdef", 7, 1, "abcdef"},
    {"zero_count_removes_nothing", "abcdef", 2, 0, "abcdef"},
    {"negative_count_removes_nothing", "abcdef", 2, -1, "abcdef"},
    {"empty_text", "", 1, 1, ""},
};

class CutTest : public testing::TestWithParam<CutCase> {};

TEST_P(CutTest, StringFollowsTheRule) {
    std::string s = GetParam().text;
    cut(s, GetParam().index, GetParam().count);
    EXPECT_EQ(s, GetParam().expected);
}

TEST_P(CutTest, ViewAgreesWithStringWhereItCanCut) {
    const CutCase& c = GetParam();
    std::string_view view = c.text;
    std::string s = c.text;
    cut(s, c.index, c.count);
    // A view can only drop a prefix or a suffix. Index 3 with count 2 on six letters ends at
    // letter 4, so it throws, while index 6 with count 1 ends at letter 6 and succeeds.
    const bool middle =
        c.index > 1 && c.count > 0 && c.index + c.count - 1 < static_cast<long long>(view.size());
    if (middle) {
        EXPECT_THROW(cut(view, c.index, c.count), std::logic_error);
    } else {
        cut(view, c.index, c.count);
        EXPECT_EQ(view, s);
    }
}

INSTANTIATE_TEST_SUITE_P(Rule, CutTest, testing::ValuesIn(cutCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
