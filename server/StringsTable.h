#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace adserver {

// Reader for the text form of string tables that the ad client downloads:
//     /* comment */  "key" = "value";   // comment
// Keys and values are double-quoted with the escapes \" \\ \n \t \r; the text is UTF-8.
// The server only reads tables to check the catalog at start-up; it serves the bytes unchanged.
class StringsTable {
public:
    struct Result {
        std::map<std::string, std::string> entries;
        std::string error; // empty when the table read cleanly
        bool ok() const { return error.empty(); }
    };

    static Result parse(std::string_view text);
};

} // namespace adserver
