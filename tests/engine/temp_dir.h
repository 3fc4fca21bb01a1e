#pragma once

#include <string>
#include <string_view>

// A fresh directory under the system's temporary folder, removed with everything in it when
// the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // The path of `name` inside the directory.
    std::string file(std::string_view name) const;
    // Writes `bytes` exactly, no line-end translation, and returns the file's path.
    std::string write(std::string_view name, std::string_view bytes) const;
    // The whole content of a file inside the directory.
    std::string read(std::string_view name) const;

private:
    std::string m_path;
};
