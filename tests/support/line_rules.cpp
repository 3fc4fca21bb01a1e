/*
 * Builds the line rules directly from the bytes: referenceLines splits the input into lines, and
 * referenceCopy joins them again with CR LF.
 */
#include "tests/support/line_rules.h"

#include <utility>

namespace test_support {

namespace {

constexpr char CtrlZ = 26;

} // namespace

std::vector<std::string> referenceLines(std::string_view bytes) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < bytes.size() && bytes[at] != CtrlZ) {
        std::string line;
        bool cutByCtrlZ = false;
        for (; at < bytes.size() && bytes[at] != '\n'; ++at) {
            // Once a Ctrl-Z is seen, the rest of the line is still consumed up to its LF but kept
            // out of it, so "ab^Zcd\nef" gives "ab" and "ef".
            cutByCtrlZ = cutByCtrlZ || bytes[at] == CtrlZ;
            if (!cutByCtrlZ && bytes[at] != '\r')
                line += bytes[at];
        }
        // A last line with no LF still counts, and an LF at the very end adds no empty line after
        // it.
        if (at < bytes.size())
            ++at;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string referenceCopy(std::string_view bytes) {
    std::string copy;
    for (const std::string& line : referenceLines(bytes))
        copy += line + "\r\n";
    return copy;
}

} // namespace test_support
