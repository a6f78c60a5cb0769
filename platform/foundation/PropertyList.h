#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace core {

// Reads and writes property lists as core::Value.
//
// XML form: a <plist> element holding one of dict, array, string, integer, real, true, false,
// date or data. Integers and reals become numbers, true/false booleans, a date the number of
// seconds since 1970, and data its base64 text with the white space taken out (a Value has no
// byte-string kind, and keeping the text loses nothing).
//
// Text strings-table form: entries `"key" = "value";` (or `key;`, meaning the key is its own
// value), keys and values quoted or simple unquoted words, the escapes \" \\ \n \t \r \UXXXX,
// comments /* */ and //, optionally wrapped in { }. It reads as a dictionary of texts.
//
// Either form may come as UTF-8 (with or without a byte-order mark) or as UTF-16 with a
// byte-order mark. Anything else, damaged input or nesting deeper than kMaxDepth gives nothing.
class PropertyList {
public:
    static constexpr int kMaxDepth = 256;

    // Picks the form from the first significant character ('<' is XML).
    static std::optional<Value> read(const Data& data);
    static std::optional<Value> readXml(std::string_view utf8);
    static std::optional<Dictionary> readStringsTable(std::string_view utf8);

    // The XML form. Nulls have no representation and are left out of dictionaries and arrays;
    // a null root, or nesting deeper than kMaxDepth, gives nothing.
    static std::optional<std::string> writeXml(const Value& value);
};

} // namespace core
