/*
 * Checks PennantContact, which turns a contact dictionary from a click answer into an address-book
 * record and writes it. Helpers go through AddressBook: seed writes records before a test, book
 * reads all records back, and organizations flattens them into names so that orderings can be
 * compared. Log::ScopedCapture collects the log lines, which show which values were skipped as the
 * wrong kind and which entries were erased or added. The tests cover type checks on every field, a
 * card with only a name, replacing organization entries with the same name, a write the book
 * refuses, and a picture fetched after the first write and stored by a second.
 */
#include "ads/click/PennantContact.h"
#include "ads/core/PennantConfiguration.h"
#include "platform/contacts/AddressBook.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "tests/ads/core/AdsTestSupport.h"
#include "tests/platform/net/TestServer.h"

#include <gtest/gtest.h>

namespace {

using contacts::AddressBook;
using contacts::Kind;
using contacts::Record;
using core::Value;
using testing_support::TestServer;
using Reply = TestServer::Reply;

// The explicit length of 16 keeps the embedded NUL bytes; building from the plain literal would
// stop at the first one.
const std::string PNG("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

// Only kind, organization and note are set; every other field keeps its default, so comparisons
// against read-back records stay small.
Record entry(Kind kind, std::string organization, std::optional<std::string> note = std::nullopt) {
    Record record;
    record.kind = kind;
    record.organization = std::move(organization);
    record.note = std::move(note);
    return record;
}

class PennantContactTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Time is driven by hand, starting at 1000; TearDown cancels any timer still pending so
        // that none fires in a later test.
        core::RunLoop::main().useManualClock(1000);
        container.environment()->configuration().setAdServer(server.url(""));
    }
    void TearDown() override { core::RunLoop::main().cancelAllTimers(); }

    // Opens a fresh handle each time, so it sees what was saved; on failure it reports the error
    // and returns an empty list, so the size checks fail instead of crashing.
    static std::vector<Record> book() {
        core::Error error;
        auto addressBook = AddressBook::create(&error);
        EXPECT_TRUE(addressBook) << error.description.value_or("");
        return addressBook ? addressBook->copyAllPeople() : std::vector<Record>{};
    }
    // An ASSERT inside this helper returns only from the helper, and the test carries on after a
    // failed seed.
    static void seed(std::vector<Record> records) {
        auto addressBook = AddressBook::create();
        ASSERT_TRUE(addressBook);
        for (auto& record : records)
            ASSERT_TRUE(addressBook->addRecord(std::move(record)));
        // Nothing reaches the stored book until save succeeds.
        ASSERT_TRUE(addressBook->save());
    }
    // A person is marked " (person)" so that it is told apart from an organization of the same
    // name; a missing organization becomes "".
    static std::vector<std::string> organizations(const std::vector<Record>& records) {
        std::vector<std::string> names;
        for (const auto& record : records)
            names.push_back(record.organization.value_or("") +
                            (record.kind == Kind::Person ? " (person)" : ""));
        return names;
    }

    TestServer server;
    ads_test::TempContainer container;
};

