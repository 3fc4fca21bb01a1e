#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A generated feed held line by line, so that a book can rewrite its values and leave matches
// out, and still write the feed in the generator's line forms.
struct FeedLines {
    struct Match {
        std::size_t firstLine;
        std::size_t endLine; // one past </Match>
        bool shown;
    };

    explicit FeedLines(const std::string& feed);

    // The feed with its shown matches, stamped `stamp`, in CR LF lines.
    std::string text(const std::string& stamp) const;

    std::vector<std::string> lines; // without their line ends
    std::vector<Match> matches;     // every match, shown or not
};

// The text between a line's first tag and the next: "+150" in <line name="odds1">+150</line>.
std::string_view lineValue(std::string_view line);
// The line with that text in place of its value.
std::string withLineValue(std::string_view line, std::string_view value);
