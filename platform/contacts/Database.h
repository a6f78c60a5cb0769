#pragma once

#include "platform/contacts/Statement.h"
#include "platform/foundation/Error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace contacts {

// One connection to an SQLite database file, with SQLite's result codes turned into the address
// book's errors. Waits at most `BusyTimeoutMilliseconds` for another connection's lock: the book
// is used from the main thread, so a long wait would freeze the screen.
class Database {
public:
    static constexpr int BusyTimeoutMilliseconds = 250;

    // Opens the file read-write; `create` makes it when missing.
    static std::unique_ptr<Database> open(const std::string& path, bool create, core::Error* error);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::string& path() const { return m_path; }

    std::optional<Statement> prepare(std::string_view sql, core::Error* error);
    // Runs SQL without parameters (schema, transaction control).
    bool execute(const char* sql, core::Error* error);
    bool inTransaction() const;
    // The id of the row the last INSERT made.
    std::int64_t lastInsertedRow() const;
    // Rolls back an open transaction, if any; used on every failure path.
    void rollback();

    // The address book's error for SQLite's `resultCode` (with the connection's message) while
    // doing `what`.
    core::Error error(int resultCode, std::string_view what) const;

private:
    Database(sqlite3* handle, std::string path) : m_handle(handle), m_path(std::move(path)) {}

    sqlite3* m_handle;
    std::string m_path;
};

} // namespace contacts
