#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/String.h"
#include "platform/foundation/Value.h"
#include "json/CJSONSerializerException.h"

#include <memory>
#include <string>

// Writes values as compact JSON text: no whitespace, booleans as true/false, integers as plain
// digits, other numbers in the shortest form that reads back exactly, and strings with the
// escapes \\ \" \/ \b \f \n \r \t. Other characters, control characters and non-ASCII included,
// are written as they are, with two exceptions written as \u escapes: an unpaired surrogate,
// which has no UTF-8 form and would be lost when the text is encoded for sending, and U+0000,
// whose zero byte would make a reader take the text for UTF-16 or UTF-32.
//
// A value that cannot be written throws CJSONSerializerException: a number that is not finite
// ("Could not serialize object 'inf'"), binary data that is not UTF-8, or a kind the operation
// does not take ("Cannot serialize data of type 'String'").
class CJSONSerializer {
public:
    static std::shared_ptr<CJSONSerializer> serializer();

    core::String serializeObject(const core::Value& object);
    core::String serializeNull(const core::Value& null = core::Value::null());
    // A number or a boolean.
    core::String serializeNumber(const core::Value& number);
    core::String serializeString(const core::String& string);
    core::String serializeArray(const core::Value::Array& array);
    core::String serializeDictionary(const core::Dictionary& dictionary);
    // Binary data, read as UTF-8 text and written as a string.
    core::String serializeData(const core::Data& data);

    // The same texts as serializeObject and serializeDictionary, written directly as the UTF-8
    // bytes that are sent or stored: byte for byte what converting the 16-bit text would give.
    std::string serializeObjectAsUtf8(const core::Value& object);
    std::string serializeDictionaryAsUtf8(const core::Dictionary& dictionary);

    // The number's text as this writer forms it (also what the canonical printer builds on).
    static std::string numberText(double number);
};
