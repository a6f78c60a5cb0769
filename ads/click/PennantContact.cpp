/*
 * Reads the advertiser card from a click dictionary and writes it to the platform address book.
 * create reads each key on its own, and record() turns the fields into an organization entry.
 * saveToAddressBook queues the removal of matching older entries and the addition of the new one
 * before a single save. addToAddressBook writes once and then starts the picture download; when
 * the picture arrives it is stored and addToAddressBook runs again, replacing the first entry.
 * m_downloadHold keeps the card alive between the two writes.
 */
#include "ads/click/PennantContact.h"

#include "ads/core/PennantURLDownload.h"
#include "platform/contacts/AddressBook.h"
#include "platform/foundation/Log.h"

namespace {

// Uses the description when there is one; otherwise it uses domain and code, so domain "X" with
// code 7 gives "X 7".
std::string describe(const core::Error& error) {
    return error.description.value_or(error.domain + " " + std::to_string(error.code));
}

const char* kindName(const core::Value& value) {
    switch (value.kind()) {
    case core::Value::Kind::Null:
        return "null";
    case core::Value::Kind::Boolean:
        return "a boolean";
    case core::Value::Kind::Number:
        return "a number";
    case core::Value::Kind::String:
        return "text";
    case core::Value::Kind::Array:
        return "an array";
    case core::Value::Kind::Dictionary:
        return "an object";
    }
    // Reached only for a kind outside the listed cases.
    return "unknown";
}

// Builds lines such as: Contact "note" is a number, not text; skipped.
void logSkipped(std::string_view what, const core::Value& value, std::string_view expected) {
    core::Log::write("Contact " + std::string(what) + " is " + kindName(value) + ", not " +
                     std::string(expected) + "; skipped.");
}

// An absent key gives nothing silently; only a present value of the wrong kind is logged.
std::optional<std::string> readText(const core::Dictionary& information, const char* key) {
    const core::Value* value = information.find(std::string_view(key));
    if (!value)
        return std::nullopt;
    if (!value->isString()) {
        logSkipped(std::string("\"") + key + "\"", *value, "text");
        return std::nullopt;
    }
    return value->utf8();
}

// The object under `key` as labelled entries, in the object's order; `read` turns one value into
// the entry's value, or nothing (after its own log line) when it is of the wrong kind.
template <typename T, typename Reader>
contacts::MultiValue<T> readLabelled(const core::Dictionary& information, const char* key, Reader read) {
    contacts::MultiValue<T> entries;
    const core::Value* value = information.find(std::string_view(key));
    if (!value)
        return entries;
    // A value that is not an object drops the whole key with one log line.
    if (!value->isDictionary()) {
        logSkipped(std::string("\"") + key + "\"", *value, "an object");
        return entries;
    }
    for (const auto& [label, item] : value->dictionary()) {
        // where names the entry in log lines, e.g. "phonenums" entry "work". Entries the reader
        // refuses are left out; the rest are kept.
        std::string where = std::string("\"") + key + "\" entry \"" + label.utf8() + "\"";
        if (auto read_ = read(item, where))
            entries.push_back({label.utf8(), std::move(*read_)});
    }
    return entries;
}

std::optional<std::string> textValue(const core::Value& value, const std::string& where) {
    if (!value.isString()) {
        logSkipped(where, value, "text");
        return std::nullopt;
    }
    return value.utf8();
}

// Keeps the text parts of one address and drops the others, logging each. An address whose parts
// are all refused is still returned as an empty dictionary, so it still becomes an entry.
std::optional<contacts::Dictionary> addressValue(const core::Value& value, const std::string& where) {
    if (!value.isDictionary()) {
        logSkipped(where, value, "an object");
        return std::nullopt;
    }
    contacts::Dictionary parts;
    for (const auto& [key, part] : value.dictionary()) {
        if (auto text = textValue(part, where + " part \"" + key.utf8() + "\""))
            parts.emplace(key.utf8(), std::move(*text));
    }
    return parts;
}

} // namespace

// Nothing is downloaded here, and the organization is not required; callers check
// hasOrganization().
std::shared_ptr<PennantContact> PennantContact::create(const core::Dictionary& information) {
    std::shared_ptr<PennantContact> contact(new PennantContact());
    contact->m_organization = readText(information, "organization");
    contact->m_phoneNumbers = readLabelled<std::string>(information, "phonenums", textValue);
    contact->m_emailAddresses = readLabelled<std::string>(information, "emails", textValue);
    contact->m_addresses = readLabelled<contacts::Dictionary>(information, "addresses", addressValue);
    contact->m_links = readLabelled<std::string>(information, "links", textValue);
    contact->m_note = readText(information, "note");
    contact->m_imageLocation = readText(information, "image");
    return contact;
}

