// Bytes as odds.xml, rebuilt for every sport in both formats: American never fails, Decimals
// fails only with the conversion error, and the table always keeps its shape.
#include "board/odds_board.h"
#include "fuzz_input.h"
#include "platform/errors.h"

#include <cstdlib>

namespace {

void checkShape(const StringGrid& grid) {
    if (grid.rowCount() < 1 || grid.fixedRows() < 0 || grid.fixedRows() >= grid.rowCount())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzFile file("odds.xml");
    file.write(asText(data, size));

    // A fresh board per input, as a fresh start of the window would have.
    OddsBoard board{{file.dir(), "http://127.0.0.1:9/unused"}};
    board.setDecimalSeparator('.');
    for (const Sport& sport : sports()) {
        board.setOddsFormat(OddsFormat::American);
        board.selectSport(sport);
        checkShape(board.grid());
        if (board.grid().cell(0, 0) != "Date" || board.grid().cell(5, 0) != "Team 2")
            std::abort();
        try {
            board.setOddsFormat(OddsFormat::Decimals);
        } catch (const ConvertError&) {
        }
        checkShape(board.grid());
    }
    return 0;
}
