#pragma once

#include <string>
#include <string_view>

namespace test_support {

// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Ends with '/'.
    const std::string& path() const { return m_path; }
    std::string file(std::string_view name) const { return m_path + std::string(name); }
    // Writes `bytes` exactly, no line-end translation, and returns the file's path.
    std::string write(std::string_view name, std::string_view bytes) const;
    // The whole content of a file inside the directory.
    std::string read(std::string_view name) const;

private:
    std::string m_path;
};

// Whole-file helpers for setting up and checking files; they fail the calling test's
// expectations loudly by throwing.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, std::string_view content);
bool fileExists(const std::string& path);

} // namespace test_support
