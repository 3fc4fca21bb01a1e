#pragma once

#include "platform/errors.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// A failure of the history's database, with SQLite's own words for it. `damaged` tells a file
// that is not a database, or a corrupt one, from one that is merely out of reach.
class HistoryError : public AppError {
public:
    HistoryError(const std::string& message, bool damaged)
        : AppError{message}, m_damaged{damaged} {}
    bool damaged() const noexcept { return m_damaged; }

private:
    bool m_damaged;
};

// One prepared SQL statement; texts are bound and read as bytes, whatever they hold.
class Statement {
public:
    Statement(sqlite3* database, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, std::int64_t value);
    Statement& bindNull(int index);
    // Steps to the next row; false once there is none.
    bool step();
    // Steps a statement that returns no rows and resets it for the next use.
    void run();
    void reset();

    std::string_view text(int column) const;
    std::int64_t integer(int column) const;
    bool isNull(int column) const;

private:
    sqlite3* m_database;
    sqlite3_stmt* m_statement{};
};

// How a database file is opened.
enum class DatabaseAccess {
    ReadWrite,  // created when missing
    ReadOnly,   // sees what other programs commit
    Unchanging, // read without locks or files beside it, for a folder that cannot hold them;
                // sees the file as it was when opened
};

// An open SQLite database file.
class Database {
public:
    // Opens `file` through the file layer `vfs` (none: the system's); waits up to
    // `busyTimeoutMs` for another program's lock before a statement fails.
    Database(const std::string& file, DatabaseAccess access, int busyTimeoutMs,
             const char* vfs = nullptr);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void execute(std::string_view sql);
    Statement prepare(std::string_view sql) { return Statement{m_database, sql}; }
    std::int64_t lastInsertId() const;

private:
    sqlite3* m_database{};
};

// Throws the HistoryError for SQLite's result `code` on `database`.
[[noreturn]] void throwSqliteError(sqlite3* database, int code);
