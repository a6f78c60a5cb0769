#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "json/CDataScanner.h"

#include <memory>
#include <vector>

// The JSON grammar as one recursive-descent rule per value kind, on top of the byte scanner.
// The grammar is lenient on purpose: a comma may precede a closing bracket or brace, numbers are
// any run of number characters (leading zeros, repeated signs), raw control characters may stand
// inside strings, and nothing after the value is looked at.
//
// Every rule returns whether it succeeded. On success the output (if given) receives the value;
// on failure the output is left untouched, the cursor goes back to where the rule started, and
// the error output (if given) receives the rule's own error. Enclosing rules overwrite it with
// theirs, so a caller sees the error of the outermost rule that failed.
class CJSONScanner : public CDataScanner {
public:
    static constexpr const char* kErrorDomain = "CJSONScannerErrorDomain";
    enum ErrorCode : int {
        DictionaryNotStarted = -1,
        DictionaryKeyFailed = -2,
        DictionaryKeyNotTerminated = -3,
        DictionaryValueFailed = -4,
        DictionaryPairsNotDelimited = -5,
        ArrayNotStarted = -7,
        ArrayValueFailed = -8,
        ArrayNotTerminated = -9,
        StringNotStarted = -11,
        StringUnicodeNotDecoded = -12,
        StringUnknownEscape = -13,
        NumberNotScanned = -14,
        // No value starts at the cursor (any other byte, or t/f/n without their keyword).
        ValueNotScanned = -15,
        // The buffer ends inside a string.
        StringNotTerminated = -16,
    };
    // Objects and arrays nest at most this deep; deeper input fails in the enclosing rule.
    static constexpr int kMaximumDepth = 512;

    CJSONScanner();
    ~CJSONScanner() override;

    static std::shared_ptr<CJSONScanner> scannerWithData(const core::Data& data);

    // Buffers of at least four bytes whose zero bytes among the first four follow the pattern of a
    // UTF-16 or UTF-32 text (either byte order) are converted to UTF-8 first; a buffer that does
    // not decode leaves the scanner with no bytes. Anything else is scanned as it is.
    void setData(const core::Data& data) override;

    // Any value; skips whitespace first.
    bool scanJSONObject(core::Value* object, core::Error* error = nullptr);
    bool scanJSONDictionary(core::Dictionary* dictionary, core::Error* error = nullptr);
    bool scanJSONArray(core::Value::Array* array, core::Error* error = nullptr);
    // Skips whitespace first.
    bool scanJSONStringConstant(core::String* string, core::Error* error = nullptr);
    bool scanJSONNumberConstant(double* number, core::Error* error = nullptr);
    // The longest run of bytes that are neither a quotation mark nor a backslash.
    bool scanNotQuoteCharactersIntoString(std::optional<core::String>* intoString = nullptr);

    // The error object of a code of this domain, with its description.
    static core::Error errorWithCode(int code);

private:
    bool parseValue(core::Value& out, core::Error* error);
    bool parseDictionary(core::Dictionary& out, core::Error* error);
    bool parseArray(core::Value::Array& out, core::Error* error);
    bool parseString(core::String& out, core::Error* error);
    bool parseKey(core::String& out, core::Error* error);
    double parseNumberRun();
    bool fail(const std::uint8_t* position, int code, core::Error* error);
    // skipWhitespace, quicker over the long runs of indentation of pretty-printed text.
    void skipSpace() noexcept {
        if (m_current<m_end&& * m_current> ' ')
            return;
        skipSpaceRun();
    }
    void skipSpaceRun() noexcept;
    char16_t* reserveText(std::size_t more);
    bool appendUtf8(const std::uint8_t* begin, const std::uint8_t* end);

    // Working memory of a parse, kept from one parse to the next on the same thread so that a
    // parse does not grow its stacks from nothing each time.
    struct Scratch {
        std::vector<core::Value> valueStack;             // elements of the arrays being read
        std::vector<core::Dictionary::Entry> entryStack; // pairs of the objects being read
        // The string being read when it needs decoding or has escapes.
        std::unique_ptr<char16_t[]> text;
        std::size_t textCapacity = 0;
    };
    static std::unique_ptr<Scratch>& spareScratch();
    static std::unique_ptr<Scratch> takeScratch();
    static void returnScratch(std::unique_ptr<Scratch> scratch);

    core::Data m_original; // the buffer given, before any conversion
    int m_depth = 0;
    std::unique_ptr<Scratch> m_scratch;
    std::vector<core::Value>& m_valueStack;
    std::vector<core::Dictionary::Entry>& m_entryStack;
    std::unique_ptr<char16_t[]>& m_text;
    std::size_t& m_textCapacity;
    std::size_t m_textLength = 0;
};
