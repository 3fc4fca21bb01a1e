#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Fuzz inputs reach the program as files; each target writes its input to a private file in
// memory-backed storage where there is one.
class FuzzFile {
public:
    explicit FuzzFile(const char* name);
    ~FuzzFile();
    FuzzFile(const FuzzFile&) = delete;
    FuzzFile& operator=(const FuzzFile&) = delete;

    const std::string& dir() const { return m_dir; }
    const std::string& path() const { return m_path; }
    void write(std::string_view bytes) const;
    std::string read() const;

private:
    std::string m_dir;
    std::string m_path;
};

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}
