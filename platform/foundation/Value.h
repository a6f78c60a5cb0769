#pragma once

#include "platform/foundation/RefCounted.h"
#include "platform/foundation/String.h"

#include <cstdint>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core {

class Value;

// An immutable JSON object: text keys in code-unit order, one value per key.
class Dictionary {
public:
    using Entry = std::pair<String, Value>;

    Dictionary() = default;
    // Builds from pairs in arrival order; when a key repeats, the last value wins.
    static Dictionary fromPairs(std::vector<Entry> pairs);
    Dictionary(std::initializer_list<std::pair<std::string_view, Value>> utf8Pairs);

    std::size_t size() const noexcept;
    bool empty() const noexcept { return size() == 0; }
    const Value* find(std::u16string_view key) const noexcept;
    const Value* find(std::string_view utf8Key) const;
    bool contains(std::string_view utf8Key) const { return find(utf8Key) != nullptr; }
    const Entry* begin() const noexcept;
    const Entry* end() const noexcept;

    // A copy with one key set (replacing any earlier value).
    Dictionary with(const String& key, Value value) const;

    friend bool operator==(const Dictionary& a, const Dictionary& b) noexcept;

private:
    friend class Value;
    std::vector<Entry> m_entries;
};

// A JSON value: dictionary, array, text, number (64-bit float), boolean (its own kind, reading as
// 1 or 0 where a number is asked for) or the single null. Copies share the underlying data.
class Value {
public:
    enum class Kind : std::uint8_t { Null, Boolean, Number, String, Array, Dictionary };
    using Array = std::vector<Value>;

    Value() noexcept {}
    Value(double number) noexcept : m_kind(Kind::Number) { m_number = number; }
    Value(int number) noexcept : Value(static_cast<double>(number)) {}
    Value(String text);
    Value(std::u16string_view text) : Value(String(text)) {}
    Value(Array items);
    Value(Dictionary dictionary);
    // Deliberately named: a bare bool constructor would swallow pointers and literals.
    static Value boolean(bool flag) noexcept {
        Value v;
        v.m_kind = Kind::Boolean;
        v.m_boolean = flag;
        return v;
    }
    static Value null() noexcept { return Value(); }
    static Value fromUtf8(std::string_view text) { return Value(String::fromUtf8Lossy(text)); }

    // Copies, moves and destruction of the plain kinds are inline (defined below the class):
    // JSON decoding does millions of them.
    Value(const Value& other) noexcept;
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other) noexcept;
    Value& operator=(Value&& other) noexcept;
    ~Value() {
        if (m_kind >= Kind::String)
            releaseRep();
    }

    Kind kind() const noexcept { return m_kind; }
    bool isNull() const noexcept { return m_kind == Kind::Null; }
    bool isBoolean() const noexcept { return m_kind == Kind::Boolean; }
    bool isNumber() const noexcept { return m_kind == Kind::Number; }
    // Numbers and booleans both answer a numeric value.
    bool isNumeric() const noexcept { return m_kind == Kind::Number || m_kind == Kind::Boolean; }
    bool isString() const noexcept { return m_kind == Kind::String; }
    bool isArray() const noexcept { return m_kind == Kind::Array; }
    bool isDictionary() const noexcept { return m_kind == Kind::Dictionary; }

    // Each accessor reads its own kind; asked of another kind it gives the empty/zero answer.
    double number() const noexcept;  // booleans read as 1 or 0
    bool boolean() const noexcept;   // numbers read as non-zero
    const String& string() const noexcept;
    std::string utf8() const { return string().utf8(); }
    const Array& array() const noexcept;
    const Dictionary& dictionary() const noexcept;

    // Convenience for dictionaries: the value under a key, or null when absent or not a dictionary.
    const Value& operator[](std::string_view utf8Key) const;
    const Value& operator[](std::size_t index) const noexcept;

    // Deep equality; a boolean never equals a number.
    friend bool operator==(const Value& a, const Value& b) noexcept;

private:
    struct ArrayRep;
    struct DictionaryRep;
    void copyFrom(const Value& other) noexcept;
    void moveFrom(Value& other) noexcept;
    void releaseRep() noexcept;

    Kind m_kind = Kind::Null;
    union {
        double m_number;
        bool m_boolean;
        String m_string;
        ArrayRep* m_arrayRep;
        DictionaryRep* m_dictionaryRep;
    };
};

struct Value::ArrayRep : detail::RefCounted {
    Array items;
};
struct Value::DictionaryRep : detail::RefCounted {
    Dictionary dictionary;
};

inline void Value::copyFrom(const Value& other) noexcept {
    m_kind = other.m_kind;
    switch (m_kind) {
    case Kind::Null: break;
    case Kind::Boolean: m_boolean = other.m_boolean; break;
    case Kind::Number: m_number = other.m_number; break;
    case Kind::String: new (&m_string) String(other.m_string); break;
    case Kind::Array:
        m_arrayRep = other.m_arrayRep;
        m_arrayRep->retain();
        break;
    case Kind::Dictionary:
        m_dictionaryRep = other.m_dictionaryRep;
        m_dictionaryRep->retain();
        break;
    }
}

inline void Value::moveFrom(Value& other) noexcept {
    m_kind = other.m_kind;
    switch (m_kind) {
    case Kind::Null: break;
    case Kind::Boolean: m_boolean = other.m_boolean; break;
    case Kind::Number: m_number = other.m_number; break;
    case Kind::String:
        new (&m_string) String(std::move(other.m_string));
        other.m_string.~String();
        break;
    case Kind::Array: m_arrayRep = other.m_arrayRep; break;
    case Kind::Dictionary: m_dictionaryRep = other.m_dictionaryRep; break;
    }
    other.m_kind = Kind::Null;
}

inline Value::Value(const Value& other) noexcept { copyFrom(other); }

inline Value::Value(Value&& other) noexcept { moveFrom(other); }

inline Value& Value::operator=(const Value& other) noexcept {
    if (this != &other) {
        Value copy(other);
        if (m_kind >= Kind::String)
            releaseRep();
        moveFrom(copy);
    }
    return *this;
}

inline Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        if (m_kind >= Kind::String)
            releaseRep();
        moveFrom(other);
    }
    return *this;
}

} // namespace core
