// pelmo-contacts: looks into the application's address book.
//
//   pelmo-contacts [--container DIR] list             one line per entry: id, kind, name
//   pelmo-contacts [--container DIR] show ID          every field of one entry
//   pelmo-contacts [--container DIR] export [FILE|-]  the whole book as vCard 4.0
//   pelmo-contacts [--container DIR] delete ID        removes one entry
//
// The book is <container>/Library/AddressBook/AddressBook.sqlitedb; the container is the
// application's (PELMO_CONTAINER, else the user's data folder) unless --container names one. The
// tool never makes a book. Exit codes: 0 done, 1 no such entry or nothing written, 2 usage,
// 3 no address book, 4 the book cannot be used (damaged, another program's, newer, in use).

#include "platform/contacts/AddressBook.h"
#include "platform/contacts/AddressBookError.h"
#include "platform/contacts/ImageType.h"
#include "platform/contacts/VCardWriter.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileSystem.h"

#include <charconv>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

using namespace contacts;

namespace {

constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr int ExitNoBook = 3;
constexpr int ExitUnusableBook = 4;

int usage() {
    std::cerr << "usage: pelmo-contacts [--container DIR] list\n"
                 "       pelmo-contacts [--container DIR] show ID\n"
                 "       pelmo-contacts [--container DIR] export [FILE|-]\n"
                 "       pelmo-contacts [--container DIR] delete ID\n";
    return ExitUsage;
}

// Prints the error's description, or its domain and code when it has none, and turns the code into
// an exit status. A missing book gives 3; a book that cannot be opened or is damaged, locked or
// newer gives 4; any other code gives 1.
int report(const core::Error& error) {
    std::cerr << "pelmo-contacts: "
              << error.description.value_or(error.domain + " " + std::to_string(error.code)) << '\n';
    switch (error.code) {
    case AddressBookErrorNotFound:
        return ExitNoBook;
    case AddressBookErrorCannotOpen:
    case AddressBookErrorCorrupt:
    case AddressBookErrorLocked:
    case AddressBookErrorNewerVersion:
        return ExitUnusableBook;
    default:
        return ExitFailed;
    }
}

// The whole text must be a positive decimal number: "12" gives 12, while "", "0", "-5", "12x" and
// a value too large for RecordId give nothing.
std::optional<RecordId> parseId(const std::string& text) {
    RecordId id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size() || id <= 0)
        return std::nullopt;
    return id;
}

// Entries come from ad servers: control characters are shown as '?' so none reaches the terminal.
std::string printable(const std::string& text) {
    std::string out = text;
    // Only bytes below 0x20 and DEL are replaced, tabs and newlines included, so "a\tb" prints as
    // "a?b". Bytes from 0x80 up are kept, which leaves UTF-8 text whole.
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    return out;
}

const char* kindName(Kind kind) {
    // Every kind other than Organization is shown as a person.
    return kind == Kind::Organization ? "organization" : "person";
}

