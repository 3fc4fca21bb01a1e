#include "app/shown_text.h"

std::string_view shownPart(std::string_view text) {
    if (text.size() <= ShownTextBytes)
        return text;
    std::size_t end = ShownTextBytes;
    // A UTF-8 character continues in at most three bytes of the form 10xxxxxx.
    for (int back = 0; back < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back)
        --end;
    return text.substr(0, end);
}
