#include "platform/text_file.h"

#include "platform/errors.h"
#include "platform/regular_file.h"
#include "platform/sys_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

namespace {

constexpr size_t ReadBufferSize = 256 * 1024;
constexpr size_t WriteBufferSize = 64 * 1024;
constexpr char CtrlZ = 26;

[[noreturn]] void fail() {
    file_error::throwFromErrno(errno);
}

// A line holds its bytes less every CR: the one before its LF and the lone ones. They are
// dropped in place, since the buffer is never read there again.
std::string_view withoutCr(char* begin, char* end) {
    char* cr = static_cast<char*>(std::memchr(begin, '\r', end - begin));
    if (!cr)
        return {begin, static_cast<size_t>(end - begin)};
    char* out = cr;
    for (char* from = cr + 1; from < end;) {
        char* next = static_cast<char*>(std::memchr(from, '\r', end - from));
        char* stop = next ? next : end;
        std::memmove(out, from, stop - from);
        out += stop - from;
        from = stop + 1;
    }
    return {begin, static_cast<size_t>(out - begin)};
}

// Vectors of bytes, whatever the optimisation level: 16 bytes fit every x86-64 processor's
// registers, 32 those of a processor with AVX2.
using Bytes16 = unsigned char __attribute__((vector_size(16)));
using Bytes32 = unsigned char __attribute__((vector_size(32)));
constexpr size_t ScanBlock = 64;

// The start of the first block of ScanBlock bytes from `from` in which `flag(found, here, next)`,
// given each byte and the one after it, marks a byte in `found`, or of the first block that
// would reach past `pairsEnd`; the bytes from there on are left to a byte-by-byte look. Reads
// one byte past each block. Inlined, so that it runs on the vectors of its caller's target; the
// vectors go by reference, as a 32-byte one cannot be passed by value without AVX.
template <typename Vector, typename Flags>
__attribute__((always_inline)) inline size_t
firstFlaggedBlock(const unsigned char* bytes, size_t from, size_t pairsEnd, Flags flag) {
    size_t i = from;
    for (; i + ScanBlock <= pairsEnd; i += ScanBlock) {
        Vector found{};
        for (size_t at = 0; at < ScanBlock; at += sizeof(Vector)) {
            Vector here;
            Vector next;
            std::memcpy(&here, bytes + i + at, sizeof here);
            std::memcpy(&next, bytes + i + at + 1, sizeof next);
            flag(found, here, next);
        }
        std::uint64_t words[sizeof(Vector) / sizeof(std::uint64_t)];
        std::memcpy(words, &found, sizeof words);
        std::uint64_t any = words[0] | words[1];
        if constexpr (sizeof words > 16)
            any |= words[2] | words[3];
        if (any != 0)
            break;
    }
    return i;
}

// Where skipping lines must stop between `from` and `end`: the first Ctrl-Z or CR that no LF
// follows, or `end`. The buffer's last byte needs no look: see nextSkipStop. Half the reads of
// the scan go through it, so on processors that have them it runs on 32-byte vectors.
#if defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
size_t
firstSkipStop(const unsigned char* bytes, size_t from, size_t end) {
    const size_t pairsEnd = end - 1;
    size_t i = firstFlaggedBlock<Bytes32>(
        bytes, from, pairsEnd, [](Bytes32& found, const Bytes32& here, const Bytes32& next) {
            found |= (Bytes32)(((here == '\r') & (next != '\n')) | (here == CtrlZ));
        });
    for (; i < pairsEnd; ++i) {
        if (bytes[i] == CtrlZ || (bytes[i] == '\r' && bytes[i + 1] != '\n'))
            return i;
    }
    return end;
}

} // namespace

TextFile::~TextFile() {
    if (m_fd >= 0)
        sys_io::close(m_fd);
}

void TextFile::setPath(std::string path, int folder) {
    m_path = std::move(path);
    m_folder = folder;
}

void TextFile::open(int flags, Mode mode, mode_t permissions) {
    if (m_fd >= 0)
        close();
    struct stat status {};
    const int fd = openRegularFile(m_folder, m_path.c_str(), flags, permissions, status);
    if (fd < 0)
        fail();
    start(fd, mode);
}

void TextFile::openForReading(int fd) {
    if (m_fd >= 0) {
        try {
            close();
        } catch (...) {
            sys_io::close(fd);
            throw;
        }
    }
    start(fd, Mode::Reading);
}

