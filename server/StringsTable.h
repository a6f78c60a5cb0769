#pragma once

#include <map>
#include <string>
#include <string_view>

namespace adserver {

// Checks a string table the way the ad client will read it, with the client's own reader
// (core::PropertyList): the text form `"key" = "value";` with comments, or a property list whose
// top level is a dictionary, every value a text. The server only reads tables to check the
// catalog at start-up; it serves the bytes unchanged.
class StringsTable {
public:
    // The client refuses larger tables without reading them.
    static constexpr std::size_t kMaxBytes = 1024 * 1024;

    struct Result {
        std::map<std::string, std::string> entries;
        std::string error; // empty when the table read cleanly
        bool ok() const { return error.empty(); }
    };

    static Result parse(std::string_view text);
};

} // namespace adserver
