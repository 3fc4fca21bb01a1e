#pragma once

#include <string>
#include <string_view>
#include <vector>

// The text-file line rules written the plainest way, byte by byte, to hold the program's fast
// reader and copy against. Used by the tests and by the fuzz targets, so it needs no test
// framework.
namespace test_support {

// Lines end at LF and every CR is dropped (a CR before LF ends the line with it, a lone one
// goes); a Ctrl-Z cuts its line, and at the start of a line ends the file.
std::vector<std::string> referenceLines(std::string_view bytes);

// The same lines, each ended with CR LF, as the Update's copy writes them.
std::string referenceCopy(std::string_view bytes);

} // namespace test_support
