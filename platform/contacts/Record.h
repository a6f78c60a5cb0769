#pragma once

#include "platform/foundation/Data.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace contacts {

using RecordId = std::int64_t;
// The id of a record that has not been saved yet.
inline constexpr RecordId InvalidRecordId = -1;

// Only people (organizations included) are kept; the group type exists so that code going through
// the book can tell the two apart as it would on the phone.
enum class RecordType { Person = 0, Group = 1 };
enum class Kind { Person = 0, Organization = 1 };

// One entry of a labelled multi-value: the label its writer chose ("work", "home", a server's own
// word) and the value filed under it. Labels need not be unique; the order is kept.
template <typename T> struct Labelled {
    std::string label;
    T value;

    friend bool operator==(const Labelled&, const Labelled&) = default;
};
template <typename T> using MultiValue = std::vector<Labelled<T>>;

// A dictionary value, such as the parts of a postal address.
using Dictionary = std::map<std::string, std::string>;

// The usual keys of an address dictionary. Other keys are kept as they come.
namespace AddressKey {
inline constexpr const char* Street = "Street";
inline constexpr const char* City = "City";
inline constexpr const char* State = "State";
inline constexpr const char* ZIP = "ZIP";
inline constexpr const char* Country = "Country";
inline constexpr const char* CountryCode = "CountryCode";
} // namespace AddressKey

// An address-book entry as a value. All text is UTF-8.
struct Record {
    RecordId id = InvalidRecordId;
    RecordType type = RecordType::Person;
    Kind kind = Kind::Person;
    std::optional<std::string> firstName;
    std::optional<std::string> lastName;
    std::optional<std::string> organization;
    MultiValue<std::string> phoneNumbers;
    MultiValue<std::string> emailAddresses;
    MultiValue<std::string> urls;
    MultiValue<Dictionary> addresses;
    std::optional<std::string> note;
    std::optional<core::Data> imageData;

    // What a list shows: the organization for an organization, otherwise the first and last name,
    // otherwise whichever of the two is there.
    std::string displayName() const;

    friend bool operator==(const Record&, const Record&) = default;
};

} // namespace contacts
