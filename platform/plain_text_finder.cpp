#include "platform/plain_text_finder.h"

#include <cstring>
#include <utility>

namespace {

// Bytes common in feed lines, most common first; any byte not listed counts as rarer than all.
// The capitals are those of the feed's own tags and bet types, which every match repeats.
constexpr std::string_view CommonBytes =
    " e\"<>/=taoinsrldhcum0123456789fpgwybvkxjqzBMNDCSHOU";

size_t rareness(char byte) {
    const size_t index = CommonBytes.find(byte);
    return index == std::string_view::npos ? CommonBytes.size() : index;
}

size_t rarestIndex(std::string_view text) {
    size_t best = 0;
    for (size_t i = 1; i < text.size(); ++i)
        if (rareness(text[i]) > rareness(text[best]))
            best = i;
    return best;
}

} // namespace

PlainTextFinder::PlainTextFinder(std::string text)
    : m_text{std::move(text)}, m_rare{rarestIndex(m_text)}, m_holdsNul{m_text.find('\0') !=
                                                                       std::string::npos} {}

size_t PlainTextFinder::find(std::string_view subject, size_t from) const {
    const size_t length = m_text.size();
    if (from > subject.size() || subject.size() - from < length)
        return std::string_view::npos;
    if (length == 0)
        return from;
    const char rare = m_text[m_rare];
    // Candidates start at from .. size - length; their rare bytes lie m_rare further on.
    const char* scan = subject.data() + from + m_rare;
    const char* const stop = subject.data() + (subject.size() - length) + m_rare + 1;
    while (scan < stop) {
        const auto* hit = static_cast<const char*>(std::memchr(scan, rare, stop - scan));
        if (!hit)
            return std::string_view::npos;
        const char* start = hit - m_rare;
        // The first byte, compared inline, turns most false candidates away without a call.
        if (*start == m_text[0] && std::memcmp(start, m_text.data(), length) == 0)
            return static_cast<size_t>(start - subject.data());
        scan = hit + 1;
    }
    return std::string_view::npos;
}

bool PlainTextFinder::foundBeforeNul(std::string_view subject) const {
    if (m_holdsNul)
        return false;
    const size_t at = find(subject);
    if (at == std::string_view::npos)
        return false;
    // Without a NUL in the text, an occurrence lies wholly before the subject's first NUL or
    // wholly after it, and the leftmost one tells which.
    return at == 0 || !std::memchr(subject.data(), '\0', at);
}

bool isPlainText(std::string_view pattern) {
    return pattern.find_first_of("\\^$.|?*+()[]{}") == std::string_view::npos;
}
