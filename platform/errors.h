#pragma once

#include <stdexcept>
#include <string>

// The program's error kinds. A handler lets them propagate; the outermost handler of a user
// event shows their message in the error box.
class AppError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failed file operation, carrying the program's file error code.
class FileError : public AppError {
public:
    explicit FileError(int code);
    // An operating-system error: a known one becomes its file error code; any other keeps its
    // number and reads "I/O error N", even where N equals one of the codes above.
    static FileError fromErrno(int err);
    int code() const noexcept { return m_code; }

private:
    FileError(int code, const std::string& message);
    int m_code;
};

// A library the program loads when it first needs it could not be loaded.
class LibraryError : public AppError {
public:
    using AppError::AppError;
};

// Text that is not a valid integer where one is required.
class ConvertError : public AppError {
public:
    using AppError::AppError;
};

namespace file_error {
// The codes keep the numbers users of the program know from its messages; the ones without a
// text of their own read "I/O error N".
inline constexpr int FileNotFound = 2;       // "File not found"
inline constexpr int InvalidFilename = 3;    // "Invalid filename"
inline constexpr int TooManyOpenFiles = 4;   // "Too many open files"
inline constexpr int AccessDenied = 5;       // "File access denied"
inline constexpr int SharingViolation = 32;  // "I/O error 32": a file in use by another program
inline constexpr int DiskFull = 101;         // "Disk full"
inline constexpr int NotOpen = 103;          // "I/O error 103"
inline constexpr int NotOpenForInput = 104;  // "I/O error 104"
inline constexpr int NotOpenForOutput = 105; // "I/O error 105"
// "File cannot be replaced": the system refuses to rename over it (a file mounted there).
inline constexpr int CannotReplace = 1176;

std::string message(int code);
[[noreturn]] void throwFromErrno(int err);
} // namespace file_error

// What the error box says when an allocation failed, instead of the exception's internal name.
inline constexpr const char* OutOfMemoryMessage = "Out of memory";

// The error box's text: the message with a full stop appended when its last character sorts
// after '.'.
std::string errorBoxText(const std::string& message);
