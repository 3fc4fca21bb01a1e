/*
 * Builds the operator and maker page addresses. Each operator page is the referral script's
 * address with its target appended raw, so the target's own query ends up inside the outer one.
 */
#include "links/links.h"

#include "build_config.h"

namespace links {
namespace {

std::string operatorPage(std::string_view target) {
    std::string address = "http://";
    address += build_config::OperatorHost;
    address += "/sportsbook/cgi-win-2/qxrefer.exe?ispref=velmar;redir=";
    address += target;
    return address;
}

} // namespace

std::string betNowAddress(std::string_view sportCode) {
    // The sport code is appended after sprtyp= inside the same target.
    std::string address = operatorPage("/sportsbook/cgi-win-2/qxwww.exe?scrncd=BO;sprtyp=");
    address += sportCode;
    return address;
}

std::string signUpAddress() {
    return operatorPage(
        "/sportsbook/cgi-win-2/qxbframe.exe?qbtitle=signup;frameref=qxreq.exe?newsignup");
}

std::string logonAddress() {
    return operatorPage("/sportsbook/cgi-win-2/qxlogon.exe?sequence=1;");
}

std::string makerAddress() {
    return std::string("http://") + build_config::MakerHost;
}

} // namespace links
