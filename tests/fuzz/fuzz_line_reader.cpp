// Bytes as a text file: the reader's lines must be exactly those of the plain line rules.
#include "fuzz_input.h"
#include "platform/text_file.h"
#include "tests/support/line_rules.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzFile file("lines.txt");
    const std::string_view bytes = asText(data, size);
    file.write(bytes);

    TextFile reader;
    reader.setPath(file.path());
    reader.openForReading();
    std::string lines;
    while (!reader.eof()) {
        lines += reader.readLine();
        lines += "\r\n";
    }
    if (!reader.readLine().empty())
        std::abort();
    reader.close();
    if (lines != test_support::referenceCopy(bytes))
        std::abort();
    return 0;
}
