/*
 * Gives a fuzz target one named file in a fresh directory of its own, under /dev/shm when that is
 * writable and /tmp otherwise. write replaces the whole file each time, read returns all its
 * bytes, and the destructor deletes the directory with its contents.
 */
#include "fuzz_input.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

FuzzFile::FuzzFile(const char* name) {
    std::string pattern =
        access("/dev/shm", W_OK) == 0 ? "/dev/shm/brenlow-fuzz-XXXXXX" : "/tmp/brenlow-fuzz-XXXXXX";
    // mkdtemp fills in the XXXXXX within pattern's own buffer, so afterwards pattern names the
    // directory it created.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_dir = pattern + "/";
    m_path = m_dir + name;
}

FuzzFile::~FuzzFile() {
    // Removal errors are taken into this code and dropped, so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
}

void FuzzFile::write(std::string_view bytes) const {
    std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write the fuzz input");
}

std::string FuzzFile::read() const {
    std::ifstream in(m_path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
