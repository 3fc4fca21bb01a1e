// Bytes as odds.xml, rebuilt for every sport in both formats: American never fails, Decimals
// fails only with the conversion error, and the table always keeps its shape.
#include "fuzz_input.h"
#include "odds/odds_table.h"
#include "platform/errors.h"

#include <cstdlib>

namespace {

const Selection Sports[] = {{"CFL", "AF"}, {"SOC", "FB"}, {"WNBA", "BK"},
                            {"MLB", "BB"}, {"TN", "TN"},  {"GF", "GF"}};

void checkShape(const StringGrid& grid) {
    if (grid.rowCount() < 1 || grid.fixedRows() < 0 || grid.fixedRows() >= grid.rowCount())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzFile file("odds.xml");
    static TRegExpr RegExp;
    file.write(asText(data, size));

    TextFile OddsFile;
    OddsFile.assign(file.path());
    StringGrid grid{6, 3, 1};
    std::string label;
    for (const Selection& selection : Sports) {
        rebuildOddsTable({RegExp, OddsFile, selection, OddsFormat::American, '.', grid, label});
        checkShape(grid);
        if (grid.cell(0, 0) != "Date" || grid.cell(5, 0) != "Team 2")
            std::abort();
        try {
            rebuildOddsTable({RegExp, OddsFile, selection, OddsFormat::Decimals, '.', grid, label});
        } catch (const ConvertError&) {
        }
        checkShape(grid);
    }
    return 0;
}
