#pragma once

#include "platform/contacts/Record.h"

#include <string>
#include <vector>

namespace contacts {

// Writes records as vCard 4.0 (RFC 6350) for desktop address books: UTF-8, CRLF line ends, lines
// folded at 75 octets without splitting a character, text escaped, the picture inline as a data:
// URI. Labels become TYPE parameters: the ones vCard knows ("work", "home", "mobile", "fax", ...)
// by their vCard names, any other as an "x-" name made from the label.
class VCardWriter {
public:
    static std::string write(const Record& record);
    static std::string write(const std::vector<Record>& records);
};

} // namespace contacts
