#pragma once

#include <stdexcept>
#include <string>

// Raised by CJSONSerializer for a value it cannot write; what() is the message text.
class CJSONSerializerException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