void TextFile::start(int fd, Mode mode) {
    m_fd = fd;
    m_mode = mode;
    m_begin = m_end = 0;
    m_endOfFile = false;
    forgetFoundBytes();
    m_restOfLineToSkip = false;
    m_lineIsLong = false;
    m_lineGoesOn = false;
    m_writeBackEarly = false;
    m_written = m_writtenBack = 0;
    m_readTotal = 0;
    m_buffer.resizeUninitialized(mode == Mode::Reading ? ReadBufferSize : WriteBufferSize);
    m_buffer.shrink(m_buffer.size());
}

void TextFile::openForReading() {
    open(O_RDONLY, Mode::Reading, 0);
}

void TextFile::openForWriting() {
    open(O_WRONLY | O_CREAT | O_TRUNC, Mode::Writing, 0666);
}

void TextFile::createNew(mode_t permissions) {
    open(O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, Mode::Writing, permissions);
}

void TextFile::close() {
    if (m_fd < 0)
        return;
    // The descriptor is released whatever happens, so a failed flush or close never leaks it.
    std::exception_ptr failure;
    if (m_mode == Mode::Writing) {
        try {
            flush();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    const int fd = std::exchange(m_fd, -1);
    m_mode = Mode::Closed;
    const int closed = sys_io::close(fd);
    const int closeError = errno;
    if (failure)
        std::rethrow_exception(failure);
    if (closed != 0)
        file_error::throwFromErrno(closeError);
}

bool TextFile::fill() {
    if (m_endOfFile)
        return false;
    // A buffer grown for a long line goes back to its usual size once the line is done.
    if (m_buffer.size() > ReadBufferSize) {
        m_buffer.resizeUninitialized(ReadBufferSize);
        m_buffer.shrink(ReadBufferSize);
    }
    ssize_t n = sys_io::read(m_fd, m_buffer.data(), m_buffer.size());
    if (n < 0)
        fail();
    m_readTotal += static_cast<std::uint64_t>(n);
    m_begin = 0;
    m_end = static_cast<size_t>(n);
    forgetFoundBytes();
    if (n == 0)
        m_endOfFile = true;
    return n > 0;
}

bool TextFile::eof() {
    if (m_mode != Mode::Reading)
        throw FileError(file_error::NotOpenForInput);
    if (std::exchange(m_restOfLineToSkip, false))
        skipRestOfLine();
    if (m_begin == m_end && !fill())
        return true;
    if (m_buffer[m_begin] == CtrlZ) {
        // A Ctrl-Z at the start of a line ends the file for good.
        m_endOfFile = true;
        m_begin = m_end;
        return true;
    }
    return false;
}

std::string_view TextFile::readLine() {
    m_lineIsLong = false;
    if (eof())
        return {};
    // Most lines lie whole in the buffer and hold no Ctrl-Z: one memchr finds their end.
    char* begin = m_buffer.data() + m_begin;
    const size_t ctrlZ = nextCtrlZ();
    if (auto* lf = static_cast<char*>(std::memchr(begin, '\n', ctrlZ - m_begin))) {
        m_begin = lf + 1 - m_buffer.data();
        return withoutCr(begin, lf);
    }
    if (ctrlZ < m_end)
        return cutAtCtrlZ(begin, m_buffer.data() + ctrlZ);
    return readLongLine();
}

// The rest of the line is passed over by the next read, so that the line stays in the buffer.
std::string_view TextFile::cutAtCtrlZ(char* begin, char* ctrlZ) {
    m_begin = ctrlZ - m_buffer.data();
    m_restOfLineToSkip = true;
    return withoutCr(begin, ctrlZ);
}

// A line that runs past the buffer moves to its front and the buffer grows behind it until the
// line ends, so that even a huge line is held once. Reads stay as large as the usual buffer, so
// that what follows the line fits a buffer of the usual size when the line is taken away.
std::string_view TextFile::readLongLine() {
    std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
    m_end -= m_begin;
    m_begin = 0;
    forgetFoundBytes();
    m_lineIsLong = true;
    while (true) {
        if (m_end == m_buffer.size())
            m_buffer.resizeUninitialized(m_buffer.size() * 2);
        const size_t room = std::min(m_buffer.size() - m_end, ReadBufferSize);
        const ssize_t n = sys_io::read(m_fd, m_buffer.data() + m_end, room);
        if (n < 0)
            fail();
        m_readTotal += static_cast<std::uint64_t>(n);
        char* line = m_buffer.data();
        char* read = line + m_end;
        if (n == 0) {
            m_endOfFile = true;
            m_begin = m_end;
            return withoutCr(line, read);
        }
        m_end += static_cast<size_t>(n);
        auto* lf = static_cast<char*>(std::memchr(read, '\n', n));
        char* stop = lf ? lf : line + m_end;
        if (auto* z = static_cast<char*>(std::memchr(read, CtrlZ, stop - read)))
            return cutAtCtrlZ(line, z);
        if (lf) {
            m_begin = lf + 1 - line;
            return withoutCr(line, lf);
        }
    }
}

// As readLine, but a line that runs past the buffer is handed out as it streams by. Every CR is
// dropped from a line, so a CR that ends one piece and the LF that starts the next need no look
// together.
std::string_view TextFile::readLinePiece(bool& lineEnds) {
    lineEnds = true;
    m_lineIsLong = false;
    if (!std::exchange(m_lineGoesOn, false)) {
        if (eof())
            return {};
    } else if (m_begin == m_end && !fill()) {
        return {};
    }
    char* begin = m_buffer.data() + m_begin;
    const size_t ctrlZ = nextCtrlZ();
    if (auto* lf = static_cast<char*>(std::memchr(begin, '\n', ctrlZ - m_begin))) {
        m_begin = lf + 1 - m_buffer.data();
        return withoutCr(begin, lf);
    }
    if (ctrlZ < m_end)
        return cutAtCtrlZ(begin, m_buffer.data() + ctrlZ);
    m_begin = m_end;
    m_lineGoesOn = true;
    lineEnds = false;
    return withoutCr(begin, m_buffer.data() + m_end);
}

GrowingBuffer<char> TextFile::takeLongLine() {
    if (!m_lineIsLong || m_buffer.size() <= ReadBufferSize)
        return {};
    m_lineIsLong = false;
    GrowingBuffer<char> line = std::move(m_buffer);
    m_buffer.resizeUninitialized(ReadBufferSize);
    std::memcpy(m_buffer.data(), line.data() + m_begin, m_end - m_begin);
    m_end -= m_begin;
    m_begin = 0;
    forgetFoundBytes();
    return line;
}

// The positions found in the buffer stop holding once its bytes move or are replaced.
void TextFile::forgetFoundBytes() {
    m_ctrlZKnown = m_skipStopKnown = m_irregularKnown = false;
}

// Ctrl-Z is rare, so its next position in the buffer is looked up once and kept until the
// reader passes it or refills the buffer.
size_t TextFile::nextCtrlZ() {
    if (!m_ctrlZKnown || m_ctrlZ < m_begin) {
        const char* begin = m_buffer.data() + m_begin;
        const auto* z = static_cast<const char*>(std::memchr(begin, CtrlZ, m_end - m_begin));
        m_ctrlZ = z ? static_cast<size_t>(z - m_buffer.data()) : m_end;
        m_ctrlZKnown = true;
    }
    return m_ctrlZ;
}

void TextFile::skipLinesWithout(const PlainTextFinder& text) {
    // Bytes the line rules drop or act on could make a line hold the text that its raw bytes
    // do not; such texts are never skipped over.
    if (text.text().find_first_of(std::string_view{"\r\n\0\x1a", 4}) != std::string::npos)
        return;
    while (!eof()) {
        const char* buffer = m_buffer.data();
        // Every line before the first of these holds its raw bytes less its CR LF or LF end.
        size_t stop = nextSkipStop();
        const size_t hit = text.find({buffer + m_begin, stop - m_begin});
        if (hit != std::string_view::npos)
            stop = m_begin + hit;
        const auto* lf = static_cast<const char*>(memrchr(buffer + m_begin, '\n', stop - m_begin));
        if (lf)
            m_begin = lf + 1 - buffer;
        // At the end of the buffer, or at a Ctrl-Z that ends the file, eof() knows what next.
        if (m_begin == m_end || buffer[m_begin] == CtrlZ)
            continue;
        // A line that ends in the buffer is left to readLine. One that runs past it is passed
        // over as it streams by, so that it is never held, unless it holds the text.
        if (std::memchr(buffer + m_begin, '\n', m_end - m_begin) || !passLongLineWithout(text))
            return;
    }
}

bool TextFile::passLongLineWithout(const PlainTextFinder& text) {
    const std::uint64_t lineStart = m_readTotal - (m_end - m_begin);
    const size_t overlap = text.text().size() - 1;
    // The line's last bytes so far as readLine would hand them out, for a text that straddles
    // two reads.
    std::string tail;
    // Past the line's first NUL or Ctrl-Z nothing can be found: the search sees the line up to
    // its first NUL, and a Ctrl-Z ends the line.
    bool searching = true;
    while (true) {
        char* begin = m_buffer.data() + m_begin;
        char* end = m_buffer.data() + m_end;
        auto* lf = static_cast<char*>(std::memchr(begin, '\n', end - begin));
        if (searching) {
            char* stop = lf ? lf : end;
            for (const char byte : {'\0', CtrlZ}) {
                if (auto* cut = static_cast<char*>(std::memchr(begin, byte, stop - begin))) {
                    stop = cut;
                    searching = false;
                }
            }
            const std::string_view bytes = withoutCr(begin, stop);
            const std::string_view head = bytes.substr(0, overlap);
            if ((tail + std::string(head)).find(text.text()) != std::string::npos ||
                text.find(bytes) != std::string_view::npos) {
                rewindTo(lineStart);
                return false;
            }
            tail += bytes.substr(bytes.size() - std::min(bytes.size(), overlap));
            tail.erase(0, tail.size() - std::min(tail.size(), overlap));
        }
        if (lf) {
            m_begin = lf + 1 - m_buffer.data();
            return true;
        }
        m_begin = m_end;
        if (!fill())
            return true;
    }
}

// Reads on from `offset` as if the file had just been opened there.
void TextFile::rewindTo(std::uint64_t offset) {
    if (sys_io::seek(m_fd, static_cast<off_t>(offset)) < 0)
        fail();
    m_readTotal = offset;
    m_begin = m_end = 0;
    m_endOfFile = false;
    forgetFoundBytes();
}

// Like nextCtrlZ, for the first byte that ends a skip: a Ctrl-Z, or a CR that no LF follows,
// which the line rules drop. One vector pass finds both. The buffer's last byte is in a line
// that runs past the buffer, which is passed over by a pass of its own that knows both bytes,
// or starts a line, which eof() looks at.
size_t TextFile::nextSkipStop() {
    if (m_skipStopKnown && m_skipStop >= m_begin)
        return m_skipStop;
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_buffer.data());
    m_skipStopKnown = true;
    return m_skipStop = firstSkipStop(bytes, m_begin, m_end);
}

// Like nextCtrlZ, for the first byte that a copy cannot pass on as it is: a CR that no LF
// follows, an LF that no CR precedes, or a Ctrl-Z. One pass over neighbouring pairs finds all
// three, since in a verbatim line a CR and an LF always come together. The buffer's last byte
// needs no test of its own: it lies after the last LF, beyond any run.
size_t TextFile::nextIrregular() {
    if (m_irregularKnown && m_irregular >= m_begin)
        return m_irregular;
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_buffer.data());
    m_irregularKnown = true;
    m_irregular = m_end;
    if (bytes[m_begin] == '\n')
        return m_irregular = m_begin;
    const size_t pairsEnd = m_end - 1;
    // A CR without its LF, an LF without its CR, or a Ctrl-Z.
    size_t i = firstFlaggedBlock<Bytes16>(
        bytes, m_begin, pairsEnd, [](Bytes16& found, const Bytes16& here, const Bytes16& next) {
            found |= (Bytes16)(((here == '\r') ^ (next == '\n')) | (here == CtrlZ));
        });
    for (; i < pairsEnd; ++i) {
        if (bytes[i] == '\r' ? bytes[i + 1] != '\n' : bytes[i] == CtrlZ)
            return m_irregular = i;
        if (bytes[i] != '\r' && bytes[i + 1] == '\n')
            return m_irregular = i + 1;
    }
    return m_irregular;
}

std::string_view TextFile::readVerbatimLines() {
    if (eof())
        return {};
    const size_t stop = nextIrregular();
    const char* begin = m_buffer.data() + m_begin;
    const auto* lf = static_cast<const char*>(memrchr(begin, '\n', stop - m_begin));
    if (!lf)
        return {};
    m_begin = lf + 1 - m_buffer.data();
    return {begin, static_cast<size_t>(lf + 1 - begin)};
}

void TextFile::skipLine() {
    if (!eof())
        skipRestOfLine();
}

void TextFile::skipRestOfLine() {
    while (true) {
        const char* begin = m_buffer.data() + m_begin;
        const char* end = m_buffer.data() + m_end;
        if (const char* lf = static_cast<const char*>(std::memchr(begin, '\n', end - begin))) {
            m_begin = lf + 1 - m_buffer.data();
            return;
        }
        m_begin = m_end;
        if (!fill())
            return;
    }
}

std::uint64_t TextFile::size() {
    if (m_fd < 0)
        throw FileError(file_error::NotOpen);
    struct stat status {};
    if (sys_io::fstat(m_fd, &status) != 0)
        fail();
    return static_cast<std::uint64_t>(status.st_size);
}
