#include "links/links.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const std::string Operator = "http://www.tessarine.example";

TEST(Links, BetNowEndsWithTheSportTypeUnencoded) {
    EXPECT_EQ(links::betNowAddress("FB"),
              Operator + "/sportsbook/cgi-win-2/qxrefer.exe?ispref=velmar;redir="
                         "/sportsbook/cgi-win-2/qxwww.exe?scrncd=BO;sprtyp=FB");
    EXPECT_EQ(std::ranges::count(links::betNowAddress("BK"), '?'), 2);
}

TEST(Links, SignUpHoldsThreeQuestionMarks) {
    const std::string address = links::signUpAddress();
    EXPECT_EQ(address, Operator + "/sportsbook/cgi-win-2/qxrefer.exe?ispref=velmar;redir="
                                  "/sportsbook/cgi-win-2/qxbframe.exe?qbtitle=signup;"
                                  "frameref=qxreq.exe?newsignup");
    EXPECT_EQ(std::ranges::count(address, '?'), 3);
}

TEST(Links, LogonEndsWithSemicolon) {
    EXPECT_EQ(links::logonAddress(), Operator +
                                         "/sportsbook/cgi-win-2/qxrefer.exe?ispref=velmar;"
                                         "redir=/sportsbook/cgi-win-2/qxlogon.exe?sequence=1;");
}

TEST(Links, MakerSiteHasNoPath) {
    EXPECT_EQ(links::makerAddress(), "http://www.brenlow.example");
}

} // namespace
