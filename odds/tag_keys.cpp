/*
 * Fills TagKeys sets: ofLine records the byte after every '<' in a line, and ofText records the
 * single key of a text that starts with a tag.
 */
#include "odds/tag_keys.h"

#include <cstring>

TagKeys TagKeys::ofLine(std::string_view line) {
    TagKeys keys;
    const char* end = line.data() + line.size();
    for (const char* at = line.data(); at < end; ++at) {
        at = static_cast<const char*>(std::memchr(at, '<', end - at));
        // A '<' as the last byte has nothing after it, so the scan ends.
        if (!at || at + 1 == end)
            break;
        keys.add(at[1]);
        if (at[1] == '/' && at + 2 < end)
            keys.addClosing(at[2]);
    }
    return keys;
}

TagKeys TagKeys::ofText(std::string_view text) {
    TagKeys keys;
    if (text.size() < 2 || text[0] != '<')
        return keys;
    if (text[1] == '/' && text.size() > 2)
        keys.addClosing(text[2]);
    else
        keys.add(text[1]);
    return keys;
}
