#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

// The program's one pattern engine: set a pattern, find its leftmost match in a subject, read
// where it is, continue after it. Case-sensitive, greedy, `\d` is an ASCII digit. A subject is
// seen only up to its first NUL; positions count from its first character.
class PatternEngine {
public:
    PatternEngine();
    ~PatternEngine();
    PatternEngine(const PatternEngine&) = delete;
    PatternEngine& operator=(const PatternEngine&) = delete;

private:
    struct Compiled;

public:
    // A pattern compiled by this engine, valid for the engine's life.
    class Pattern {
        friend class PatternEngine;
        explicit Pattern(const Compiled* compiled) : m_compiled{compiled} {}
        const Compiled* m_compiled;
    };

    // Each distinct pattern is compiled once and kept for the life of the engine, so setting
    // the same few patterns line after line costs a lookup, not a compilation.
    Pattern compile(std::string_view pattern);
    void setPattern(std::string_view pattern) { setPattern(compile(pattern)); }
    // Skips even the lookup, for a caller that sets the same patterns on every line.
    void setPattern(Pattern pattern);

    // Searches `subject` from its start. The subject must outlive the following calls of
    // findNext and match.
    bool find(std::string_view subject);
    // Searches again from the character after the end of the previous match.
    bool findNext();

    // The last match: 1-based position of its first character, its length and its text.
    long long matchPosition() const { return static_cast<long long>(m_matchOffset) + 1; }
    long long matchLength() const { return static_cast<long long>(m_matchLength); }
    std::string_view matchedText() const { return m_subject.substr(m_matchOffset, m_matchLength); }

private:
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const noexcept {
            return std::hash<std::string_view>{}(text);
        }
    };

    bool searchFrom(size_t offset);

    std::unordered_map<std::string, std::unique_ptr<Compiled>, TextHash, std::equal_to<>>
        m_compiled;
    const Compiled* m_current = nullptr;
    struct MatchData;
    std::unique_ptr<MatchData> m_matchData;
    std::string_view m_subject;
    size_t m_matchOffset = 0;
    size_t m_matchLength = 0;
    bool m_matched = false;
};
