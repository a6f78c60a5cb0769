// Any bytes as a downloaded string table (or any other property list, since the reader picks the
// form from the first character): no crash, hang, leak or undefined behaviour; a text table
// reads as a dictionary of texts; whatever is read can be written out again.

#include "platform/foundation/PropertyList.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const auto value = core::PropertyList::read(core::Data(bytes, size));
    if (value)
        (void)core::PropertyList::writeXml(*value);

    // The text form on its own, as UTF-8 whatever the first character.
    const auto table =
        core::PropertyList::readStringsTable(std::string_view(reinterpret_cast<const char*>(bytes), size));
    if (table) {
        for (const auto& [key, text] : *table)
            if (!text.isString())
                std::abort();
    }
    return 0;
}
