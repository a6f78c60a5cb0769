/*
 * Builds the name a list shows from the name fields; the organization wins for organizations and
 * for entries without a name.
 */
#include "platform/contacts/Record.h"

namespace contacts {

std::string Record::displayName() const {
    std::string name = firstName.value_or("");
    if (lastName && !lastName->empty())
        name += (name.empty() ? "" : " ") + *lastName;
    if (organization && !organization->empty() && (kind == Kind::Organization || name.empty()))
        return *organization;
    return name;
}

} // namespace contacts
