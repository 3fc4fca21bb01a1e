#pragma once

#include "platform/errors.h"

#include <string>

namespace feed_test {

// `count` lines of `width` characters, each followed by `terminator`; every line differs.
inline std::string lines(int count, int width, const std::string& terminator = "\r\n") {
    std::string text;
    for (int i = 0; i < count; ++i) {
        std::string line = "line " + std::to_string(i) + " ";
        line.resize(static_cast<std::size_t>(width), static_cast<char>('a' + i % 26));
        text += line + terminator;
    }
    return text;
}

// The message of the FileError that `action` throws, or a note that it threw none.
template <typename Action> std::string fileErrorOf(Action&& action) {
    try {
        action();
    } catch (const FileError& error) {
        return error.what();
    }
    return "(no file error)";
}

} // namespace feed_test