TEST_F(PennantContactTest, ReadsTheCardAndSkipsValuesOfTheWrongKindWithALogLine) {
    core::Log::ScopedCapture log;
    // Good values are mixed with values of the wrong kind in every field that takes one.
    auto contact = PennantContact::create({
        {"organization", Value::fromUtf8("Acme Tools")},
        {"phonenums", core::Dictionary{{"work", Value::fromUtf8("555 0100")},
                                       {"fax", Value::fromUtf8("555 0101")},
                                       {"mobile", Value(7)}}},
        {"emails", Value(Value::Array{Value::fromUtf8("a@acme.example")})},
        {"addresses", core::Dictionary{{"work", core::Dictionary{{"City", Value::fromUtf8("Springfield")},
                                                                 {"ZIP", Value(12345)}}},
                                       {"home", Value::fromUtf8("12 Main St")}}},
        {"links", core::Dictionary{{"homepage", Value::fromUtf8("http://acme.example/")}}},
        {"note", Value::boolean(true)},
        {"image", Value::fromUtf8("http://acme.example/logo.png")},
    });
    Record record = contact->record();
    EXPECT_EQ(record.kind, Kind::Organization);
    EXPECT_EQ(record.organization, "Acme Tools");
    // Object order is the order of the labels' code units.
    EXPECT_EQ(record.phoneNumbers,
              (contacts::MultiValue<std::string>{{"fax", "555 0101"}, {"work", "555 0100"}}));
    // "emails" was an array, not an object, so none are kept.
    EXPECT_TRUE(record.emailAddresses.empty());
    // The "home" text is dropped, and "ZIP" is dropped from "work", leaving only City.
    EXPECT_EQ(record.addresses,
              (contacts::MultiValue<contacts::Dictionary>{{"work", {{"City", "Springfield"}}}}));
    EXPECT_EQ(record.urls, (contacts::MultiValue<std::string>{{"homepage", "http://acme.example/"}}));
    // A boolean note yields no note.
    EXPECT_FALSE(record.note);
    // record() leaves the picture as a location and does not fetch it.
    EXPECT_EQ(contact->imageLocation(), "http://acme.example/logo.png");
    // One line per skipped value, in the order the fields are read.
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "Contact \"phonenums\" entry \"mobile\" is a number, not text; skipped.",
                  "Contact \"emails\" is an array, not an object; skipped.",
                  "Contact \"addresses\" entry \"home\" is text, not an object; skipped.",
                  "Contact \"addresses\" entry \"work\" part \"ZIP\" is a number, not text; skipped.",
                  "Contact \"note\" is a boolean, not text; skipped.",
              }));

    // A number as the organization is no organization: nothing is written.
    auto nameless = PennantContact::create({{"organization", Value(42)}, {"note", Value::fromUtf8("n")}});
    // The note is still read even though the card has no organization.
    EXPECT_FALSE(nameless->hasOrganization());
    EXPECT_EQ(nameless->note(), "n");
    EXPECT_TRUE(log.contains("Contact \"organization\" is a number, not text; skipped."));
    // Neither write touches the book, and saveToAddressBook reports false.
    nameless->addToAddressBook();
    EXPECT_FALSE(nameless->saveToAddressBook());
    EXPECT_TRUE(book().empty());
}

TEST_F(PennantContactTest, ACardWithOnlyANameWritesAnOrganizationWithJustThatName) {
    core::Log::ScopedCapture log;
    PennantContact::create({{"organization", Value::fromUtf8("Acme")}})->addToAddressBook();
    auto entries = book();
    ASSERT_EQ(entries.size(), 1u);
    Record expected = entry(Kind::Organization, "Acme");
    // The id comes from the book, so it is copied over before the whole record is compared.
    expected.id = entries[0].id;
    EXPECT_EQ(entries[0], expected);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Added contact Acme to the address book."});
}

TEST_F(PennantContactTest, ReplacesOnlyOrganizationEntriesWithExactlyTheSameName) {
    // Only the two organizations named exactly "Acme" match; "ACME", the person "Acme" and "Acme
    // Tools" must survive.
    seed({entry(Kind::Organization, "Acme", "first"), entry(Kind::Organization, "ACME"),
          entry(Kind::Person, "Acme"), entry(Kind::Organization, "Acme", "second"),
          entry(Kind::Organization, "Acme Tools")});
    core::Log::ScopedCapture log;
    auto contact =
        PennantContact::create({{"organization", Value::fromUtf8("Acme")}, {"note", Value::fromUtf8("new")}});
    EXPECT_TRUE(contact->saveToAddressBook());

    auto entries = book();
    // The survivors keep their seeded order, and the new entry comes last.
    EXPECT_EQ(organizations(entries),
              (std::vector<std::string>{"ACME", "Acme (person)", "Acme Tools", "Acme"}));
    EXPECT_EQ(entries.back().note, "new");
    // The erase line is logged once for each matching entry, so twice here, and then one "Added"
    // line follows.
    const std::string erasing =
        "Address Acme is already in the address book.  Erasing the old entry before adding the new one.";
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{erasing, erasing, "Added contact Acme to the address book."}));
}

