#include "history/sqlite_database.h"

#include <sqlite3.h>

void throwSqliteError(sqlite3* database, int code) {
    const int primary = code & 0xFF;
    const bool damaged = primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
    const char* text = database ? sqlite3_errmsg(database) : sqlite3_errstr(code);
    throw HistoryError{text ? text : sqlite3_errstr(code), damaged};
}

Statement::Statement(sqlite3* database, std::string_view sql) : m_database{database} {
    const char* const end = sql.data() + sql.size();
    const char* tail = nullptr;
    const int result =
        sqlite3_prepare_v2(database, sql.data(), static_cast<int>(sql.size()), &m_statement, &tail);
    if (result != SQLITE_OK)
        throwSqliteError(database, result);
    // A second statement would never run: only blanks, semicolons and comments may follow.
    while (tail && tail < end) {
        sqlite3_stmt* next = nullptr;
        const char* rest = nullptr;
        const int more =
            sqlite3_prepare_v2(database, tail, static_cast<int>(end - tail), &next, &rest);
        if (more != SQLITE_OK || next) {
            sqlite3_finalize(next);
            sqlite3_finalize(m_statement);
            if (more != SQLITE_OK)
                throwSqliteError(database, more);
            throw HistoryError{"one SQL statement was expected, and more were given", false};
        }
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
    sqlite3_reset(m_statement);
    throwSqliteError(m_database, result);
}

void Statement::run() {
    while (step()) {
    }
    reset();
}

void Statement::reset() {
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

std::string_view Statement::text(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return bytes ? std::string_view{bytes, static_cast<std::size_t>(
                                               sqlite3_column_bytes(m_statement, column))}
                 : std::string_view{};
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

Database::Database(const std::filesystem::path& file, int busyTimeoutMs) {
    const int result = sqlite3_open_v2(file.c_str(), &m_database,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                           SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_EXRESCODE,
                                       nullptr);
    if (result != SQLITE_OK) {
        // A failed open still has a handle to close, and the message to give.
        const std::string message =
            m_database ? sqlite3_errmsg(m_database) : sqlite3_errstr(result);
        sqlite3_close(m_database);
        throw HistoryError{message, false};
    }
    sqlite3_busy_timeout(m_database, busyTimeoutMs);
}

Database::~Database() {
    sqlite3_close(m_database);
}

void Database::execute(std::string_view sql) {
    const std::string statements{sql};
    const int result = sqlite3_exec(m_database, statements.c_str(), nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        throwSqliteError(m_database, result);
}

std::int64_t Database::lastInsertId() const {
    return sqlite3_last_insert_rowid(m_database);
}
