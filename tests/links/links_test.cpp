/*
 * Checks the fixed addresses the links module builds. Each sport in the sports table gets a
 * bet-now address that ends with its raw sport code and holds exactly two question marks. The
 * sign-up, logon and maker addresses are compared whole.
 */
#include "links/links.h"
#include "odds/sports.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Site root that every address except the maker's begins with.
const std::string Operator = "http://www.tessarine.example";

TEST(Links, BetNowEndsWithTheSportCodeUnencoded) {
    EXPECT_EQ(links::betNowAddress("FB"),
              Operator + "/sportsbook/cgi-win-2/qxrefer.exe?ispref=velmar;redir="
                         "/sportsbook/cgi-win-2/qxwww.exe?scrncd=BO;sprtyp=FB");
    // The redirect target is not percent-encoded, so its own query mark stays literal: one for the
    // referrer, one for the target.
    EXPECT_EQ(std::ranges::count(links::betNowAddress("BK"), '?'), 2);
}

class BetNowOfSport : public testing::TestWithParam<Sport> {};

TEST_P(BetNowOfSport, OpensTheBetPageOfItsSportCode) {
    const std::string address = links::betNowAddress(GetParam().sportCode);
    EXPECT_TRUE(address.ends_with(";sprtyp=" + std::string(GetParam().sportCode))) << address;
    EXPECT_EQ(std::ranges::count(address, '?'), 2);
}

// Each sport's word becomes the test instance name, so the words must be distinct and valid as
// GoogleTest names.
INSTANTIATE_TEST_SUITE_P(Sports, BetNowOfSport, testing::ValuesIn(sports()),
                         [](const auto& info) { return std::string(info.param.word); });

TEST(Links, SignUpHoldsThreeQuestionMarks) {
    const std::string address = links::signUpAddress();
    EXPECT_EQ(address, Operator + "/sportsbook/cgi-win-2/qxrefer.exe?ispref=velmar;redir="
                                  "/sportsbook/cgi-win-2/qxbframe.exe?qbtitle=signup;"
                                  "frameref=qxreq.exe?newsignup");
    // The frame reference nests a third query inside the redirect target's.
    EXPECT_EQ(std::ranges::count(address, '?'), 3);
}

TEST(Links, LogonEndsWithSemicolon) {
    EXPECT_EQ(links::logonAddress(), Operator +
                                         "/sportsbook/cgi-win-2/qxrefer.exe?ispref=velmar;"
                                         "redir=/sportsbook/cgi-win-2/qxlogon.exe?sequence=1;");
}

// The maker's address is the bare site, with no path and no trailing slash.
TEST(Links, MakerSiteHasNoPath) {
    EXPECT_EQ(links::makerAddress(), "http://www.brenlow.example");
}

} // namespace
