#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

// The program's one pattern engine: set a pattern, find its leftmost match in a subject, read
// where it is, continue after it. Case-sensitive, greedy, `\d` is an ASCII digit. A subject is
// seen only up to its first NUL; positions count from its first character.
class TRegExpr {
public:
    TRegExpr();
    ~TRegExpr();
    TRegExpr(const TRegExpr&) = delete;
    TRegExpr& operator=(const TRegExpr&) = delete;

private:
    struct Compiled;

public:
    // A pattern compiled by this engine, valid for the engine's life.
    class Pattern {
        friend class TRegExpr;
        explicit Pattern(const Compiled* compiled) : m_compiled{compiled} {}
        const Compiled* m_compiled;
    };

    // Each distinct pattern is compiled once and kept for the life of the engine, so setting
    // the same few patterns line after line costs a lookup, not a compilation.
    Pattern compile(std::string_view pattern);
    void setExpression(std::string_view pattern) { setExpression(compile(pattern)); }
    // Skips even the lookup, for a caller that sets the same patterns on every line.
    void setExpression(Pattern pattern);
    const std::string& expression() const;

    // Searches `subject` from its start. The subject must outlive the following calls of
    // execNext and match.
    bool exec(std::string_view subject);
    // Searches again from the character after the end of the previous match.
    bool execNext();

    // The last match: 1-based position of its first character, its length and its text.
    long long matchPos() const { return static_cast<long long>(m_matchOffset) + 1; }
    long long matchLen() const { return static_cast<long long>(m_matchLength); }
    std::string_view match() const { return m_subject.substr(m_matchOffset, m_matchLength); }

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