void show(const Record& record) {
    std::cout << "id: " << record.id << "\nkind: " << kindName(record.kind) << '\n';
    // Pointers to the record's fields let one loop print the fields that are set and skip the
    // absent ones.
    const std::pair<const char*, const std::optional<std::string>*> names[] = {
        {"organization", &record.organization},
        {"first name", &record.firstName},
        {"last name", &record.lastName}};
    for (const auto& [name, value] : names) {
        if (*value)
            std::cout << name << ": " << printable(**value) << '\n';
    }
    const std::pair<const char*, const MultiValue<std::string>*> lists[] = {
        {"phone", &record.phoneNumbers}, {"email", &record.emailAddresses}, {"url", &record.urls}};
    for (const auto& [name, values] : lists) {
        for (const auto& value : *values)
            std::cout << name << " (" << printable(value.label) << "): " << printable(value.value) << '\n';
    }
    for (const auto& address : record.addresses) {
        std::cout << "address (" << printable(address.label) << "):";
        const char* separator = " ";
        // The first part follows a space and later ones follow "; ", as in "address (home): city:
        // X; zip: Y".
        for (const auto& [key, value] : address.value) {
            std::cout << separator << printable(key) << ": " << printable(value);
            separator = "; ";
        }
        std::cout << '\n';
    }
    if (record.note) {
        // A note of several lines shows them indented under the first.
        const std::string& note = *record.note;
        std::cout << "note: ";
        std::size_t start = 0;
        // Each newline ends a line and indents the next by two spaces, so "a\nb" prints as "note:
        // a" and then "  b". The part after the last newline, possibly empty, ends the note.
        for (std::size_t end; (end = note.find('\n', start)) != std::string::npos; start = end + 1)
            std::cout << printable(note.substr(start, end - start)) << "\n  ";
        std::cout << printable(note.substr(start)) << '\n';
    }
    if (record.imageData)
        std::cout << "image: " << record.imageData->size() << " bytes, " << imageMediaType(*record.imageData)
                  << '\n';
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // --container counts only as the first argument. It sets the container root before defaultPath
    // is asked for the book's path.
    if (args.size() >= 2 && args[0] == "--container") {
        if (args[1].empty())
            return usage();
        core::Container::setRoot(args[1]);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty())
        return usage();
    const std::string command = args[0];
    const bool takesId = command == "show" || command == "delete";
    // list takes nothing more, show and delete take exactly one id, and export takes at most one
    // destination.
    if (!(command == "list" && args.size() == 1) && !(takesId && args.size() == 2) &&
        !(command == "export" && args.size() <= 2))
        return usage();
    std::optional<RecordId> id;
    // The assignment stores the parsed id. A malformed id is a usage error, exit 2, reported
    // before the book is opened.
    if (takesId && !(id = parseId(args[1]))) {
        std::cerr << "pelmo-contacts: \"" << printable(args[1]) << "\" is not an entry id\n";
        return ExitUsage;
    }

    core::Error error;
    auto book = AddressBook::open(AddressBook::defaultPath(), AddressBook::OpenMode::ExistingOnly, &error);
    if (!book)
        return report(error);

    if (command == "list" || command == "export") {
        const auto people = book->copyAllPeople(&error);
        // An empty list is a valid answer, so a failure shows only as an error with a domain.
        if (!error.domain.empty())
            return report(error);
        if (command == "list") {
            for (const auto& record : people)
                std::cout << record.id << '\t' << kindName(record.kind) << '\t'
                          << printable(record.displayName()) << '\n';
            return 0;
        }
        const std::string cards = VCardWriter::write(people);
        // No destination, or "-", writes to standard output; the flush result turns a failed write
        // into exit 1.
        if (args.size() == 1 || args[1] == "-") {
            std::cout << cards;
            return std::cout.flush() ? 0 : ExitFailed;
        }
        std::string reason;
        if (!core::FileSystem::writeAtomically(args[1], core::Data::fromString(cards), &reason)) {
            std::cerr << "pelmo-contacts: cannot write " << args[1] << ": " << reason << '\n';
            return ExitFailed;
        }
        return 0;
    }

    auto record = book->recordWithId(*id, &error);
    // No record and no error means the book holds no such id, which exits 1; an error goes through
    // report instead.
    if (!record) {
        if (!error.domain.empty())
            return report(error);
        std::cerr << "pelmo-contacts: the address book has no entry " << *id << '\n';
        return ExitFailed;
    }
    if (command == "show") {
        show(*record);
        return 0;
    }
    // The save runs only if the removal succeeded, and either failure goes through report. The
    // name printed afterwards comes from the record read before the deletion.
    if (!book->removeRecord(*id, &error) || !book->save(&error))
        return report(error);
    std::cout << "deleted " << *id << '\t' << printable(record->displayName()) << '\n';
    return 0;
}
