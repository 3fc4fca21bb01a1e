#pragma once

#include <QString>
#include <string_view>

// Shows the program's 8-bit text: UTF-8 when the bytes are valid UTF-8, otherwise byte for
// byte as Latin-1, so that no byte of a feed is ever hidden or replaced.
QString fromAnsi(std::string_view bytes);
