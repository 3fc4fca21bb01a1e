#pragma once

#include <QString>
#include <cstddef>
#include <string_view>

// How the program's 8-bit text reaches the screen.

// Decodes the bytes as UTF-8 when they are valid UTF-8, otherwise byte for byte as Latin-1, so
// that no byte of a feed is ever hidden or replaced.
QString fromUtf8OrLatin1(std::string_view bytes);

// A control shows at most this many bytes of a text: far more than any cell or label has room
// for, so that a huge team name or stamp costs Qt no more to lay out than a long one.
inline constexpr std::size_t ShownTextBytes = 4096;

// The start of the text that a control shows, never cut inside a UTF-8 character.
std::string_view shownPart(std::string_view text);
