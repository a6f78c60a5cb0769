/*
 * Wraps one SQLite connection. open turns on extended result codes, a short busy timeout and
 * foreign-key enforcement. Failures from open, prepare and execute all go through error(), which
 * turns SQLite's code into an address-book error whose description names the file. rollback does
 * nothing outside a transaction, so failure paths can call it without checking first.
 */
#include "platform/contacts/Database.h"

#include "platform/contacts/AddressBookError.h"

#include <sqlite3.h>

namespace contacts {

namespace {

int errorCodeFor(int resultCode) {
    // Extended result codes are on (see open), so the low byte is masked off to get the primary
    // code; for example, every BUSY variant maps to Locked just as plain SQLITE_BUSY does.
    switch (resultCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return AddressBookErrorLocked;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return AddressBookErrorCorrupt;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return AddressBookErrorCannotOpen;
    default:
        return AddressBookErrorDatabase;
    }
}

} // namespace

std::unique_ptr<Database> Database::open(const std::string& path, bool create, core::Error* error) {
    sqlite3* handle = nullptr;
    // NOMUTEX leaves the connection unguarded against use from several threads at once, which fits
    // one thread per handle.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    // The Database is built even when opening fails, so error() can use the handle's own message;
    // returning nullptr then lets the unique_ptr close that handle.
    std::unique_ptr<Database> database(new Database(handle, path));
    if (rc != SQLITE_OK) {
        if (error)
            *error = database->error(rc, "open");
        return nullptr;
    }
    sqlite3_extended_result_codes(handle, 1);
    // A lock held longer than this makes SQLite answer BUSY, which errorCodeFor reports as
    // AddressBookErrorLocked.
    sqlite3_busy_timeout(handle, BusyTimeoutMilliseconds);
    // Multi-values go with their record.
    if (!database->execute("PRAGMA foreign_keys = ON", error))
        return nullptr;
    return database;
}

Database::~Database() {
    sqlite3_close_v2(m_handle);
}

std::optional<Statement> Database::prepare(std::string_view sql, core::Error* error) {
    sqlite3_stmt* statement = nullptr;
    const int rc =
        sqlite3_prepare_v2(m_handle, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    if (rc != SQLITE_OK) {
        // On failure the statement pointer may be null, and finalizing null does nothing.
        sqlite3_finalize(statement);
        if (error)
            *error = this->error(rc, "read");
        return std::nullopt;
    }
    return Statement(statement);
}

bool Database::execute(const char* sql, core::Error* error) {
    const int rc = sqlite3_exec(m_handle, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = this->error(rc, "use");
        return false;
    }
    return true;
}

bool Database::inTransaction() const {
    // Autocommit is off exactly while a transaction is open.
    return m_handle && !sqlite3_get_autocommit(m_handle);
}

std::int64_t Database::lastInsertedRow() const {
    return sqlite3_last_insert_rowid(m_handle);
}

void Database::rollback() {
    if (inTransaction())
        sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
}

core::Error Database::error(int resultCode, std::string_view what) const {
    const int code = errorCodeFor(resultCode);
    // Without a handle there is no connection message, so the generic text for the code is used.
    std::string reason = m_handle ? sqlite3_errmsg(m_handle) : sqlite3_errstr(resultCode);
    std::string description;
    switch (code) {
    case AddressBookErrorLocked:
        description = "The address book " + m_path + " is in use by another program (" + reason + ").";
        break;
    case AddressBookErrorCorrupt:
        description = "The address book " + m_path + " is damaged or not an address book (" + reason + ").";
        break;
    default:
        // For example, what "open" gives "Cannot open the address book <path>: <reason>."
        description = "Cannot " + std::string(what) + " the address book " + m_path + ": " + reason + ".";
        break;
    }
    return core::Error(AddressBookErrorDomain, code, std::move(description));
}

} // namespace contacts
