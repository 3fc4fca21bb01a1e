/*
 * Builds the synthetic feeds and expected tables the robustness tests compare against, plus the
 * OddsDesk fixture. The fixture is a scratch folder, an odds.xml, a board rebuilt at construction,
 * and counts of descriptors held on the folder's files. tableOf derives expected rows from the
 * feed text itself and relies on oddsFeed's fixed layout. PeakMemory resets the kernel's resident
 * high-water mark, then measures against it.
 */
#include "tests/robustness/odds_desk.h"

#include "tests/feed/feed_test_helpers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace robustness {

namespace {

std::string competition(const std::string& id, const std::string& sport, int matches) {
    std::string text =
        "<Competition id=\"" + id + "\" sprtyp=\"" + sport + "\" compno=\"1\" name=\"L\">\r\n";
    for (int i = 0; i < matches; ++i) {
        const std::string n = std::to_string(i);
        // Match i gets Home<i>, Away<i>, date D<i> and odds -1<i>, +2<i>, +3<i>. For example, i =
        // 12 gives -112, +212 and +312.
        text += "<Match>\r\n      <Name>Home" + n + " v Away" + n + "</Name>\r\n      <Date>D" + n +
                "</Date>\r\n<Bet type=\"SM\">\r\n<line name=\"odds1\">-1" + n +
                "</line>\r\n<line name=\"oddsdraw\">+2" + n + "</line>\r\n<line name=\"odds2\">+3" +
                n + "</line>\r\n</Bet>\r\n</Match>\r\n";
    }
    return text + "</Competition>\r\n";
}

} // namespace

std::string oddsFeed(const std::string& stamp, int soccerMatches, int basketballMatches) {
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<!--" + stamp + "-->\r\n" +
           competition("SOC", "FB", soccerMatches) + competition("BSK", "BB", basketballMatches);
}

const std::string OldFeed = oddsFeed("12-12-2026 21:30:05 GMT", 2, 1);
// 64,315 bytes, just over the 64,128 an answer needs to be installed; mostly basketball, so that
// the hundreds of Soccer rebuilds of a test stay quick.
const std::string NewFeed = oddsFeed("13-12-2026 08:00:00 GMT", 3, 307);

TableView tableOf(const std::string& feed) {
    // The stamp is the text between the first comment opener and closer.
    const std::size_t stamp = feed.find("<!--") + 4;
    const std::string stampText = feed.substr(stamp, feed.find("-->") - stamp);
    TableView view;
    // The first ten characters are the date and the rest after the blank is the time. So
    // "12-12-2026 21:30:05 GMT" becomes "12-12-2026", CR LF, "21:30:05 GMT".
    view.caption = stampText.substr(0, 10) + "\r\n" + stampText.substr(11);
    // Rows stop at the first competition's end, so only Soccer matches are expected.
    const std::size_t end = feed.find("</Competition>");
    for (std::size_t at = feed.find("<Name>"); at < end; at = feed.find("<Name>", at + 1)) {
        // Skips "<Name>Home" (10 characters) and reads up to the next blank: "<Name>Home12 v
        // Away12" gives "12".
        const std::string n = feed.substr(at + 10, feed.find(' ', at) - at - 10);
        view.rows.push_back({"D" + n, "Home" + n, "-1" + n, "+2" + n, "+3" + n, "Away" + n});
    }
    return view;
}

void PrintTo(const TableView& view, std::ostream* out) {
    *out << view.rows.size() << " rows, caption " << testing::PrintToString(view.caption);
    for (const auto& row : view.rows)
        *out << "\n  " << testing::PrintToString(row);
}

ScratchDir::ScratchDir(Storage storage) {
    const std::filesystem::path ramDisk = "/dev/shm";
    // The RAM disk is used only when asked for and when /dev/shm is a writable folder; otherwise
    // the system temp folder is used.
    const bool inMemory = storage == Storage::Memory && std::filesystem::is_directory(ramDisk) &&
                          ::access(ramDisk.c_str(), W_OK) == 0;
    const auto parent = inMemory ? ramDisk : std::filesystem::temp_directory_path();
    std::string pattern = (parent / "brenlow-robust-XXXXXX").string();
    // mkdtemp fills in the Xs in place, hence the writable buffer.
    if (!::mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    // The trailing slash lets file() append a bare name.
    m_path = pattern + '/';
}

ScratchDir::~ScratchDir() {
    // Errors are ignored so that the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

// Members are initialised before this body runs, so the folder already exists when odds.xml is
// written. The separator is set before the first rebuild, so the very first table already uses it.
OddsDesk::OddsDesk(const std::string& odds, Storage storage) : m_dir{storage} {
    test_support::writeFile(m_oddsPath, odds);
    m_board.setDecimalSeparator('.');
    rebuild();
}

void OddsDesk::serve(const std::string& body) {
    m_server.handle(FeedPath, test_support::answer(200, body));
}

TableView OddsDesk::table() const {
    TableView view;
    view.caption = std::string{m_board.stampCaption()};
    const StringGrid& grid = m_board.grid();
    // Rows are read from 1 on, since only data rows belong in the view; columns 0 to 5 go into the
    // cells in order.
    for (int row = 1; row < grid.rowCount(); ++row) {
        std::array<std::string, 6> cells;
        for (int col = 0; col < 6; ++col)
            cells[static_cast<std::size_t>(col)] = grid.cell(col, row);
        view.rows.push_back(cells);
    }
    return view;
}

int OddsDesk::openFiles() const {
    return feed_test::openDescriptors(m_dir.path());
}

int OddsDesk::openFiles(const std::string& name) const {
    return feed_test::openDescriptors(m_dir.file(name));
}

int OddsDesk::openFilesBesidesHistory() const {
    int history = 0;
    // The store, log and index each count at most once, and that sum is subtracted from the
    // folder's total.
    for (const char* name : {"history.sqlite", "history.sqlite-wal", "history.sqlite-shm"}) {
        EXPECT_LE(openFiles(name), 1) << name;
        history += openFiles(name);
    }
    return openFiles() - history;
}

bool OddsDesk::hasStagingFile() const {
    return std::ranges::any_of(feed_test::filesIn(m_dir.path()), [](const std::string& name) {
        // A prefix match, so staging names with any suffix also count.
        return name.starts_with("odds.xml.new");
    });
}

namespace {

// The high-water mark of resident memory; where it cannot be reset, the whole run's.
long residentHighWater() {
    std::ifstream status("/proc/self/status");
    std::string field;
    // Stays 0 if VmHWM is missing, and the value is read in kilobytes.
    long kilobytes = 0;
    while (status >> field)
        if (field == "VmHWM:" && status >> kilobytes)
            break;
    return kilobytes * 1024;
}

} // namespace

PeakMemory::PeakMemory() {
    // The temporary stream writes "5" and closes within this statement, before the new mark is
    // read.
    std::ofstream("/proc/self/clear_refs") << "5";
    m_start = residentHighWater();
}

long PeakMemory::growth() const {
    return residentHighWater() - m_start;
}

} // namespace robustness
