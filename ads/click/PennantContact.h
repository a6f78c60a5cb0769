#pragma once

#include "platform/contacts/Record.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <optional>
#include <string>

namespace contacts {
class AddressBook;
}
class PennantURLDownload;

// The advertiser's business card from the "contact" entry of a click answer, written to the
// address book as an organization entry. Older entries of the same organization (same kind, same
// name letter for letter) are replaced in the same transaction that adds the new one, so a failed
// write leaves the book as it was. When the card names a picture, it is fetched after the first
// write and the entry is written once more with it. Main thread only.
class PennantContact : public std::enable_shared_from_this<PennantContact> {
public:
    // Reads the card's keys ("organization", "phonenums", "emails", "addresses", "links", "note",
    // "image"); absent keys stay empty. A value of the wrong kind is skipped with a log line and
    // the rest of the card is kept. Checks nothing else: the card may lack an organization.
    static std::shared_ptr<PennantContact> create(const core::Dictionary& information);
    ~PennantContact();

    const std::optional<std::string>& organization() const noexcept { return m_organization; }
    const contacts::MultiValue<std::string>& phoneNumbers() const noexcept { return m_phoneNumbers; }
    const contacts::MultiValue<std::string>& emailAddresses() const noexcept { return m_emailAddresses; }
    const contacts::MultiValue<contacts::Dictionary>& addresses() const noexcept { return m_addresses; }
    const contacts::MultiValue<std::string>& links() const noexcept { return m_links; }
    const std::optional<std::string>& note() const noexcept { return m_note; }
    const std::optional<std::string>& imageLocation() const noexcept { return m_imageLocation; }
    const std::optional<core::Data>& image() const noexcept { return m_image; }
    bool hasOrganization() const noexcept { return m_organization && !m_organization->empty(); }

    // Writes the entry and, when the card names a picture not fetched yet, fetches it and writes
    // the entry again with it. Does nothing without an organization name.
    void addToAddressBook();
    // One write of the entry: older entries of the organization go and the new one comes, all in
    // one save. False (after a log line) when the book cannot be opened or written; the book is
    // then unchanged.
    bool saveToAddressBook();
    // Starts the picture's download, unless there is none to fetch or it is already here. The card
    // keeps itself alive until the download ends.
    void downloadContactImageAndAddToAddressBook();
    bool isDownloadingImage() const noexcept { return m_imageDownload != nullptr; }

    // Queues the removal of every organization entry named exactly `organization` (one log line
    // each); the caller's save() carries it out. True when at least one removal was queued.
    static bool deleteContact(const std::string& organization, contacts::AddressBook& addressBook);

    // The address-book entry the card makes.
    contacts::Record record() const;

    PennantContact(const PennantContact&) = delete;
    PennantContact& operator=(const PennantContact&) = delete;

private:
    PennantContact() = default;
    void contactImageDownloadDidSucceed(PennantURLDownload& download);
    void contactImageDownloadDidFail(PennantURLDownload& download);
    void endImageDownload();

    std::optional<std::string> m_organization;
    contacts::MultiValue<std::string> m_phoneNumbers;
    contacts::MultiValue<std::string> m_emailAddresses;
    contacts::MultiValue<contacts::Dictionary> m_addresses;
    contacts::MultiValue<std::string> m_links;
    std::optional<std::string> m_note;
    std::optional<std::string> m_imageLocation;
    std::optional<core::Data> m_image;
    std::shared_ptr<PennantURLDownload> m_imageDownload;
    // The card's hold on itself while its picture downloads.
    std::shared_ptr<PennantContact> m_downloadHold;
};
