#include "platform/text_file.h"

#include "platform/errors.h"
#include "platform/file_permissions.h"
#include "platform/sys_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

// The writing side of TextFile: lines out through the buffer, runs of lines in place, the sync
// that makes them durable, and the permissions a replacement keeps.

namespace {

// Disk writes started early go out in steps of this size.
constexpr std::uint64_t WriteBackStep = 4 << 20;

[[noreturn]] void fail() {
    file_error::throwFromErrno(errno);
}

} // namespace

void TextFile::flush() {
    writeOut({m_buffer.data(), m_end});
    m_end = 0;
}

// A write that stores less than asked is taken as a full disk rather than tried again.
void TextFile::writeOut(std::string_view bytes) {
    if (bytes.empty())
        return;
    const ssize_t n = sys_io::write(m_fd, bytes.data(), bytes.size());
    if (n < 0)
        fail();
    if (static_cast<size_t>(n) != bytes.size())
        throw FileError(file_error::DiskFull);
    m_written += bytes.size();
    if (m_writeBackEarly && m_written - m_writtenBack >= WriteBackStep) {
        sys_io::startWriteBack(m_fd, static_cast<off_t>(m_writtenBack),
                               static_cast<off_t>(m_written - m_writtenBack));
        m_writtenBack = m_written;
    }
}

void TextFile::writeLine(std::string_view line) {
    if (m_mode != Mode::Writing)
        throw FileError(file_error::NotOpenForOutput);
    static constexpr std::string_view Terminator = "\r\n";
    for (std::string_view part : {line, Terminator}) {
        while (!part.empty()) {
            if (m_end == m_buffer.size())
                flush();
            size_t n = std::min(part.size(), m_buffer.size() - m_end);
            std::memcpy(m_buffer.data() + m_end, part.data(), n);
            m_end += n;
            part.remove_prefix(n);
        }
    }
}

void TextFile::writeVerbatimLines(std::string_view lines) {
    writeLinePart(lines);
}

void TextFile::writeLinePart(std::string_view part) {
    if (m_mode != Mode::Writing)
        throw FileError(file_error::NotOpenForOutput);
    if (part.size() < m_buffer.size() - m_end) {
        std::memcpy(m_buffer.data() + m_end, part.data(), part.size());
        m_end += part.size();
        return;
    }
    // A long run goes out in place rather than through the buffer.
    flush();
    writeOut(part);
}

void TextFile::sync() {
    if (m_mode != Mode::Writing)
        throw FileError(file_error::NotOpenForOutput);
    flush();
    // The file's size is all the metadata a reader needs back; its times may wait.
    if (sys_io::fdatasync(m_fd) != 0)
        fail();
}

void TextFile::copyPermissionsOf(int original, const struct stat& status) {
    if (m_fd < 0)
        throw FileError(file_error::NotOpen);
    copyPermissions(original, status, m_fd);
}
