#pragma once

#include "platform/growing_buffer.h"
#include "platform/plain_text_finder.h"

#include <cstdint>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/types.h>

// A text file bound to a path, then opened for reading line by line or for writing
// lines. Lines end at LF or CR LF, a lone CR is dropped, Ctrl-Z cuts its line and at the start
// of a line ends the file. Bytes are never decoded. Every failure throws FileError.
class TextFile {
public:
    TextFile() = default;
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // A relative path is taken within the open folder `folder`, which must stay open while the
    // file is used; by default, within the current folder.
    void setPath(std::string path, int folder = AT_FDCWD);
    const std::string& path() const { return m_path; }
    bool isOpen() const { return m_fd >= 0; }

    // Opens for reading; a file that is still open is closed first.
    void openForReading();
    // Reads from `fd`, a regular file already open for reading, which the object takes over
    // (closing it also when a file that is still open fails to close first).
    void openForReading(int fd);
    // Creates or truncates the file and opens it for writing; closes first as openForReading does.
    void openForWriting();
    // Creates the file, which must not exist yet, not even as a symbolic link, and opens it
    // for writing; `permissions` as for open(2).
    void createNew(mode_t permissions);
    // Releases the file; written lines reach it first.
    void close();

    // True when no line is left: at the end of the file or at a Ctrl-Z that starts a line.
    bool eof();
    // The next line without its terminator; an empty line at the end of the file. The view
    // stays valid until the next read or close.
    std::string_view readLine();
    // Hands over the bytes that hold the line just read when it ran past the usual buffer, so
    // that the caller may keep the line, or texts cut from it, without a copy: the view that
    // readLine gave stays valid for as long as the caller keeps them. The file reads on with a
    // buffer of its own. Empty when the line fitted the usual buffer.
    GrowingBuffer<char> takeLongLine();
    // The next piece of a line as readLine would hand it out, held no longer than the buffer:
    // a line that runs past the buffer comes in several. `lineEnds` tells whether the line ends
    // with this piece; until it does, only readLinePiece may read on. At the end of the file,
    // an empty piece that ends the line. The view stays valid until the next read or close.
    std::string_view readLinePiece(bool& lineEnds);
    // Passes over the next line as readLine would, without holding it however long it is.
    void skipLine();
    // Passes over whole lines that cannot hold `text` as readLine would hand them out, without
    // splitting them. It stops at the start of the first line that might, or that holds a
    // Ctrl-Z, or at the end of the file; readLine goes on from there. A line that runs past the
    // buffer is passed over as it streams by, never held whole.
    void skipLinesWithout(const PlainTextFinder& text);
    // The longest run of whole lines from here that readLine would hand out unchanged and
    // writeLine write back byte for byte: lines ended by CR LF that hold no other CR and no
    // Ctrl-Z. Empty when the next line is not one of them; readLine goes on after the run.
    std::string_view readVerbatimLines();
    // Size of the open file in bytes.
    std::uint64_t size();

    // Writes the line followed by CR LF.
    void writeLine(std::string_view line);
    // Writes bytes that already are whole lines ending in CR LF, as writeLine would have.
    void writeVerbatimLines(std::string_view lines);
    // Writes a piece of a line as it is; writeLine of the last piece ends the line.
    void writeLinePart(std::string_view part);
    // Makes the written lines durable on disk before the caller relies on them.
    void sync();
    // For a file that will be synced: its disk writes start as the lines go out, so that the
    // sync waits for little more than the last of them.
    void startWriteBackEarly() { m_writeBackEarly = true; }
    // Gives the open file what the open file `original` grants, as copyPermissions does.
    void copyPermissionsOf(int original, const struct stat& status);

private:
    enum class Mode { Closed, Reading, Writing };

    void open(int flags, Mode mode, mode_t permissions);
    void start(int fd, Mode mode);
    bool fill();
    void flush();
    std::string_view cutAtCtrlZ(char* begin, char* ctrlZ);
    std::string_view readLongLine();
    void writeOut(std::string_view bytes);
    void forgetFoundBytes();
    size_t nextCtrlZ();
    size_t nextSkipStop();
    size_t nextIrregular();
    void skipRestOfLine();
    bool passLongLineWithout(const PlainTextFinder& text);
    void rewindTo(std::uint64_t offset);

    std::string m_path;
    int m_folder = AT_FDCWD;
    int m_fd = -1;
    Mode m_mode = Mode::Closed;
    GrowingBuffer<char> m_buffer;
    size_t m_begin = 0;
    size_t m_end = 0;
    bool m_endOfFile = false;
    size_t m_ctrlZ = 0; // the next Ctrl-Z at or after m_begin, or m_end when there is none
    bool m_ctrlZKnown = false;
    size_t m_skipStop = 0; // the next Ctrl-Z or CR without an LF after it, from m_begin, or m_end
    bool m_skipStopKnown = false;
    size_t m_irregular = 0; // the next byte a verbatim copy must stop at, or m_end
    bool m_irregularKnown = false;
    bool m_restOfLineToSkip = false; // after a line cut at a Ctrl-Z
    bool m_lineIsLong = false;       // the line last read lies at the front of a grown buffer
    bool m_lineGoesOn = false;       // readLinePiece handed out a piece that did not end its line
    bool m_writeBackEarly = false;
    std::uint64_t m_readTotal = 0;   // bytes read since the file was opened
    std::uint64_t m_written = 0;     // bytes written since the file was opened
    std::uint64_t m_writtenBack = 0; // of which the disk writes have been started
};
