/*
 * Checks a table by reading it with the client's own PropertyList reader, and returns either every
 * key with its text or the first problem found as an error.
 */
#include "server/StringsTable.h"

#include "platform/foundation/PropertyList.h"

namespace adserver {

StringsTable::Result StringsTable::parse(std::string_view text) {
    Result result;
    // The size is checked before reading, so an oversized table is refused without being parsed.
    if (text.size() > kMaxBytes) {
        result.error = "larger than " + std::to_string(kMaxBytes) + " bytes";
        return result;
    }
    auto table = core::PropertyList::read(core::Data(text.data(), text.size()));
    if (!table || !table->isDictionary()) {
        result.error = "the client cannot read it as a table of texts";
        return result;
    }
    for (const auto& [key, value] : table->dictionary()) {
        if (!value.isString()) {
            // Cleared so that a failed result never carries a partial table.
            result.entries.clear();
            result.error = "the value of \"" + key.utf8() + "\" is not a text";
            return result;
        }
        result.entries[key.utf8()] = value.utf8();
    }
    return result;
}

} // namespace adserver