PennantContact::~PennantContact() {
    if (m_imageDownload)
        m_imageDownload->cancel();
}

// Person type with Organization kind is the pair deleteContact looks for, so a later write finds
// this entry. imageData stays empty until the picture has arrived.
contacts::Record PennantContact::record() const {
    contacts::Record record;
    record.type = contacts::RecordType::Person;
    record.kind = contacts::Kind::Organization;
    record.organization = m_organization;
    record.phoneNumbers = m_phoneNumbers;
    record.emailAddresses = m_emailAddresses;
    record.addresses = m_addresses;
    record.urls = m_links;
    record.note = m_note;
    record.imageData = m_image;
    return record;
}

// The download starts even when the save failed, and its success writes the entry again.
void PennantContact::addToAddressBook() {
    if (!hasOrganization())
        return;
    saveToAddressBook();
    // The download method returns early once m_image is set or a download runs, so the call made
    // from contactImageDownloadDidSucceed does not fetch again.
    if (m_imageLocation)
        downloadContactImageAndAddToAddressBook();
}

bool PennantContact::saveToAddressBook() {
    if (!hasOrganization())
        return false;
    const std::string& name = *m_organization;
    core::Error error;
    // The book is opened anew for each write; nothing is kept between calls.
    auto book = contacts::AddressBook::create(&error);
    if (!book) {
        core::Log::write("Could not open the address book to add contact " + name + ":  " + describe(error));
        return false;
    }
    // deleteContact's result is not needed, because the add goes ahead whether or not an older
    // entry existed.
    deleteContact(name, *book);
    // The removals and the addition are saved together: a refused record or a failed save leaves
    // the older entries in place.
    if (!book->addRecord(record(), &error) || !book->save(&error)) {
        book->revert();
        core::Log::write("Could not add contact " + name + " to the address book:  " + describe(error));
        return false;
    }
    core::Log::write("Added contact " + name + " to the address book.");
    return true;
}

bool PennantContact::deleteContact(const std::string& organization, contacts::AddressBook& addressBook) {
    core::Error error;
    bool removed = false;
    // A match needs a valid id, Person type, Organization kind and a name equal byte for byte, so
    // "Shop" and "SHOP" are different entries.
    for (const contacts::Record& entry : addressBook.copyAllPeople(&error)) {
        if (entry.id == contacts::InvalidRecordId || entry.type != contacts::RecordType::Person ||
            entry.kind != contacts::Kind::Organization || entry.organization != organization)
            continue;
        core::Log::write(
            "Address " + organization +
            " is already in the address book.  Erasing the old entry before adding the new one.");
        // removed is overwritten for each match, so the result is that of the last matching
        // removal. With two matches where the second removal fails, the result is false; with no
        // match, it is also false.
        removed = addressBook.removeRecord(entry.id, &error);
        if (!removed)
            core::Log::write("Error removing old contact " + organization +
                             " from the address book:  " + describe(error));
    }
    return removed;
}

void PennantContact::downloadContactImageAndAddToAddressBook() {
    // Returns without a location or with an empty one, when the picture is already here, or while
    // a download runs.
    if (!m_imageLocation || m_imageLocation->empty() || m_image || m_imageDownload)
        return;
    m_imageDownload =
        PennantURLDownload::create(shared_from_this(), &PennantContact::contactImageDownloadDidSucceed,
                                   &PennantContact::contactImageDownloadDidFail);
    // The card holds itself until endImageDownload, so it outlives its owner while the download
    // runs.
    m_downloadHold = shared_from_this();
    m_imageDownload->loadContentsOfURLAtString(*m_imageLocation);
}

void PennantContact::contactImageDownloadDidSucceed(PennantURLDownload& download) {
    auto protector = shared_from_this();
    // Stored before the write, so the record() used by the second write carries the picture.
    m_image = download.data();
    // The second write replaces the entry without the picture; the picture is not fetched again.
    addToAddressBook();
    endImageDownload();
}

// The entry from the first write stays without a picture. A later addToAddressBook would try the
// download again, since m_image is still empty.
void PennantContact::contactImageDownloadDidFail(PennantURLDownload&) {
    auto protector = shared_from_this();
    endImageDownload();
}

// The hold is dropped last; the callers' protector keeps the object alive until they return.
void PennantContact::endImageDownload() {
    if (m_imageDownload)
        m_imageDownload->cancel();
    m_imageDownload.reset();
    m_downloadHold.reset();
}
