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
    // A byte's key is its low five bits, so that a letter's two cases share one. The low half
    // of the word holds the keys of the bytes after '<', the high half those after "</".
    static constexpr int KeysPerHalf = 32;
    static int keyOf(char after) { return after & (KeysPerHalf - 1); }
    void add(char after) { m_bits |= std::uint64_t{1} << keyOf(after); }
    void addClosing(char after) { m_bits |= std::uint64_t{1} << (KeysPerHalf + keyOf(after)); }

    std::uint64_t m_bits{};
};
