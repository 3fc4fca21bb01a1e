#pragma once

#include "platform/errors.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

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

// How many descriptors this process holds on the file at `path`, or on any file in the folder
// when `path` ends with '/'. Read from /proc, so Linux only.
inline int openDescriptors(const std::string& path) {
    // The links name resolved paths, and the temporary folder may sit behind a symbolic link.
    std::error_code error;
    const bool folder = path.ends_with('/');
    std::string wanted = std::filesystem::weakly_canonical(path, error).string();
    if (error)
        wanted = path;
    if (folder && !wanted.ends_with('/'))
        wanted += '/';
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && (folder ? target.starts_with(wanted) : target == wanted))
            ++count;
    }
    return count;
}

// The names in a folder, sorted.
inline std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace feed_test