TEST_F(PennantContactTest, AWriteTheBookRefusesLeavesTheOlderEntryInPlace) {
    seed({entry(Kind::Organization, "Acme", "old")});
    core::Log::ScopedCapture log;
    // A NUL inside a text is refused by the book when the new entry is added.
    auto contact = PennantContact::create(
        {{"organization", Value::fromUtf8("Acme")}, {"note", Value::fromUtf8(std::string("a\0b", 3))}});
    // The note with a NUL makes the add fail, so the save reports false.
    EXPECT_FALSE(contact->saveToAddressBook());

    auto entries = book();
    ASSERT_EQ(entries.size(), 1u);
    // The book still holds only the older entry with its "old" note.
    EXPECT_EQ(entries[0].note, "old");
    EXPECT_TRUE(log.contains("Could not add contact Acme to the address book:  "));
    EXPECT_FALSE(log.contains("Added contact"));
}

TEST_F(PennantContactTest, APictureIsFetchedAfterTheFirstWriteAndWrittenWithASecond) {
    // One case each for a picture served, a 404, and a connection dropped without a reply.
    const struct {
        const char* name;
        Reply reply;
        std::optional<std::string> picture;
    } cases[] = {
        {"fetched", Reply::text(PNG), PNG},
        {"not found", Reply::text("gone", 404), std::nullopt},
        {"dropped", Reply::dropped(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the previous case's route, so each case gets its own reply.
        server.route("/logo.png", c.reply);
        // Each case starts from one older "Acme" entry; the end of the loop removes what is left.
        seed({entry(Kind::Organization, "Acme", "old")});
        core::Log::ScopedCapture log;
        std::weak_ptr<PennantContact> weak;
        {
            auto contact = PennantContact::create({{"organization", Value::fromUtf8("Acme")},
                                                   {"image", Value::fromUtf8(server.url("/logo.png"))}});
            contact->addToAddressBook();
            // The fetch starts only after the first write.
            EXPECT_TRUE(contact->isDownloadingImage());
            // The first write is done before the picture arrives.
            auto first = book();
            ASSERT_EQ(first.size(), 1u);
            // Neither a picture nor the old note is there, so the older entry was already replaced
            // by the first write.
            EXPECT_FALSE(first[0].imageData);
            EXPECT_FALSE(first[0].note);
            weak = contact;
        }
        // Dropped by its creator, the card lives on until its picture has been handled.
        ASSERT_FALSE(weak.expired());
        // The card holds itself alive while the fetch runs, and its weak pointer expires once the
        // picture has been handled, whether it arrived or not.
        ASSERT_TRUE(ads_test::runUntil([&] { return weak.expired(); }));

        auto entries = book();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].kind, Kind::Organization);
        if (c.picture) {
            ASSERT_TRUE(entries[0].imageData);
            EXPECT_EQ(entries[0].imageData->view(), *c.picture);
        } else {
            EXPECT_FALSE(entries[0].imageData);
        }
        const std::string erasing =
            "Address Acme is already in the address book.  Erasing the old entry before adding the new one.";
        const std::string added = "Added contact Acme to the address book.";
        // With a picture, the second write replaces the first entry in turn, so two erase and add
        // pairs appear; without one there is only the first pair.
        const std::vector<std::string> withPicture{erasing, added, erasing, added}, without{erasing, added};
        EXPECT_EQ(log.lines(), c.picture ? withPicture : without);
        // Removes this case's entry so that the next seed starts from an empty book.
        auto addressBook = AddressBook::create();
        addressBook->removeRecord(entries[0].id);
        ASSERT_TRUE(addressBook->save());
    }
}

} // namespace
