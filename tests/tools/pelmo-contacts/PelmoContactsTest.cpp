/*
 * Runs the pelmo-contacts tool end to end. Each test writes an address book through the
 * AddressBook library into a temporary container and runs the tool binary through a shell with
 * --container pointing there. It checks the tool's standard output, captured standard error and
 * exit status. The second test also checks that each run leaves the book's existence and bytes
 * unchanged.
 */
#include "platform/contacts/AddressBook.h"
#include "platform/contacts/VCardWriter.h"
#include "platform/foundation/FileSystem.h"
#include "tests/platform/foundation/TempDir.h"
#include "tests/tools/RunCommand.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>

using namespace contacts;

namespace {

struct Outcome {
    std::string out;
    std::string err;
    int status;
};

class PelmoContacts : public ::testing::Test {
protected:
    // Runs the tool on the test's container.
    Outcome run(const std::string& arguments) {
        // runCommand captures only standard output, so standard error goes to a file in the
        // container and is read back; a missing file reads as empty.
        const std::string errFile = m_dir.file("stderr");
        const std::string command =
            std::string(PELMO_CONTACTS) + " --container " + m_dir.path() + " " + arguments + " 2>" + errFile;
        tool_test::CommandOutcome result = tool_test::runCommand(command);
        return {std::move(result.out), core::FileSystem::readFile(errFile).value_or(core::Data()).toString(),
                result.status};
    }
    std::shared_ptr<AddressBook> book() {
        // CreateIfMissing means calling book() alone creates an empty database, which the setup
        // lambdas rely on.
        return AddressBook::open(m_path, AddressBook::OpenMode::CreateIfMissing);
    }
    std::string contents() { return core::FileSystem::readFile(m_path).value_or(core::Data()).toString(); }

    TempDir m_dir;
    // Declared after m_dir, so m_dir is initialised first and its path exists for this
    // initialiser.
    std::string m_path = m_dir.file("Library/AddressBook/AddressBook.sqlitedb");
};

TEST_F(PelmoContacts, ListsShowsExportsAndDeletes) {
    {
        Record acme;
        acme.kind = Kind::Organization;
        acme.organization = "Acme Ltd";
        acme.phoneNumbers = {{"work", "+1 555 0100"}};
        acme.emailAddresses = {{"sales", "sales@acme.example"}};
        acme.urls = {{"homepage", "https://acme.example/"}};
        acme.addresses = {{"work", {{"City", "Zürich"}, {"Street", "1 Main St"}}}};
        // The newline and the control byte test output escaping: show indents the continuation
        // line and prints the control byte as "?".
        acme.note = "Open 9 to 5.\nClosed on \x1b[31mSundays.";
        acme.imageData = core::Data::fromString("GIF89a");
        Record ada;
        ada.firstName = "Ada";
        ada.lastName = "Lovelace";
        auto writer = book();
        ASSERT_TRUE(writer->addRecord(acme));
        ASSERT_TRUE(writer->addRecord(ada));
        ASSERT_TRUE(writer->save());
    }
    // Ids follow insertion order, and each line is the id, kind and name, tab-separated.
    EXPECT_EQ(run("list").out, "1\torganization\tAcme Ltd\n2\tperson\tAda Lovelace\n");
    const Outcome shown = run("show 1");
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out, "id: 1\nkind: organization\norganization: Acme Ltd\nphone (work): +1 555 0100\n"
                         "email (sales): sales@acme.example\nurl (homepage): https://acme.example/\n"
                         "address (work): City: Zürich; Street: 1 Main St\n"
                         "note: Open 9 to 5.\n  Closed on ?[31mSundays.\nimage: 6 bytes, image/gif\n");

    // Export without a file prints the same vCards the library writes. With a file it prints
    // nothing and writes those bytes there.
    const std::string cards = VCardWriter::write(book()->copyAllPeople());
    EXPECT_EQ(run("export").out, cards);
    const Outcome exported = run("export " + m_dir.file("book.vcf"));
    EXPECT_EQ(exported.status, 0);
    EXPECT_EQ(exported.out, "");
    EXPECT_EQ(core::FileSystem::readFile(m_dir.file("book.vcf")), core::Data::fromString(cards));

    const Outcome deleted = run("delete 1");
    EXPECT_EQ(deleted.status, 0);
    EXPECT_EQ(deleted.out, "deleted 1\tAcme Ltd\n");
    EXPECT_EQ(run("list").out, "2\tperson\tAda Lovelace\n");
    const Outcome gone = run("show 1");
    // A missing id exits 1 for show, and for a second delete.
    EXPECT_EQ(gone.status, 1);
    EXPECT_NE(gone.err.find("no entry 1"), std::string::npos) << gone.err;
    EXPECT_EQ(run("delete 1").status, 1);
}

TEST_F(PelmoContacts, ReportsMissingAndUnusableBooksAndBadUsage) {
    // Expected statuses: 3 for no book, 4 for an unusable one, 1 for a failed write, 2 for bad
    // usage.
    const struct {
        const char* arguments;
        std::function<void()> setUp;
        int status;
        const char* message;
    } cases[] = {
        {"list", nullptr, 3, "no address book"},
        {"export", nullptr, 3, "no address book"},
        {"delete 1", nullptr, 3, "no address book"},
        {"list",
         [this] {
             core::FileSystem::createDirectories(m_dir.file("Library/AddressBook"));
             // 2000 bytes of text are not a database, so the tool must report the book as damaged.
             core::FileSystem::writeAtomically(m_path, core::Data::fromString(std::string(2000, 'x')));
         },
         4, "damaged"},
        {"delete 1",
         [this] {
             book();
             sqlite3* db = nullptr;
             sqlite3_open(m_path.c_str(), &db);
             // Raising user_version makes the book read as written by a newer version, which
             // delete must refuse.
             sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         4, "newer version"},
        {"export /nonexistent-folder/book.vcf", [this] { book(); }, 1, "cannot write"},
        {"", nullptr, 2, "usage"},
        {"show", nullptr, 2, "usage"},
        {"show 1x", nullptr, 2, "not an entry id"},
        {"delete 0", nullptr, 2, "not an entry id"},
        {"list extra", nullptr, 2, "usage"},
        {"export a b", nullptr, 2, "usage"},
        {"frobnicate", nullptr, 2, "usage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // Removing Library before each case keeps one case's book from reaching the next.
        core::FileSystem::remove(m_dir.file("Library"));
        if (c.setUp)
            c.setUp();
        // Taken before the run, so the checks below show the tool neither created the book nor
        // changed a book it could not use.
        const bool existed = core::FileSystem::exists(m_path);
        const std::string before = contents();

        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        // The tool never makes a book, and leaves one it cannot use as it was.
        EXPECT_EQ(core::FileSystem::exists(m_path), existed);
        EXPECT_EQ(contents(), before);
    }
}

} // namespace
