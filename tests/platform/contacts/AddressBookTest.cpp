/*
 * Exercises the SQLite-backed address book through its own handles and through separate sqlite3
 * connections that stand in for other programs. Each test gets a fresh temporary directory, which
 * SetUp installs as the container root, so AddressBook::create resolves to m_path inside it.
 * Changes made with addRecord and removeRecord stay pending in one handle until save, and other
 * handles see the file only as last saved. The tests check that record fields survive a save, that
 * ids are not reused, that a failed or blocked save leaves the file unchanged, and that damaged,
 * foreign or newer files are refused with a specific error code.
 */
#include "platform/contacts/AddressBook.h"
#include "platform/contacts/AddressBookError.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileSystem.h"
#include "tests/platform/foundation/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>

using namespace contacts;

namespace {

core::Data bytes(std::string_view text) {
    return core::Data::fromString(text);
}

// The sample record covers repeated labels (two work phones), an address with a key of its own
// ("Floor") and an empty address. The note has a line break, so newlines must survive storage.
Record acme(std::string note = "Open 9 to 5.\nClosed on Sundays.") {
    Record record;
    record.kind = Kind::Organization;
    record.organization = "Acme Ltd";
    record.phoneNumbers = {{"work", "+1 555 0100"}, {"fax", "+1 555 0101"}, {"work", "+1 555 0102"}};
    record.emailAddresses = {{"sales", "sales@acme.example"}};
    record.urls = {{"homepage", "https://acme.example/"}};
    record.addresses = {{"work",
                         {{AddressKey::Street, "1 Main St"},
                          {AddressKey::City, "Zürich"},
                          {AddressKey::ZIP, "8001"},
                          {"Floor", "3"}}},
                        {"depot", {}}};
    record.note = std::move(note);
    // Sixteen bytes with embedded zeros; the explicit length keeps the bytes after the first NUL,
    // which a plain C string would cut off.
    record.imageData = bytes(std::string_view("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    return record;
}

Record ada() {
    Record record;
    record.firstName = "Ada";
    record.lastName = "Lovelace";
    // Empty is not absent: both must come back as they went in.
    record.note = "";
    // An empty byte vector, kept apart from having no image at all.
    record.imageData = core::Data(std::vector<std::uint8_t>());
    return record;
}

// Runs SQL on the file through a connection of its own, as another program would.
void sql(const std::string& path, const std::string& statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// Returns -1 if the file cannot be opened or the query fails, so a missing table shows up as a
// mismatch and not as zero rows.
std::int64_t count(const std::string& path, const std::string& table) {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    std::int64_t rows = -1;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, ("SELECT count(*) FROM " + table).c_str(), -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        rows = sqlite3_column_int64(statement, 0);
    // Finalizing a null statement is a no-op in SQLite, so this also covers the paths where
    // prepare never ran.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

class AddressBookTest : public ::testing::Test {
protected:
    // TearDown clears the root again so no later test resolves paths into a deleted directory.
    void SetUp() override { core::Container::setRoot(m_dir.path()); }
    void TearDown() override { core::Container::setRoot(""); }

    std::shared_ptr<AddressBook> open(core::Error* error = nullptr) {
        return AddressBook::open(m_path, AddressBook::OpenMode::CreateIfMissing, error);
    }
    // The book with `records` saved in it.
    void store(const std::vector<Record>& records) {
        // Each call opens its own handle, and that handle is released when store returns, so later
        // opens see only the saved file.
        auto book = open();
        ASSERT_TRUE(book);
        for (const auto& record : records)
            ASSERT_TRUE(book->addRecord(record));
        core::Error error;
        ASSERT_TRUE(book->save(&error)) << error.description.value_or("");
    }
    std::vector<Record> saved() {
        core::Error error;
        auto book = open(&error);
        EXPECT_TRUE(book) << error.description.value_or("");
        // Returns an empty list if opening fails, so callers can still compare after the EXPECT
        // has recorded the failure.
        return book ? book->copyAllPeople() : std::vector<Record>();
    }
    // Raw bytes of the database file, or empty if it cannot be read; used to prove a refused or
    // failed operation wrote nothing.
    std::string contents() { return core::FileSystem::readFile(m_path).value_or(core::Data()).toString(); }

    TempDir m_dir;
    std::string m_path = m_dir.file("Library/AddressBook/AddressBook.sqlitedb");
};

// Saved records carry ids given by the book, so expected records take the saved id before they are
// compared.
Record withId(Record record, RecordId id) {
    record.id = id;
    return record;
}

TEST_F(AddressBookTest, SavesEveryFieldAndReadsItBack) {
    core::Error error;
    auto book = AddressBook::create(&error);
    ASSERT_TRUE(book) << error.description.value_or("");
    EXPECT_EQ(book->path(), m_path);
    EXPECT_TRUE(book->copyAllPeople().empty());

    // The id 42 given here is not kept: the pending copy compares equal to acme() with its default
    // id.
    ASSERT_TRUE(book->addRecord(withId(acme(), 42)));
    ASSERT_TRUE(book->addRecord(ada()));
    // Pending additions show in their own handle only, without ids yet.
    EXPECT_EQ(book->copyAllPeople(), (std::vector{acme(), ada()}));
    // A separate handle reads only saved data, so nothing pending is visible yet.
    EXPECT_TRUE(saved().empty());

    ASSERT_TRUE(book->save(&error)) << error.description.value_or("");
    EXPECT_FALSE(book->hasUnsavedChanges());
    const auto people = saved();
    ASSERT_EQ(people.size(), 2u);
    EXPECT_EQ(people[0], withId(acme(), people[0].id));
    EXPECT_EQ(people[1], withId(ada(), people[1].id));
    // Ids rise in the order records were saved, and copyAllPeople returns them in that order.
    EXPECT_LT(people[0].id, people[1].id);
    EXPECT_EQ(book->recordWithId(people[1].id), people[1]);
    EXPECT_EQ(book->recordWithId(people[1].id + 100, &error), std::nullopt);
}

TEST_F(AddressBookTest, ReplacesAnEntryInOneSaveAndNeverReusesIds) {
    store({acme("old")});
    const RecordId oldId = saved().at(0).id;

    auto book = open();
    ASSERT_TRUE(book->removeRecord(oldId));
    ASSERT_TRUE(book->addRecord(acme("new")));
    EXPECT_EQ(book->copyAllPeople(), std::vector{acme("new")});
    // Until save, another handle still sees the old entry with its old id.
    EXPECT_EQ(saved(), std::vector{withId(acme("old"), oldId)});
    ASSERT_TRUE(book->save());

    const auto people = saved();
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(people[0], withId(acme("new"), people[0].id));
    // The replacement gets a fresh, higher id instead of taking back the removed one.
    EXPECT_GT(people[0].id, oldId);
    // Every multi-value and address part went with the old entry.
    EXPECT_EQ(count(m_path, "multi_values"), 7);
    EXPECT_EQ(count(m_path, "multi_value_parts"), 4);
}

TEST_F(AddressBookTest, AFailedSaveLeavesTheBookAsItWas) {
    // Each trigger makes a different step of the replacement fail, as a full disk would.
    const char* const failures[] = {
        "BEFORE DELETE ON records",
        "BEFORE INSERT ON records",
        "BEFORE INSERT ON multi_values WHEN NEW.property = 'url'",
        "BEFORE INSERT ON multi_value_parts WHEN NEW.key = 'Floor'",
    };
    for (const char* failure : failures) {
        SCOPED_TRACE(failure);
        // Each failure starts from a fresh file, so a trigger left behind cannot affect the next
        // case.
        core::FileSystem::remove(m_path);
        store({acme("old"), ada()});
        const auto before = saved();
        sql(m_path,
            std::string("CREATE TRIGGER refuse ") + failure + " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        // Snapshot taken after the trigger is installed, so the comparison covers only what save
        // does.
        const std::string bytesBefore = contents();

        auto book = open();
        ASSERT_TRUE(book->removeRecord(before[0].id));
        ASSERT_TRUE(book->addRecord(acme("new")));
        core::Error error;
        EXPECT_FALSE(book->save(&error));
        EXPECT_EQ(error.domain, AddressBookErrorDomain);
        EXPECT_EQ(error.code, AddressBookErrorDatabase);
        EXPECT_NE(error.description.value_or("").find("disk full"), std::string::npos);

        // The old records, their ids and the raw bytes must all be as before; no journal file may
        // remain either.
        EXPECT_EQ(saved(), before);
        EXPECT_EQ(contents(), bytesBefore);
        EXPECT_FALSE(core::FileSystem::exists(m_path + "-journal"));
        // The changes stay pending for another try.
        EXPECT_TRUE(book->hasUnsavedChanges());
        sql(m_path, "DROP TRIGGER refuse");
        EXPECT_TRUE(book->save(&error)) << error.description.value_or("");
        const auto after = saved();
        ASSERT_EQ(after.size(), 2u);
        // The replacement has the higher id, so it sorts after the other entry.
        EXPECT_EQ(after[1].note, "new");
    }
}

TEST_F(AddressBookTest, LeavesDamagedForeignAndNewerFilesAlone) {
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
        int code;
    } cases[] = {
        {"text",
         [](const std::string& path) {
             core::FileSystem::writeAtomically(path, bytes(std::string(3000, 'x')));
         },
         AddressBookErrorCorrupt},
        {"header only",
         [](const std::string& path) { core::FileSystem::writeAtomically(path, bytes("SQLite format 3")); },
         AddressBookErrorCorrupt},
        {"another program's database",
         [](const std::string& path) { sql(path, "CREATE TABLE notes (text)"); }, AddressBookErrorCorrupt},
        {"a missing table",
         [this](const std::string& path) {
             store({acme()});
             sql(path, "DROP TABLE multi_value_parts");
         },
         AddressBookErrorCorrupt},
        {"a damaged page",
         [this](const std::string& path) {
             store({acme(), ada()});
             // The header of the second page, the root of the first table.
             std::string file = contents();
             // The damage below assumes 4096-byte pages, so the file must span more than two of
             // them.
             ASSERT_GT(file.size(), 2 * 4096u);
             file.replace(4096, 8, std::string(8, '\xa5'));
             core::FileSystem::writeAtomically(path, bytes(file));
         },
         AddressBookErrorCorrupt},
        {"a newer schema",
         [this](const std::string& path) {
             store({acme()});
             // One version past what this build knows must be refused as newer, not as corrupt.
             sql(path, "PRAGMA user_version = " + std::to_string(AddressBook::SchemaVersion + 1));
         },
         AddressBookErrorNewerVersion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the whole Library tree and recreating the folder gives each case an empty
        // directory to build its file in.
        core::FileSystem::remove(m_dir.file("Library"));
        core::FileSystem::createDirectories(m_dir.file("Library/AddressBook"));
        c.make(m_path);
        const std::string bytesBefore = contents();

        core::Error error;
        EXPECT_FALSE(AddressBook::create(&error));
        EXPECT_EQ(error.domain, AddressBookErrorDomain);
        EXPECT_EQ(error.code, c.code) << error.description.value_or("");
        // The message must name the file and fit on one line.
        EXPECT_NE(error.description.value_or("").find(m_path), std::string::npos) << *error.description;
        EXPECT_EQ(error.description.value_or("").find('\n'), std::string::npos) << "one line";
        // Refusing must not rewrite, repair or leave a journal beside the file.
        EXPECT_EQ(contents(), bytesBefore);
        EXPECT_FALSE(core::FileSystem::exists(m_path + "-journal"));
    }
}

TEST_F(AddressBookTest, ReportsABookAnotherProgramHolds) {
    store({acme()});
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &other), SQLITE_OK);

    // Writing: nobody may read.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    core::Error error;
    EXPECT_FALSE(open(&error));
    EXPECT_EQ(error.code, AddressBookErrorLocked);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);

    // About to write: reading goes on, saving waits its turn.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto book = open(&error);
    ASSERT_TRUE(book) << error.description.value_or("");
    EXPECT_EQ(book->copyAllPeople().size(), 1u);
    ASSERT_TRUE(book->addRecord(ada()));
    // Cleared so the code checked below comes from this save, not from the earlier open.
    error = {};
    EXPECT_FALSE(book->save(&error));
    EXPECT_EQ(error.code, AddressBookErrorLocked);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // The pending addition survived the failed save and goes through once the other connection has
    // committed and closed.
    EXPECT_TRUE(book->save(&error)) << error.description.value_or("");
    EXPECT_EQ(saved().size(), 2u);
}

TEST_F(AddressBookTest, RefusesWhatItCannotDo) {
    core::Error error;
    // ExistingOnly must not create the file, and the check below shows no parent folders are
    // created either.
    EXPECT_FALSE(AddressBook::open(m_path, AddressBook::OpenMode::ExistingOnly, &error));
    EXPECT_EQ(error.code, AddressBookErrorNotFound);
    EXPECT_FALSE(core::FileSystem::exists(m_dir.file("Library")));

    core::FileSystem::writeAtomically(m_dir.file("file"), bytes("x"));
    // The parent path is a regular file, so the database cannot be created beneath it.
    EXPECT_FALSE(AddressBook::open(m_dir.file("file/AddressBook.sqlitedb"),
                                   AddressBook::OpenMode::CreateIfMissing, &error));
    EXPECT_EQ(error.code, AddressBookErrorCannotOpen);
    EXPECT_FALSE(AddressBook::open(m_dir.path(), AddressBook::OpenMode::CreateIfMissing, &error));
    EXPECT_EQ(error.code, AddressBookErrorCannotOpen);

    store({acme()});
    auto book = open();
    const RecordId id = book->copyAllPeople().at(0).id;
    EXPECT_FALSE(book->removeRecord(id + 1, &error));
    EXPECT_EQ(error.code, AddressBookErrorNoSuchRecord);
    EXPECT_TRUE(book->removeRecord(id));
    // The first removal is pending, so removing the same id again in the same handle is refused.
    EXPECT_FALSE(book->removeRecord(id, &error));
    EXPECT_EQ(error.code, AddressBookErrorNoSuchRecord);

    Record group = ada();
    group.type = RecordType::Group;
    Record badLabel = ada();
    // A label byte that cannot occur in UTF-8.
    badLabel.phoneNumbers = {{"w\xff", "1"}};
    Record nulInNote = ada();
    // The note has an embedded NUL; the explicit length 3 keeps the "b" after it.
    nulInNote.note = std::string("a\0b", 3);
    Record badAddress = ada();
    // A UTF-8 lead byte with no continuation byte.
    badAddress.addresses = {{"home", {{"City", "\xc3"}}}};
    for (const Record& bad : {group, badLabel, nulInNote, badAddress}) {
        error = {};
        EXPECT_FALSE(book->addRecord(bad, &error));
        EXPECT_EQ(error.code, AddressBookErrorInvalidRecord);
    }
    // Revert drops the pending removal made above, so the one saved record is visible again.
    book->revert();
    EXPECT_FALSE(book->hasUnsavedChanges());
    EXPECT_EQ(book->copyAllPeople().size(), 1u);
}

} // namespace
