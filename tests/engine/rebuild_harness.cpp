/*
 * Builds feed texts and reads the board back for the rebuild tests. feedText puts the declaration
 * and stamp before the body and ends every line with CR LF. row and dataRows copy grid cells into
 * Row arrays, and dataRows leaves out the title row.
 */
#include "rebuild_harness.h"

#include "tests/feed/feed_test_helpers.h"

#include <stdexcept>

std::string feedText(const std::vector<std::string>& body, const std::string& stamp) {
    std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n" + stamp + "\r\n";
    for (const std::string& line : body)
        text += line + "\r\n";
    return text;
}

const Sport& sportNamed(std::string_view word) {
    const Sport* sport = findSport(word);
    // Throws for an unknown word, so a bad name fails the test at once instead of yielding null.
    if (!sport)
        throw std::invalid_argument("no sport " + std::string(word));
    return *sport;
}

RebuildHarness::RebuildHarness() {
    board.setDecimalSeparator('.');
}

void RebuildHarness::writeFeed(const std::string& text) const {
    dir.write("odds.xml", text);
}

bool RebuildHarness::oddsXmlOpen() const {
    // Counts this process's open descriptors on the feed file.
    return feed_test::openDescriptors(dir.file("odds.xml")) > 0;
}

Row RebuildHarness::row(int index) const {
    Row cells;
    for (int col = 0; col < 6; ++col)
        cells[static_cast<size_t>(col)] = grid().cell(col, index);
    return cells;
}

std::vector<Row> RebuildHarness::dataRows() const {
    std::vector<Row> rows;
    for (int index = 1; index < grid().rowCount(); ++index)
        rows.push_back(row(index));
    return rows;
}
