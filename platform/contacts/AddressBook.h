#pragma once

#include "platform/contacts/Record.h"
#include "platform/contacts/Schema.h"
#include "platform/foundation/Error.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace contacts {

class Database;

// The address book: one SQLite file in the application's container. An AddressBook is a handle
// made for one piece of work and dropped afterwards; each holds its own connection.
//
// Additions and removals stay pending in the handle (and show in copyAllPeople) until save(),
// which applies them all in one transaction: either every change is written or none is, and the
// handle keeps them pending after a failure so the caller may retry or revert.
//
// The file is made, with its schema, on first use. A file that is not a database, is damaged,
// belongs to something else or has a newer schema is reported and never written to; a file
// another connection holds is reported after a short wait. Main thread, or one thread per handle.
class AddressBook {
public:
    enum class OpenMode {
        // Makes the folder and the database when they are missing.
        CreateIfMissing,
        // Fails with AddressBookErrorNotFound instead (for tools that only look).
        ExistingOnly,
    };
    // Version of the tables this code reads and writes (PRAGMA user_version).
    static constexpr int SchemaVersion = Schema::Version;

    // <container>/Library/AddressBook/AddressBook.sqlitedb
    static std::string defaultPath();
    // The container's book, made on first use.
    static std::shared_ptr<AddressBook> create(core::Error* error = nullptr);
    static std::shared_ptr<AddressBook> open(const std::string& path, OpenMode mode,
                                             core::Error* error = nullptr);
    ~AddressBook();
    AddressBook(const AddressBook&) = delete;
    AddressBook& operator=(const AddressBook&) = delete;

    const std::string& path() const;

    // Every person and organization: the saved ones in the order they were added, less pending
    // removals, then pending additions (whose id is still InvalidRecordId).
    std::vector<Record> copyAllPeople(core::Error* error = nullptr) const;
    // A saved record; nothing (and no error) when there is none with that id.
    std::optional<Record> recordWithId(RecordId id, core::Error* error = nullptr) const;

    // Queues the record for the next save; its id is ignored and assigned by the save.
    bool addRecord(Record record, core::Error* error = nullptr);
    // Queues the removal of a saved record.
    bool removeRecord(RecordId id, core::Error* error = nullptr);
    bool hasUnsavedChanges() const { return !m_additions.empty() || !m_removals.empty(); }
    bool save(core::Error* error = nullptr);
    // Drops the pending changes.
    void revert();

private:
    explicit AddressBook(std::unique_ptr<Database> database);
    std::optional<std::vector<Record>> load(std::optional<RecordId> only, core::Error* error) const;
    bool insert(const Record& record, core::Error* error);

    std::unique_ptr<Database> m_database;
    std::vector<Record> m_additions;
    std::vector<RecordId> m_removals;
};

} // namespace contacts
