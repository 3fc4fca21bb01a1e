/*
 * Maps each byte on its own, so a character that takes several UTF-8 bytes comes out as several
 * \xHH. The backslash is escaped too, so every escape in the output reads one way.
 */
#include "cli/cli_escape.h"

std::string cliEscape(std::string_view text) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\n':
            escaped += "\\n";
            break;
        default:
            // For example, byte 0xE9 becomes "\xe9": the high nibble picks 'e', the low nibble
            // picks '9'.
            if (byte < 0x20 || byte >= 0x7F) {
                escaped += "\\x";
                escaped += Hex[byte >> 4];
                escaped += Hex[byte & 0x0F];
            } else {
                escaped += c;
            }
        }
    }
    return escaped;
}
