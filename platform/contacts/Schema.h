#pragma once

#include "platform/foundation/Error.h"

namespace contacts {

class Database;

// The address book's tables and their version. Made in one transaction on first use; a database
// holding anything else, or tables of a newer version, is refused without being written to.
class Schema {
public:
    static constexpr int Version = 1;

    // Checks the database and, when `mayCreate` and it is empty, makes the tables. False with the
    // error when the database cannot be used as an address book.
    static bool prepare(Database& database, bool mayCreate, core::Error* error);
};

} // namespace contacts
