/*
 * Compares PlainTextFinder with std::string_view::find for every needle at every start offset of
 * random subjects, including the empty needle and offsets past the end. It also checks
 * foundBeforeNul against a search limited to the text before the first NUL. isPlainText must
 * accept literal tag text and reject any regex syntax.
 */
#include "platform/plain_text_finder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using namespace std::string_literals;

// Every needle at every start offset in every subject must agree with string_view::find.
TEST(PlainTextFinder, FindsWhatStringViewFindFinds) {
    const std::string needles[] = {
        "", "<", "<Match", "</Competition>", "<line name=\"odds1\">", "aa", "aab", "Z", "\0x"s};
    // A fixed seed, so a failing subject comes back on every run.
    std::mt19937 random{3};
    const std::string alphabet = "<>/aZbM\"\0atch"s;
    for (int round = 0; round < 400; ++round) {
        std::string subject;
        const size_t size = random() % 40;
        for (size_t i = 0; i < size; ++i)
            subject += alphabet[random() % alphabet.size()];
        // Every third round a needle is planted somewhere in the subject, so even the longer
        // needles are found in some rounds.
        if (round % 3 == 0)
            subject.insert(random() % (subject.size() + 1), needles[random() % std::size(needles)]);
        for (const std::string& needle : needles) {
            const PlainTextFinder finder{needle};
            // from runs to one past the end, where both searches must give npos.
            for (size_t from = 0; from <= subject.size() + 1; ++from)
                ASSERT_EQ(finder.find(subject, from), std::string_view{subject}.find(needle, from))
                    << "needle '" << needle << "' in '" << subject << "' from " << from;
            // c_str stops at the first NUL, giving the part of the subject that foundBeforeNul may
            // search.
            const std::string_view visible{subject.c_str()};
            ASSERT_EQ(finder.foundBeforeNul(subject),
                      visible.find(needle) != std::string_view::npos)
                << "needle '" << needle << "' in '" << subject << "'";
        }
    }
}

TEST(PlainTextFinder, EmptySubject) {
    EXPECT_EQ(PlainTextFinder{"x"}.find({}), std::string_view::npos);
    // The empty needle is found at 0, even in an empty subject.
    EXPECT_EQ(PlainTextFinder{""}.find({}), 0u);
    EXPECT_TRUE(PlainTextFinder{""}.foundBeforeNul({}));
    EXPECT_FALSE(PlainTextFinder{"x"}.foundBeforeNul({}));
}

TEST(PlainTextFinder, PatternSyntaxIsNotPlainText) {
    EXPECT_TRUE(isPlainText("<Competition id=\"SOC\" sprtyp=\"FB"));
    for (const char* pattern : {"a.b", "\\d", "a+", "[x]", "(a)", "a|b", "^a", "a$", "a?", "{1}"})
        EXPECT_FALSE(isPlainText(pattern)) << pattern;
}

} // namespace
