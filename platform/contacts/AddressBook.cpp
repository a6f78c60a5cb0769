/*
 * Stores person records in an SQLite database across three tables: one row per record, one row per
 * labelled multi-value, and key-value parts for each address. Edits are not written at once:
 * addRecord() and removeRecord() queue them in m_additions and m_removals, and copyAllPeople()
 * overlays that queue on the saved rows. save() applies the queue in one write transaction and
 * clears it only after a successful commit. Every read goes through load(), which runs its three
 * queries inside one read transaction and reassembles records from their rows.
 */
#include "platform/contacts/AddressBook.h"

#include "platform/contacts/AddressBookError.h"
#include "platform/contacts/Database.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileSystem.h"

#include <glib.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>

namespace contacts {

namespace {

enum class Property { Phone, Email, Url, Address };

// These are the names stored in the property column; load() matches them back through stringsOf()
// and its own address check. The empty fallback is only reached for a value outside the enum.
constexpr const char* propertyName(Property property) {
    switch (property) {
    case Property::Phone:
        return "phone";
    case Property::Email:
        return "email";
    case Property::Url:
        return "url";
    case Property::Address:
        return "address";
    }
    return "";
}

// Returns null for "address" and for any unknown name, so load() keeps such rows out of the string
// lists.
MultiValue<std::string>* stringsOf(Record& record, std::string_view property) {
    if (property == "phone")
        return &record.phoneNumbers;
    if (property == "email")
        return &record.emailAddresses;
    if (property == "url")
        return &record.urls;
    return nullptr;
}

core::Error failure(int code, std::string description) {
    return core::Error(AddressBookErrorDomain, code, std::move(description));
}

// Text goes out as vCards and into terminals: it must be UTF-8, and a NUL would cut it short.
bool isCleanText(const std::string& text) {
    return g_utf8_validate_len(text.data(), text.size(), nullptr);
}

// An absent optional field counts as clean.
bool isCleanText(const std::optional<std::string>& text) {
    return !text || isCleanText(*text);
}

// Checks every name, organization and note field, each label and value, and each address key and
// value. Image data is not text and is not checked.
bool isClean(const Record& record) {
    auto labelledStrings = [](const MultiValue<std::string>& values) {
        return std::ranges::all_of(
            values, [](const auto& v) { return isCleanText(v.label) && isCleanText(v.value); });
    };
    auto labelledDictionaries = [](const MultiValue<Dictionary>& values) {
        return std::ranges::all_of(values, [](const auto& v) {
            return isCleanText(v.label) && std::ranges::all_of(v.value, [](const auto& part) {
                       return isCleanText(part.first) && isCleanText(part.second);
                   });
        });
    };
    return isCleanText(record.firstName) && isCleanText(record.lastName) &&
           isCleanText(record.organization) && isCleanText(record.note) &&
           labelledStrings(record.phoneNumbers) && labelledStrings(record.emailAddresses) &&
           labelledStrings(record.urls) && labelledDictionaries(record.addresses);
}

// Runs a statement that answers no rows.
bool run(Database& database, Statement& statement, core::Error* error) {
    // Any result other than SQLITE_DONE counts as failure, including SQLITE_ROW from a statement
    // that returns data.
    const int rc = statement.step();
    if (rc != SQLITE_DONE) {
        if (error)
            *error = database.error(rc, "write");
        return false;
    }
    return true;
}

} // namespace

std::string AddressBook::defaultPath() {
    return core::FileSystem::join(core::Container::root(), "Library/AddressBook/AddressBook.sqlitedb");
}

std::shared_ptr<AddressBook> AddressBook::create(core::Error* error) {
    return open(defaultPath(), OpenMode::CreateIfMissing, error);
}

std::shared_ptr<AddressBook> AddressBook::open(const std::string& path, OpenMode mode, core::Error* error) {
    // Whether the file existed is recorded before anything is created. It decides both the
    // ExistingOnly refusal and whether a failed open may delete the file.
    const bool existed = core::FileSystem::exists(path);
    if (!existed && mode == OpenMode::ExistingOnly) {
        if (error)
            *error = failure(AddressBookErrorNotFound, "There is no address book at " + path + ".");
        return nullptr;
    }
    if (core::FileSystem::isDirectory(path)) {
        if (error)
            *error = failure(AddressBookErrorCannotOpen, "The address book " + path + " is a folder.");
        return nullptr;
    }
    if (!existed) {
        // The folder keeps its trailing slash, so "a/b.db" gives "a/". A bare name has no slash,
        // so npos + 1 = 0 gives an empty folder, which is skipped.
        const std::string folder = path.substr(0, path.find_last_of('/') + 1);
        if (!folder.empty() && !core::FileSystem::createDirectories(folder)) {
            if (error)
                *error = failure(AddressBookErrorCannotOpen, "Cannot make the folder " + folder + ".");
            return nullptr;
        }
    }
    auto database = Database::open(path, mode == OpenMode::CreateIfMissing, error);
    if (database && Schema::prepare(*database, mode == OpenMode::CreateIfMissing, error))
        return std::shared_ptr<AddressBook>(new AddressBook(std::move(database)));
    database.reset();
    // A book we started but could not finish leaves nothing behind; a file that was there stays.
    if (!existed) {
        // Only an empty file is removed, one the open created but never wrote to; folders made
        // above stay in place.
        if (auto contents = core::FileSystem::readFile(path); contents && contents->empty())
            core::FileSystem::remove(path);
    }
    return nullptr;
}

AddressBook::AddressBook(std::unique_ptr<Database> database) : m_database(std::move(database)) {}

AddressBook::~AddressBook() = default;

const std::string& AddressBook::path() const {
    return m_database->path();
}

std::vector<Record> AddressBook::copyAllPeople(core::Error* error) const {
    // Returns the saved people minus queued removals, followed by queued additions, which still
    // carry InvalidRecordId. On a read failure the result is empty, and only error tells it apart
    // from an empty book.
    auto saved = load(std::nullopt, error);
    if (!saved)
        return {};
    std::vector<Record> people;
    for (auto& record : *saved) {
        if (std::ranges::find(m_removals, record.id) == m_removals.end())
            people.push_back(std::move(record));
    }
    people.insert(people.end(), m_additions.begin(), m_additions.end());
    return people;
}

std::optional<Record> AddressBook::recordWithId(RecordId id, core::Error* error) const {
    // Reads the saved book only: a queued removal is still returned, and a queued addition, having
    // no id, cannot be found.
    auto found = load(id, error);
    if (!found || found->empty())
        return std::nullopt;
    return std::move(found->front());
}

bool AddressBook::addRecord(Record record, core::Error* error) {
    if (record.type != RecordType::Person) {
        if (error)
            *error = failure(AddressBookErrorInvalidRecord, "The address book keeps no groups.");
        return false;
    }
    if (!isClean(record)) {
        if (error)
            *error =
                failure(AddressBookErrorInvalidRecord, "A record's text is not UTF-8 or holds a NUL byte.");
        return false;
    }
    // The id is cleared; the saved row gets its own id from the database when insert() runs.
    record.id = InvalidRecordId;
    m_additions.push_back(std::move(record));
    return true;
}

bool AddressBook::removeRecord(RecordId id, core::Error* error) {
    // An id already queued for removal, or one not among the saved people, is reported as no such
    // record. A read failure passes its own error on instead.
    if (std::ranges::find(m_removals, id) == m_removals.end()) {
        core::Error loadError;
        auto found = load(id, &loadError);
        if (!found) {
            if (error)
                *error = loadError;
            return false;
        }
        if (!found->empty()) {
            m_removals.push_back(id);
            return true;
        }
    }
    if (error)
        *error = failure(AddressBookErrorNoSuchRecord,
                         "The address book has no entry " + std::to_string(id) + ".");
    return false;
}

void AddressBook::revert() {
    m_additions.clear();
    m_removals.clear();
}

bool AddressBook::save(core::Error* error) {
    // With nothing pending, this succeeds without touching the database.
    if (!hasUnsavedChanges())
        return true;
    // The write lock is taken at the start, so a busy book fails here before anything is written.
    if (!m_database->execute("BEGIN IMMEDIATE", error))
        return false;
    bool written = true;
    if (!m_removals.empty()) {
        auto remove = m_database->prepare("DELETE FROM records WHERE id = ?", error);
        // If preparing failed, written is false, so the loop never dereferences remove.
        written = remove.has_value();
        for (auto it = m_removals.begin(); written && it != m_removals.end(); ++it) {
            // One that another program removed meanwhile is gone all the same.
            remove->bind(1, *it);
            written = run(*m_database, *remove, error);
            // Resetting lets the one prepared statement be bound again for the next id.
            remove->reset();
        }
    }
    // Removals run before additions. Additions are written in queue order and stop at the first
    // failure.
    for (auto it = m_additions.begin(); written && it != m_additions.end(); ++it)
        written = insert(*it, error);
    // A failed step or commit rolls everything back and keeps the queue, so save() can be retried
    // or revert() called.
    if (!written || !m_database->execute("COMMIT", error)) {
        m_database->rollback();
        return false;
    }
    // The queue is cleared only after the commit, so copyAllPeople() never shows queued changes on
    // top of rows that already hold them.
    revert();
    return true;
}

bool AddressBook::insert(const Record& record, core::Error* error) {
    // The three statements are prepared afresh for each record and dropped when insert() returns.
    auto insertRecord = m_database->prepare("INSERT INTO records (record_type, kind, first_name, last_name, "
                                            "organization, note, image) VALUES (?, ?, ?, ?, ?, ?, ?)",
                                            error);
    auto insertValue = m_database->prepare(
        "INSERT INTO multi_values (record_id, property, position, label, value) VALUES (?, ?, ?, ?, ?)",
        error);
    auto insertPart = m_database->prepare(
        "INSERT INTO multi_value_parts (multi_value_id, key, value) VALUES (?, ?, ?)", error);
    if (!insertRecord || !insertValue || !insertPart)
        return false;
    insertRecord->bind(1, static_cast<std::int64_t>(record.type));
    insertRecord->bind(2, static_cast<std::int64_t>(record.kind));
    insertRecord->bind(3, record.firstName);
    insertRecord->bind(4, record.lastName);
    insertRecord->bind(5, record.organization);
    insertRecord->bind(6, record.note);
    insertRecord->bind(7, record.imageData);
    if (!run(*m_database, *insertRecord, error))
        return false;
    // The new record's rowid becomes the record_id of every multi-value row below.
    const RecordId id = m_database->lastInsertedRow();

    auto addValue = [&](Property property, std::int64_t position, const std::string& label,
                        const std::optional<std::string>& value) {
        // The statement is reset before binding because it is reused for each value of the record.
        insertValue->reset();
        insertValue->bind(1, id);
        insertValue->bind(2, std::string_view(propertyName(property)));
        // position is the index within its list; load() orders by it to rebuild each list in its
        // saved order.
        insertValue->bind(3, position);
        insertValue->bind(4, std::string_view(label));
        insertValue->bind(5, value);
        return run(*m_database, *insertValue, error);
    };
    const std::pair<Property, const MultiValue<std::string>*> strings[] = {
        {Property::Phone, &record.phoneNumbers},
        {Property::Email, &record.emailAddresses},
        {Property::Url, &record.urls}};
    for (const auto& [property, values] : strings) {
        for (std::size_t i = 0; i < values->size(); ++i) {
            if (!addValue(property, static_cast<std::int64_t>(i), (*values)[i].label, (*values)[i].value))
                return false;
        }
    }
    for (std::size_t i = 0; i < record.addresses.size(); ++i) {
        // An address row has a null value. Its contents go into parts keyed by this row's id,
        // which is read right after this insert, before any other.
        if (!addValue(Property::Address, static_cast<std::int64_t>(i), record.addresses[i].label,
                      std::nullopt))
            return false;
        const std::int64_t valueId = m_database->lastInsertedRow();
        for (const auto& [key, value] : record.addresses[i].value) {
            insertPart->reset();
            insertPart->bind(1, valueId);
            insertPart->bind(2, std::string_view(key));
            insertPart->bind(3, std::string_view(value));
            if (!run(*m_database, *insertPart, error))
                return false;
        }
    }
    return true;
}

std::optional<std::vector<Record>> AddressBook::load(std::optional<RecordId> only, core::Error* error) const {
    Database& database = *m_database;
    // One read transaction, so the three queries see the same book.
    if (!database.execute("BEGIN", error))
        return std::nullopt;
    auto fail = [&](int rc) -> std::optional<std::vector<Record>> {
        if (rc != SQLITE_OK && error)
            *error = database.error(rc, "read");
        database.rollback();
        return std::nullopt;
    };
    // With an id, each query gets the same extra condition and binds it as parameter 1; without
    // one, all people are read. All three queries use the same record_type filter, so value and
    // part rows match the records read.
    const std::string where = only ? " AND r.id = ?" : "";
    auto records = database.prepare("SELECT id, kind, first_name, last_name, organization, note, image FROM "
                                    "records r WHERE record_type = 0" +
                                        where + " ORDER BY id",
                                    error);
    auto values =
        database.prepare("SELECT v.id, v.record_id, v.property, v.label, v.value FROM multi_values v "
                         "JOIN records r ON r.id = v.record_id WHERE r.record_type = 0" +
                             where + " ORDER BY v.record_id, v.property, v.position",
                         error);
    auto parts = database.prepare("SELECT p.multi_value_id, p.key, p.value FROM multi_value_parts p "
                                  "JOIN multi_values v ON v.id = p.multi_value_id "
                                  "JOIN records r ON r.id = v.record_id WHERE r.record_type = 0" +
                                      where,
                                  error);
    // Passing SQLITE_OK keeps the error that the failed prepare already stored.
    if (!records || !values || !parts)
        return fail(SQLITE_OK);
    if (only) {
        records->bind(1, *only);
        values->bind(1, *only);
        parts->bind(1, *only);
    }

    std::vector<Record> result;
    std::map<RecordId, std::size_t> indexOf;
    int rc;
    while ((rc = records->step()) == SQLITE_ROW) {
        Record record;
        record.id = records->integer(0);
        // A kind of 1 is read as Organization and any other value as Person.
        record.kind = records->integer(1) == 1 ? Kind::Organization : Kind::Person;
        record.firstName = records->optionalText(2);
        record.lastName = records->optionalText(3);
        record.organization = records->optionalText(4);
        record.note = records->optionalText(5);
        record.imageData = records->optionalBlob(6);
        // indexOf maps each id to its slot in result, so value rows can find their record.
        indexOf[record.id] = result.size();
        result.push_back(std::move(record));
    }
    if (rc != SQLITE_DONE)
        return fail(rc);

    // Address dictionaries by their multi-value id, filled in once all parts are read.
    std::map<std::int64_t, std::pair<std::size_t, std::size_t>> addressAt;
    while ((rc = values->step()) == SQLITE_ROW) {
        auto found = indexOf.find(values->integer(1));
        // A value whose record was not read is skipped.
        if (found == indexOf.end())
            continue;
        Record& record = result[found->second];
        const std::string property = values->text(2);
        if (property == "address") {
            // Indices are kept rather than references, so later push_backs into result or
            // addresses cannot leave them dangling.
            addressAt[values->integer(0)] = {found->second, record.addresses.size()};
            record.addresses.push_back({values->text(3), {}});
        } else if (auto* strings = stringsOf(record, property)) {
            strings->push_back({values->text(3), values->text(4)});
        }
    }
    if (rc != SQLITE_DONE)
        return fail(rc);
    // Parts come in no particular order. Each lands in its address dictionary by key, and a
    // repeated key keeps the last value read.
    while ((rc = parts->step()) == SQLITE_ROW) {
        if (auto found = addressAt.find(parts->integer(0)); found != addressAt.end())
            result[found->second.first].addresses[found->second.second].value[parts->text(1)] =
                parts->text(2);
    }
    if (rc != SQLITE_DONE)
        return fail(rc);
    // The read transaction is ended by a rollback on success too; it wrote nothing, so nothing is
    // undone.
    database.rollback();
    return result;
}

} // namespace contacts
