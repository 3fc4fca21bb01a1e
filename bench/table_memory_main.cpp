// brenlow-bench-table DIR: rebuilds the Soccer table from DIR/odds.xml once and prints the rows,
// the bytes of their cells' text and the process's peak resident memory in KiB, so that a
// script can set the memory against what the table holds.
#include "board/odds_board.h"

#include <cstdio>
#include <exception>
#include <sys/resource.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: brenlow-bench-table DIR\n");
        return 2;
    }
    try {
        OddsBoard board{{argv[1], "http://127.0.0.1:9/unused"}};
        board.rebuild();
        const StringGrid& grid = board.grid();
        unsigned long long text = board.stampCaption().size();
        for (int row = 0; row < grid.rowCount(); ++row)
            for (int col = 0; col < grid.colCount(); ++col)
                text += grid.cell(col, row).size();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%d %llu %ld\n", grid.rowCount(), text, usage.ru_maxrss);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "brenlow-bench-table: %s\n", error.what());
        return 1;
    }
    return 0;
}
