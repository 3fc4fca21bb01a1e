#pragma once

#include <string>
#include <string_view>

// The addresses that the window's link actions open. Operator pages go through the operator's
// referral script; their target goes into its query unchanged, "?" and ";" included.
namespace links {

std::string betNowAddress(std::string_view sportCode);
std::string signUpAddress();
std::string logonAddress();
std::string makerAddress();

} // namespace links
