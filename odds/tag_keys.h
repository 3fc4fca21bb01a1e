#pragma once

#include <cstdint>
#include <string_view>

// Which tags a line may hold, told by the byte after each '<' and, for a closing tag, the byte
// after "</". The set is never smaller than what the line holds, so a text whose key is missing
// cannot be in the line and need not be searched. A shortened line holds no key that the
// whole line does not, so the keys of the whole line serve its cuts too.
class TagKeys {
public:
    static TagKeys ofLine(std::string_view line);
    // The key of a text that starts with a tag; none, which every line may hold, otherwise.
    static TagKeys ofText(std::string_view text);

    bool mayHold(TagKeys text) const { return (m_bits & text.m_bits) == text.m_bits; }

private:
    void add(char after) { m_bits |= std::uint64_t{1} << (after & 31); }
    void addClosing(char after) { m_bits |= std::uint64_t{1} << (32 + (after & 31)); }

    std::uint64_t m_bits{};
};
