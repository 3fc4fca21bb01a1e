#include "platform/errors.h"

#include <cerrno>

namespace {

// The program's code for an errno value, or 0 where it has none.
int mappedCode(int err) {
    switch (err) {
    case ENOENT:
        return file_error::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
        return file_error::InvalidFilename;
    case EMFILE:
    case ENFILE:
        return file_error::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    // A folder where a file should be cannot be opened as one.
    case EISDIR:
    // Opening a FIFO without a reader, or a socket, for writing.
    case ENXIO:
        return file_error::AccessDenied;
    case ENOSPC:
    case EDQUOT:
        return file_error::DiskFull;
    case ETXTBSY:
    case EBUSY:
        return file_error::SharingViolation;
    default:
        return 0;
    }
}

} // namespace

FileError::FileError(int code) : FileError(code, file_error::message(code)) {}

FileError::FileError(int code, const std::string& message) : AppError(message), m_code{code} {}

FileError FileError::fromErrno(int err) {
    if (int code = mappedCode(err))
        return FileError(code);
    return FileError(err, "I/O error " + std::to_string(err));
}

namespace file_error {

std::string message(int code) {
    struct Text {
        int code;
        const char* message;
    };
    static constexpr Text Texts[] = {
        {FileNotFound, "File not found"},
        {InvalidFilename, "Invalid filename"},
        {TooManyOpenFiles, "Too many open files"},
        {AccessDenied, "File access denied"},
        {DiskFull, "Disk full"},
        {CannotReplace, "File cannot be replaced"},
    };
    for (const Text& text : Texts)
        if (text.code == code)
            return text.message;
    return "I/O error " + std::to_string(code);
}

void throwFromErrno(int err) {
    throw FileError::fromErrno(err);
}

} // namespace file_error

std::string errorBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}
