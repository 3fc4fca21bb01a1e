/*
 * Wraps the SQLite C library for the history. Database opens a file with the chosen access and
 * makes Statements; each Statement prepares exactly one SQL statement, binds values, steps through
 * rows and reads columns. Every failing SQLite call becomes a HistoryError through
 * throwSqliteError. Its message comes from the connection, and its damaged flag marks a corrupt
 * file or one that is not a database. Connections open with extended result codes, so the helpers
 * here mask a code to its low byte before comparing it with a primary code.
 */
#include "history/sqlite_database.h"

#include <sqlite3.h>

namespace {

// SQLite's words for a failure, and for a failed file call the program's own, as its other file
// errors read.
std::string failureMessage(sqlite3* database, int code) {
    // The connection's own message is preferred. With no connection, the code's generic text is
    // used instead.
    const char* text = database ? sqlite3_errmsg(database) : nullptr;
    std::string message = text ? text : sqlite3_errstr(code);
    // An extended code keeps its primary code in the low byte; SQLITE_IOERR_WRITE, for example,
    // masks to SQLITE_IOERR.
    const int primary = code & 0xFF;
    // This is the operating system's errno behind the connection's last failure, or 0 when there
    // is none. It is appended only to I/O and open failures.
    const int systemError = database ? sqlite3_system_errno(database) : 0;
    if (primary == SQLITE_FULL)
        message += ": " + file_error::message(file_error::DiskFull);
    else if ((primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) && systemError != 0)
        message += std::string{": "} + FileError::fromErrno(systemError).what();
    return message;
}

// A corrupt file or one that is not a database, in any of their extended forms, counts as damaged;
// every other failure counts as merely out of reach.
bool isDamage(int code) {
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

} // namespace

void throwSqliteError(sqlite3* database, int code) {
    throw HistoryError{failureMessage(database, code), isDamage(code)};
}

Statement::Statement(sqlite3* database, std::string_view sql) : m_database{database} {
    const char* const end = sql.data() + sql.size();
    const char* tail = nullptr;
    const int result =
        sqlite3_prepare_v2(database, sql.data(), static_cast<int>(sql.size()), &m_statement, &tail);
    // When preparation fails, SQLite leaves m_statement null, so nothing is left to finalize
    // before throwing.
    if (result != SQLITE_OK)
        throwSqliteError(database, result);
    // A second statement would never run: only blanks, semicolons and comments may follow.
    while (tail && tail < end) {
        // Preparing the rest yields no statement for blanks, semicolons and comments, and moves
        // `rest` past them. A non-null `next` means a second statement was given.
        sqlite3_stmt* next = nullptr;
        const char* rest = nullptr;
        const int more =
            sqlite3_prepare_v2(database, tail, static_cast<int>(end - tail), &next, &rest);
        if (more != SQLITE_OK || next) {
            sqlite3_finalize(next);
            // The constructor is about to throw, so the destructor will never run; both statements
            // must be finalized here.
            sqlite3_finalize(m_statement);
            if (more != SQLITE_OK)
                throwSqliteError(database, more);
            throw HistoryError{"one SQL statement was expected, and more were given", false};
        }
        // Stops when SQLite consumed nothing, so the loop cannot prepare the same tail forever.
        if (rest == tail)
            break;
        tail = rest;
    }
}

Statement::~Statement() {
    sqlite3_finalize(m_statement);
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLite copies the bytes, so the text need not outlive the binding.
    const int result = sqlite3_bind_text64(m_statement, index, text.data(), text.size(),
                                           SQLITE_TRANSIENT, SQLITE_UTF8);
    if (result != SQLITE_OK)
        throwSqliteError(m_database, result);
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    // Parameter indexes count from 1, as SQLite's do.
    const int result = sqlite3_bind_int64(m_statement, index, value);
    if (result != SQLITE_OK)
        throwSqliteError(m_database, result);
    return *this;
}

Statement& Statement::bindNull(int index) {
    const int result = sqlite3_bind_null(m_statement, index);
    if (result != SQLITE_OK)
        throwSqliteError(m_database, result);
    return *this;
}

bool Statement::step() {
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    // Resetting ends the failed run before the throw, so the statement can be bound and stepped
    // again.
    sqlite3_reset(m_statement);
    throwSqliteError(m_database, result);
}

void Statement::run() {
    // Any rows the statement returns are stepped through and dropped.
    while (step()) {
    }
    reset();
}

void Statement::reset() {
    sqlite3_reset(m_statement);
    // Bindings are cleared as well, so each use must bind all its parameters afresh; a parameter
    // left unbound reads as NULL.
    sqlite3_clear_bindings(m_statement);
}

std::string_view Statement::text(int column) const {
    // The text is fetched before its byte count, so the count measures that text form. The view
    // lasts only until the statement steps or resets.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    // A NULL column reads as an empty view, just as empty text does; isNull tells them apart.
    return bytes ? std::string_view{bytes, static_cast<std::size_t>(
                                               sqlite3_column_bytes(m_statement, column))}
                 : std::string_view{};
}

std::int64_t Statement::integer(int column) const {
    // A NULL column reads as 0.
    return sqlite3_column_int64(m_statement, column);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

namespace {

// A file name as an SQLite URI, so that characters of the URI syntax stay part of the name.
std::string fileUri(const std::string& file) {
    // For example, "a?b" becomes "file:a%3Fb": '?' is 0x3F, which gives the hex digits 3 and F.
    // SQLite then does not take it for the start of the parameters.
    std::string uri = "file:";
    for (const char c : file) {
        if (c == '%' || c == '?' || c == '#') {
            static constexpr char Hex[] = "0123456789ABCDEF";
            uri += '%';
            uri += Hex[static_cast<unsigned char>(c) >> 4];
            uri += Hex[static_cast<unsigned char>(c) & 0xF];
        } else {
            uri += c;
        }
    }
    return uri;
}

} // namespace

Database::Database(const std::string& file, DatabaseAccess access, int busyTimeoutMs,
                   const char* vfs) {
    // Each connection is used by one thread at a time, so SQLite's own locking of it is no use.
    int flags = SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX;
    // Extended result codes are requested here, which is why failures are masked to their low byte
    // elsewhere.
    std::string name = file;
    switch (access) {
    case DatabaseAccess::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    case DatabaseAccess::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    // Only a URI name can carry immutable=1, which makes SQLite skip locking and change detection.
    // SQLITE_OPEN_URI lets this one name be read as a URI.
    case DatabaseAccess::Unchanging:
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        name = fileUri(file) + "?immutable=1";
        break;
    }
    const int result = sqlite3_open_v2(name.c_str(), &m_database, flags, vfs);
    if (result != SQLITE_OK) {
        // A failed open still has a handle to close, and the message to give.
        HistoryError error{failureMessage(m_database, result), isDamage(result)};
        sqlite3_close(m_database);
        throw error;
    }
    // While another connection holds a lock, a statement retries for up to busyTimeoutMs before
    // failing as busy.
    sqlite3_busy_timeout(m_database, busyTimeoutMs);
}

Database::~Database() {
    sqlite3_close(m_database);
}

void Database::execute(std::string_view sql) {
    // sqlite3_exec needs a zero-terminated string, which a string_view need not be. Unlike
    // Statement, it runs every statement in the text in turn.
    const std::string statements{sql};
    const int result = sqlite3_exec(m_database, statements.c_str(), nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        throwSqliteError(m_database, result);
}

std::int64_t Database::lastInsertId() const {
    // Gives the rowid of the latest successful insert on this connection.
    return sqlite3_last_insert_rowid(m_database);
}
