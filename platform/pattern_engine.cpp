/*
 * Compiles each pattern with PCRE2, or keeps plain text uncompiled, and caches it by its text for
 * the engine's life. compile hands out pointers into that cache, and setPattern makes one of them
 * current. find and findNext both go through searchFrom, which records the match's offset and
 * length. A match counts only while m_matched is set, and the subject view is kept between calls,
 * so findNext continues in the same subject.
 */
#include "platform/pattern_engine.h"

#include "platform/errors.h"
#include "platform/plain_text_finder.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstring>

// Each one is held by unique_ptr in the map, so a Pattern's pointer stays valid when the map
// rehashes.
struct PatternEngine::Compiled {
    std::string text;
    pcre2_code* code = nullptr; // null for plain text, which is searched directly

    ~Compiled() { pcre2_code_free(code); }
};

struct PatternEngine::MatchData {
    // Room for one pair of offsets, the whole match; captures are never read.
    pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
    ~MatchData() { pcre2_match_data_free(data); }
};

PatternEngine::PatternEngine() : m_matchData{std::make_unique<MatchData>()} {
    if (!m_matchData->data)
        throw std::bad_alloc();
}

PatternEngine::~PatternEngine() = default;

PatternEngine::Pattern PatternEngine::compile(std::string_view pattern) {
    // The current pattern is checked first, so repeating it costs a string compare rather than a
    // hash.
    if (m_current && m_current->text == pattern)
        return Pattern{m_current};
    if (auto found = m_compiled.find(pattern); found != m_compiled.end())
        return Pattern{found->second.get()};
    auto compiled = std::make_unique<Compiled>();
    compiled->text = pattern;
    if (!isPlainText(pattern)) {
        int errorCode = 0;
        PCRE2_SIZE errorOffset = 0;
        compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                       0, &errorCode, &errorOffset, nullptr);
        if (!compiled->code) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(errorCode, message, sizeof message);
            throw AppError("Invalid pattern \"" + std::string(pattern) +
                           "\": " + reinterpret_cast<const char*>(message));
        }
        // Without JIT support the interpreter gives the same results, only slower.
        pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE);
    }
    const Compiled* result = compiled.get();
    m_compiled.emplace(compiled->text, std::move(compiled));
    return Pattern{result};
}

void PatternEngine::setPattern(Pattern pattern) {
    if (pattern.m_compiled == m_current)
        return;
    // A new pattern voids the old match, so findNext returns false until find runs.
    m_matched = false;
    m_current = pattern.m_compiled;
}

bool PatternEngine::find(std::string_view subject) {
    // A default string_view has a null data pointer; an empty literal gives memchr and PCRE2 a
    // real one.
    if (!subject.data())
        subject = std::string_view("", 0);
    if (const void* nul = std::memchr(subject.data(), '\0', subject.size()))
        subject = subject.substr(0, static_cast<const char*>(nul) - subject.data());
    m_subject = subject;
    return searchFrom(0);
}

bool PatternEngine::findNext() {
    if (!m_matched)
        return false;
    // An empty match would find itself again; step over one character instead.
    size_t from = m_matchOffset + m_matchLength + (m_matchLength == 0 ? 1 : 0);
    // E.g. an empty match at offset 5 of a 5-character subject gives from 6, past the end, so the
    // search stops instead of asking PCRE2 to start beyond the subject.
    if (from > m_subject.size()) {
        m_matched = false;
        return false;
    }
    return searchFrom(from);
}

bool PatternEngine::searchFrom(size_t offset) {
    m_matched = false;
    if (!m_current)
        return false;
    if (!m_current->code) {
        // Feed lines are short: finding the first character and comparing beats memmem's
        // set-up.
        const std::string& needle = m_current->text;
        const size_t hit = m_subject.find(needle, offset);
        if (hit == std::string_view::npos)
            return false;
        m_matchOffset = hit;
        m_matchLength = needle.size();
        m_matched = true;
        return true;
    }
    int result = pcre2_match(m_current->code, reinterpret_cast<PCRE2_SPTR>(m_subject.data()),
                             m_subject.size(), offset, 0, m_matchData->data, nullptr);
    // Any negative result, no match or a matching error alike, reads as not found.
    if (result < 0)
        return false;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(m_matchData->data);
    m_matchOffset = ovector[0];
    m_matchLength = ovector[1] - ovector[0];
    m_matched = true;
    return true;
}
