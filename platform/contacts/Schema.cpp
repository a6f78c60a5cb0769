/*
 * Decides whether an open database can serve as the address book. prepare reads user_version: zero
 * with no schema objects is an empty file that createTables may fill, zero with objects is some
 * other database, and a version above Schema::Version is refused. Anything left goes through
 * check, which confirms the three tables and runs a quick integrity check. Every refusal happens
 * before any write, and the tables are created inside one immediate transaction.
 */
#include "platform/contacts/Schema.h"

#include "platform/contacts/AddressBookError.h"
#include "platform/contacts/Database.h"

#include <sqlite3.h>

#include <optional>
#include <string>

namespace contacts {

namespace {

// Record ids are never reused (AUTOINCREMENT): a tool that names an entry by id must not reach a
// newer entry after the old one was deleted.
constexpr const char* CreateTables = R"sql(
CREATE TABLE records (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    record_type INTEGER NOT NULL CHECK (record_type IN (0, 1)),
    kind INTEGER NOT NULL CHECK (kind IN (0, 1)),
    first_name TEXT,
    last_name TEXT,
    organization TEXT,
    note TEXT,
    image BLOB
);
CREATE INDEX records_by_organization ON records (organization);
CREATE TABLE multi_values (
    id INTEGER PRIMARY KEY,
    record_id INTEGER NOT NULL REFERENCES records (id) ON DELETE CASCADE,
    property TEXT NOT NULL CHECK (property IN ('phone', 'email', 'url', 'address')),
    position INTEGER NOT NULL,
    label TEXT NOT NULL,
    value TEXT,
    UNIQUE (record_id, property, position)
);
CREATE TABLE multi_value_parts (
    multi_value_id INTEGER NOT NULL REFERENCES multi_values (id) ON DELETE CASCADE,
    key TEXT NOT NULL,
    value TEXT NOT NULL,
    PRIMARY KEY (multi_value_id, key)
);
)sql";

// Must equal the number of table names in the IN list of check's query.
constexpr int TableCount = 3;

// Errors for conditions SQLite itself did not report, for example "The address book <path> is
// empty."
core::Error bookError(int code, const Database& database, const std::string& what) {
    return core::Error(AddressBookErrorDomain, code, "The address book " + database.path() + " " + what);
}

// The first column of the first row of `sql`, a number.
std::optional<std::int64_t> number(Database& database, const char* sql, core::Error* error) {
    auto statement = database.prepare(sql, error);
    if (!statement)
        return std::nullopt;
    const int rc = statement->step();
    // A query that yields no row is reported with the connection's message; SQLITE_DONE falls to
    // AddressBookErrorDatabase.
    if (rc != SQLITE_ROW) {
        if (error)
            *error = database.error(rc, "read");
        return std::nullopt;
    }
    return statement->integer(0);
}

std::optional<std::int64_t> objectCount(Database& database, core::Error* error) {
    // sqlite_schema lists tables, indexes, views and triggers, so any one of them makes the file
    // count as used.
    return number(database, "SELECT count(*) FROM sqlite_schema", error);
}

bool createTables(Database& database, core::Error* error) {
    // Another process may be making the book at the same moment: look again under the write lock.
    if (!database.execute("BEGIN IMMEDIATE", error))
        return false;
    auto version = number(database, "PRAGMA user_version", error);
    // The count is read only when the version was; either failure leaves objects empty and rolls
    // back.
    auto objects = version ? objectCount(database, error) : std::nullopt;
    if (!objects) {
        database.rollback();
        return false;
    }
    const std::string setVersion = "PRAGMA user_version = " + std::to_string(Schema::Version);
    // If another process made the tables first, version or objects is now nonzero, nothing is
    // created, and COMMIT only ends the transaction.
    if (*version == 0 && *objects == 0 &&
        (!database.execute(CreateTables, error) || !database.execute(setVersion.c_str(), error))) {
        database.rollback();
        return false;
    }
    // A COMMIT that fails (for example, when busy) can leave the transaction open, so it is rolled
    // back to release the lock.
    if (!database.execute("COMMIT", error)) {
        database.rollback();
        return false;
    }
    return true;
}

bool check(Database& database, core::Error* error) {
    auto tables = number(database,
                         "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN "
                         "('records', 'multi_values', 'multi_value_parts')",
                         error);
    if (!tables)
        return false;
    // For example, a file with only records and multi_values counts 2 and is reported as corrupt.
    if (*tables != TableCount) {
        if (error)
            *error = bookError(AddressBookErrorCorrupt, database, "lacks some of its tables.");
        return false;
    }
    // A damaged page is found here rather than halfway through a save.
    auto statement = database.prepare("PRAGMA quick_check", error);
    if (!statement)
        return false;
    const int rc = statement->step();
    if (rc != SQLITE_ROW) {
        if (error)
            *error = database.error(rc, "check");
        return false;
    }
    std::string findings = statement->text(0);
    // A clean database gives the single row "ok".
    if (findings == "ok")
        return true;
    // Findings come as lines, the first naming the database; a description stays on one line.
    for (int row = 1; row < 3 && statement->step() == SQLITE_ROW; ++row)
        findings += "\n" + statement->text(0);
    for (char& c : findings) {
        if (c == '\n')
            c = ' ';
    }
    if (error)
        *error = bookError(AddressBookErrorCorrupt, database, "is damaged: " + findings);
    return false;
}

} // namespace

bool Schema::prepare(Database& database, bool mayCreate, core::Error* error) {
    // Only reads happen before createTables, so a refused file is never written to.
    auto version = number(database, "PRAGMA user_version", error);
    if (!version)
        return false;
    if (*version == 0) {
        auto objects = objectCount(database, error);
        if (!objects)
            return false;
        if (*objects > 0) {
            if (error)
                *error = bookError(AddressBookErrorCorrupt, database, "is a database of something else.");
            return false;
        }
        // An existing but empty file counts as no address book when creation is not allowed.
        if (!mayCreate) {
            if (error)
                *error = bookError(AddressBookErrorNotFound, database, "is empty.");
            return false;
        }
        if (!createTables(database, error))
            return false;
        // Read again, because createTables does nothing when another process's objects appeared in
        // the meantime; a version still at 0 means those objects are not ours.
        version = number(database, "PRAGMA user_version", error);
        if (!version)
            return false;
        if (*version == 0) {
            if (error)
                *error = bookError(AddressBookErrorCorrupt, database, "is a database of something else.");
            return false;
        }
    }
    // For example, a stored version of 2 against Version 1 is refused as newer, and nothing is
    // written.
    if (*version > Version) {
        if (error)
            *error = bookError(AddressBookErrorNewerVersion, database,
                               "was written by a newer version (schema " + std::to_string(*version) +
                                   ", this one knows " + std::to_string(Version) + ").");
        return false;
    }
    return check(database, error);
}

} // namespace contacts
