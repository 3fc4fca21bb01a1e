#pragma once

#include <string>
#include <string_view>

// The driver's printable form of a text: backslash, tab, CR and LF as \\ \t \r \n; every other
// byte below 0x20, 0x7F and every byte from 0x80 up as \xHH with lower-case hex digits.
std::string cliEscape(std::string_view text);

// The text with every byte that is not part of a well-formed UTF-8 character escaped as
// cliEscape escapes it (\xHH); valid UTF-8, control characters included, stays as it is.
std::string escapeInvalidUtf8(std::string_view text);
