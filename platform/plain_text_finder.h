#pragma once

#include <string>
#include <string_view>

// Finds a fixed text in a subject: a memchr for the text's least common byte, then a compare
// of the whole text there. On feed lines that byte is seldom present, so most subjects are
// rejected by one memchr.
class PlainTextFinder {
public:
    explicit PlainTextFinder(std::string text);

    const std::string& text() const { return m_text; }
    // The offset of the leftmost occurrence at or after `from`, or npos, as string_view::find.
    size_t find(std::string_view subject, size_t from = 0) const;
    // True when the text occurs before the subject's first NUL, which is all a pattern search
    // sees of it.
    bool foundBeforeNul(std::string_view subject) const;

private:
    std::string m_text;
    size_t m_rare{}; // index in m_text of the byte that memchr looks for
    bool m_holdsNul{};
};

// True when a pattern holds no pattern syntax, so that it matches exactly its own text.
bool isPlainText(std::string_view pattern);
