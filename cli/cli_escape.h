#pragma once

#include <string>
#include <string_view>

// The driver's printable form of a text: backslash, tab, CR and LF as \\ \t \r \n; every other
// byte below 0x20, 0x7F and every byte from 0x80 up as \xHH with lower-case hex digits.
std::string cliEscape(std::string_view text);
