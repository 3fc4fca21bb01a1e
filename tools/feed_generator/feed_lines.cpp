#include "feed_lines.h"

#include <sstream>

FeedLines::FeedLines(const std::string& feed) {
    std::istringstream in{feed};
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t index = lines.size();
        if (line.find("<Match id=") != std::string::npos)
            matches.push_back({index, index, true});
        else if (line.find("</Match>") != std::string::npos)
            matches.back().endLine = index + 1;
        lines.push_back(std::move(line));
    }
}

std::string FeedLines::text(const std::string& stamp) const {
    std::string feed;
    std::size_t next = 0;
    const auto copyLines = [&](std::size_t end) {
        for (; next < end; ++next) {
            feed += next == 1 ? "<!--" + stamp + "-->" : lines[next];
            feed += "\r\n";
        }
    };
    for (const Match& match : matches) {
        copyLines(match.firstLine);
        if (!match.shown)
            next = match.endLine;
        copyLines(match.endLine);
    }
    copyLines(lines.size());
    return feed;
}

std::string_view lineValue(std::string_view line) {
    const std::size_t start = line.find('>') + 1;
    return line.substr(start, line.find('<', start) - start);
}

std::string withLineValue(std::string_view line, std::string_view value) {
    const std::size_t start = line.find('>') + 1;
    const std::size_t end = line.find('<', start);
    return std::string{line.substr(0, start)}.append(value).append(line.substr(end));
}
