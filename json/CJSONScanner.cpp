/*
 * Parses JSON bytes into core values by recursive descent over the CDataScanner cursor. setData
 * first tells UTF-16 or UTF-32 input from where zero bytes sit among the first four bytes and
 * converts it to UTF-8, so every rule reads UTF-8. parseValue dispatches on the first byte to the
 * string, number, array, dictionary and literal rules. Arrays and dictionaries collect their
 * members on stacks shared by all nesting levels, and each takes only the slice above its own
 * base. Decoded string text is built in one growable code-unit buffer, and the stacks and buffer
 * come from a per-thread scratch that a destroyed scanner hands back for the next one.
 */
#include "json/CJSONScanner.h"

#include <cstring>
#include <iterator>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Finds the first quotation mark or backslash in [p, end) (end when there is none) and tells
// whether any byte before it is outside ASCII, so plain ASCII runs can skip UTF-8 decoding.
const std::uint8_t* findQuoteOrBackslash(const std::uint8_t* p, const std::uint8_t* end,
                                         bool& nonAscii) noexcept {
    // Collects the high bit of every byte passed over; nonzero afterwards means a byte at 0x80 or
    // above came before the stop. nonAscii is only ever set, never cleared, so callers start it at
    // false.
    unsigned high = 0;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    // Sixteen bytes are tested per step; a tail shorter than sixteen is left to the byte loop
    // below.
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned stops = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash))));
        const unsigned h = static_cast<unsigned>(_mm_movemask_epi8(v));
        if (stops) {
            // The lowest set bit is the first stop, and only the high bits of the bytes before it
            // count: a stop at byte 3 masks with 0b111, a stop at byte 0 with 0.
            const unsigned i = static_cast<unsigned>(__builtin_ctz(stops));
            high |= h & ((1u << i) - 1);
            nonAscii = nonAscii || high != 0;
            return p + i;
        }
        high |= h;
        p += 16;
    }
#endif
    while (p < end && *p != '"' && *p != '\\') {
        high |= *p & 0x80;
        ++p;
    }
    nonAscii = nonAscii || high != 0;
    return p;
}

// Widens ASCII bytes to code units.
void widenAscii(const std::uint8_t* p, std::size_t n, char16_t* out) noexcept {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // Interleaving each byte with a zero byte makes sixteen-bit little-endian units: the low
        // eight bytes fill units 0 to 7 and the high eight fill units 8 to 15.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(v, zero));
    }
#endif
    for (; i < n; ++i)
        out[i] = p[i];
}

// Makes a string of exactly end - begin code units and fills it in place, which gives the right
// text only for bytes below 0x80. An empty range gives an empty string without touching the
// buffer.
core::String asciiString(const std::uint8_t* begin, const std::uint8_t* end) {
    char16_t* buffer = nullptr;
    const auto n = static_cast<std::size_t>(end - begin);
    core::String s = core::String::uninitialized(n, buffer);
    if (n)
        widenAscii(begin, n, buffer);
    return s;
}

// The value 0 to 15 of a hexadecimal digit in either case, or -1 for any other byte.
int hexValue(std::uint8_t c) noexcept {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Strict UTF-16 to UTF-8: an odd length or an unpaired surrogate has no UTF-8 form.
std::optional<std::string> utf16ToUtf8Strict(const std::uint8_t* p, std::size_t size, bool bigEndian) {
    // Two bytes make one code unit, so an odd size has no reading.
    if (size % 2 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(size);
    auto unitAt = [&](std::size_t i) -> std::uint32_t {
        return bigEndian ? (p[i] << 8) | p[i + 1] : p[i] | (p[i + 1] << 8);
    };
    for (std::size_t i = 0; i < size; i += 2) {
        std::uint32_t cp = unitAt(i);
        // A high surrogate needs a low surrogate in the very next unit, so a high surrogate in the
        // last unit fails. Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 2 >= size)
                return std::nullopt;
            const std::uint32_t low = unitAt(i + 2);
            if (low < 0xDC00 || low > 0xDFFF)
                return std::nullopt;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return std::nullopt;
        }
        core::appendUtf8(out, cp);
    }
    return out;
}

std::optional<std::string> utf32ToUtf8Strict(const std::uint8_t* p, std::size_t size, bool bigEndian) {
    // Four bytes make one code point, so a size that is not a multiple of four fails.
    if (size % 4 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < size; i += 4) {
        const std::uint32_t cp =
            bigEndian ? (std::uint32_t(p[i]) << 24) | (p[i + 1] << 16) | (p[i + 2] << 8) | p[i + 3]
                      : p[i] | (p[i + 1] << 8) | (p[i + 2] << 16) | (std::uint32_t(p[i + 3]) << 24);
        // Values past U+10FFFF and the surrogate range are not code points, so the whole text
        // fails.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return std::nullopt;
        core::appendUtf8(out, cp);
    }
    return out;
}

} // namespace

// There is one spare scratch per thread, so scanners on different threads never share stacks or
// text buffers.
std::unique_ptr<CJSONScanner::Scratch>& CJSONScanner::spareScratch() {
    thread_local std::unique_ptr<Scratch> spare;
    return spare;
}

// Hands out the thread's spare when there is one, leaving the slot empty so that a second scanner
// alive at the same time gets a fresh scratch.
std::unique_ptr<CJSONScanner::Scratch> CJSONScanner::takeScratch() {
    if (spareScratch())
        return std::move(spareScratch());
    return std::make_unique<Scratch>();
}

void CJSONScanner::returnScratch(std::unique_ptr<Scratch> scratch) {
    // The stacks are empty after a parse; only their capacity is kept, and not without bound.
    constexpr std::size_t kLargestKept = 1 << 16;
    // A scratch grown past 65536 elements or text units is dropped instead of kept, so one huge
    // document does not hold its memory for the life of the thread.
    if (scratch->valueStack.capacity() > kLargestKept || scratch->entryStack.capacity() > kLargestKept ||
        scratch->textCapacity > kLargestKept)
        return;
    scratch->valueStack.clear();
    scratch->entryStack.clear();
    // When the slot is already filled, because two scanners lived at once, the second scratch is
    // freed.
    if (!spareScratch())
        spareScratch() = std::move(scratch);
}

// The stack and text members are set up from the taken scratch, and the destructor hands that
// scratch back.
CJSONScanner::CJSONScanner()
    : m_scratch(takeScratch()), m_valueStack(m_scratch->valueStack), m_entryStack(m_scratch->entryStack),
      m_text(m_scratch->text), m_textCapacity(m_scratch->textCapacity) {}

CJSONScanner::~CJSONScanner() {
    returnScratch(std::move(m_scratch));
}

std::shared_ptr<CJSONScanner> CJSONScanner::scannerWithData(const core::Data& data) {
    auto scanner = std::make_shared<CJSONScanner>();
    scanner->setData(data);
    return scanner;
}

void CJSONScanner::setData(const core::Data& data) {
    // m_original keeps the caller's buffer, because the scanned buffer may be a converted copy.
    // The same non-empty buffer again keeps the cursor and skips conversion.
    if (m_original.sameBufferAs(data) && !data.empty())
        return;
    m_original = data;
    const std::uint8_t* b = data.bytes();
    const std::size_t n = data.size();
    // Fewer than four bytes cannot show an encoding pattern, so they are scanned as they are.
    if (n < 4) {
        CDataScanner::setData(data);
        return;
    }
    // One bit per leading byte, set when the byte is nonzero. JSON starts with ASCII, so a wide
    // encoding puts zero bytes beside it: "{\0\"\0" gives 0b1010 (UTF-16 little-endian), "{\0\0\0"
    // gives 0b1000 (UTF-32 little-endian), and "\0{\0\"" and "\0\0\0{" give 0b0101 and 0b0001 (the
    // big-endian forms). Any other pattern, such as 0b1111, is scanned as UTF-8.
    const int pattern = (b[0] ? 8 : 0) | (b[1] ? 4 : 0) | (b[2] ? 2 : 0) | (b[3] ? 1 : 0);
    std::optional<std::string> converted;
    switch (pattern) {
    case 0b1010:
        converted = utf16ToUtf8Strict(b, n, false);
        break;
    case 0b1000:
        converted = utf32ToUtf8Strict(b, n, false);
        break;
    case 0b0101:
        converted = utf16ToUtf8Strict(b, n, true);
        break;
    case 0b0001:
        converted = utf32ToUtf8Strict(b, n, true);
        break;
    default:
        CDataScanner::setData(data);
        return;
    }
    // A text that does not decode leaves nothing to scan.
    CDataScanner::setData(converted ? core::Data::fromString(*converted) : core::Data());
}

// Maps a scanner code to its message; a code not listed gets an empty description.
core::Error CJSONScanner::errorWithCode(int code) {
    const char* description = "";
    switch (code) {
    case DictionaryNotStarted:
        description = "Could not scan dictionary. Dictionary that does not start with '{' character.";
        break;
    case DictionaryKeyFailed:
        description = "Could not scan dictionary. Failed to scan a key.";
        break;
    case DictionaryKeyNotTerminated:
        description = "Could not scan dictionary. Key was not terminated with a ':' character.";
        break;
    case DictionaryValueFailed:
        description = "Could not scan dictionary. Failed to scan a value.";
        break;
    case DictionaryPairsNotDelimited:
        description = "Could not scan dictionary. Key value pairs not delimited with a ',' character.";
        break;
    case ArrayNotStarted:
        description = "Could not scan array. Array not started by a '[' character.";
        break;
    case ArrayValueFailed:
        description = "Could not scan array. Could not scan a value.";
        break;
    case ArrayNotTerminated:
        description = "Could not scan array. Array not terminated by a ']' character.";
        break;
    case StringNotStarted:
        description = "Could not scan string constant. String not started by a '\"' character.";
        break;
    case StringUnicodeNotDecoded:
        description = "Could not scan string constant. Unicode character could not be decoded.";
        break;
    case StringUnknownEscape:
        description = "Could not scan string constant. Unknown escape code.";
        break;
    case NumberNotScanned:
        description = "Could not scan number constant.";
        break;
    case ValueNotScanned:
        description = "Could not scan value. No value starts at this character.";
        break;
    case StringNotTerminated:
        description = "Could not scan string constant. String not terminated by a '\"' character.";
        break;
    }
    return core::Error(kErrorDomain, code, std::string(description));
}

// Every failure goes through here: the cursor returns to `position` and the error, when wanted, is
// replaced by this code. An enclosing rule that fails next therefore overwrites what an inner rule
// wrote.
bool CJSONScanner::fail(const std::uint8_t* position, int code, core::Error* error) {
    m_current = position;
    if (error)
        *error = errorWithCode(code);
    return false;
}

// Each scanJSON entry parses into a local, so the caller's output is untouched on failure and a
// null output only checks the syntax.
bool CJSONScanner::scanJSONObject(core::Value* object, core::Error* error) {
    core::Value value;
    if (!parseValue(value, error))
        return false;
    if (object)
        *object = std::move(value);
    return true;
}

bool CJSONScanner::scanJSONDictionary(core::Dictionary* dictionary, core::Error* error) {
    core::Dictionary value;
    if (!parseDictionary(value, error))
        return false;
    if (dictionary)
        *dictionary = std::move(value);
    return true;
}

bool CJSONScanner::scanJSONArray(core::Value::Array* array, core::Error* error) {
    core::Value::Array value;
    if (!parseArray(value, error))
        return false;
    if (array)
        *array = std::move(value);
    return true;
}

bool CJSONScanner::scanJSONStringConstant(core::String* string, core::Error* error) {
    core::String value;
    if (!parseString(value, error))
        return false;
    if (string)
        *string = std::move(value);
    return true;
}

bool CJSONScanner::scanJSONNumberConstant(double* number, core::Error* error) {
    // scanNumber does not move when it fails, so the error is reported where the number was
    // expected.
    if (!scanNumber(number))
        return fail(m_current, NumberNotScanned, error);
    return true;
}

bool CJSONScanner::scanNotQuoteCharactersIntoString(std::optional<core::String>* intoString) {
    bool nonAscii = false;
    const std::uint8_t* stop = findQuoteOrBackslash(m_current, m_end, nonAscii);
    // An empty run fails. A non-ASCII run that is not valid UTF-8 still succeeds and moves, but
    // leaves the output empty.
    if (stop == m_current)
        return false;
    if (intoString)
        *intoString = nonAscii ? textFromBytes(m_current, stop) : std::optional(asciiString(m_current, stop));
    m_current = stop;
    return true;
}

bool CJSONScanner::parseValue(core::Value& out, core::Error* error) {
    // The start is taken before whitespace, so a failure also gives back the whitespace that was
    // skipped.
    const std::uint8_t* const start = m_current;
    skipSpace();
    if (m_current == m_end)
        return fail(start, ValueNotScanned, error);
    switch (*m_current) {
    case '"':
    case '\'': {
        core::String text;
        if (!parseString(text, error)) {
            m_current = start;
            return false;
        }
        out = core::Value(std::move(text));
        return true;
    }
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': {
        // With the default number characters the run rule reads the number and cannot fail; with a
        // changed set the number goes through scanNumber, which can fail.
        if (m_doubleCharactersAreDefault) {
            out = core::Value(parseNumberRun());
            return true;
        }
        double number = 0;
        if (!scanJSONNumberConstant(&number, error)) {
            m_current = start;
            return false;
        }
        out = core::Value(number);
        return true;
    }
    case '[': {
        // Nesting stops at kMaximumDepth: the bracket that would go deeper is refused as no value,
        // before any recursion.
        if (m_depth >= kMaximumDepth)
            return fail(start, ValueNotScanned, error);
        core::Value::Array array;
        if (!parseArray(array, error)) {
            m_current = start;
            return false;
        }
        out = core::Value(std::move(array));
        return true;
    }
    case '{': {
        if (m_depth >= kMaximumDepth)
            return fail(start, ValueNotScanned, error);
        core::Dictionary dictionary;
        if (!parseDictionary(dictionary, error)) {
            m_current = start;
            return false;
        }
        out = core::Value(std::move(dictionary));
        return true;
    }
    case 't':
        // A literal matches its exact bytes and nothing after it is checked: "trueX" reads as true
        // with the cursor on X, and the enclosing rule decides about X.
        if (m_end - m_current >= 4 && std::memcmp(m_current, "true", 4) == 0) {
            m_current += 4;
            out = core::Value::boolean(true);
            return true;
        }
        break;
    case 'f':
        if (m_end - m_current >= 5 && std::memcmp(m_current, "false", 5) == 0) {
            m_current += 5;
            out = core::Value::boolean(false);
            return true;
        }
        break;
    case 'n':
        if (m_end - m_current >= 4 && std::memcmp(m_current, "null", 4) == 0) {
            m_current += 4;
            out = core::Value::null();
            return true;
        }
        break;
    default:
        break;
    }
    return fail(start, ValueNotScanned, error);
}

bool CJSONScanner::parseDictionary(core::Dictionary& out, core::Error* error) {
    const std::uint8_t* const start = m_current;
    if (m_current == m_end || *m_current != '{')
        return fail(start, DictionaryNotStarted, error);
    ++m_current;
    // The entries of every open dictionary share m_entryStack. This one owns only what lies above
    // base, so a nested dictionary adds and removes its own entries above this one's.
    const std::size_t base = m_entryStack.size();
    // Each failure trims this dictionary's entries, undoes its depth step and reports at the '{',
    // replacing the inner error: a bad value in {"a":x} ends as DictionaryValueFailed, not
    // ValueNotScanned.
    auto failHere = [&](int code) {
        m_entryStack.erase(m_entryStack.begin() + static_cast<std::ptrdiff_t>(base), m_entryStack.end());
        --m_depth;
        return fail(start, code, error);
    };
    ++m_depth;
    // At the end of the buffer currentCharacter gives kEndCharacter, which is never '}', so an
    // unclosed dictionary goes on and fails in the key rule.
    while (currentCharacter() != '}') {
        skipSpace();
        if (currentCharacter() == '}')
            break;
        core::String key;
        if (!parseKey(key, error))
            return failHere(DictionaryKeyFailed);
        skipSpace();
        if (!scanCharacter(':'))
            return failHere(DictionaryKeyNotTerminated);
        core::Value value;
        if (!parseValue(value, error))
            return failHere(DictionaryValueFailed);
        m_entryStack.emplace_back(std::move(key), std::move(value));
        skipSpace();
        // A comma followed by '}' ends the dictionary, so {"a":1,} is accepted; two pairs without
        // a comma between them fail as not delimited.
        if (scanCharacter(',')) {
            skipSpace();
            if (currentCharacter() == '}')
                break;
        } else if (currentCharacter() == '}') {
            break;
        } else {
            return failHere(DictionaryPairsNotDelimited);
        }
    }
    // Every break leaves the cursor on '}'.
    ++m_current; // the closing brace
    --m_depth;
    // The entries above base move out in source order, and fromPairs builds the dictionary from
    // them.
    const auto first = m_entryStack.begin() + static_cast<std::ptrdiff_t>(base);
    std::vector<core::Dictionary::Entry> pairs(std::make_move_iterator(first),
                                               std::make_move_iterator(m_entryStack.end()));
    m_entryStack.erase(first, m_entryStack.end());
    out = core::Dictionary::fromPairs(std::move(pairs));
    return true;
}

bool CJSONScanner::parseArray(core::Value::Array& out, core::Error* error) {
    const std::uint8_t* const start = m_current;
    if (m_current == m_end || *m_current != '[')
        return fail(start, ArrayNotStarted, error);
    ++m_current;
    // Array members share m_valueStack in the same way that dictionary entries share m_entryStack.
    const std::size_t base = m_valueStack.size();
    auto failHere = [&](int code) {
        m_valueStack.erase(m_valueStack.begin() + static_cast<std::ptrdiff_t>(base), m_valueStack.end());
        --m_depth;
        return fail(start, code, error);
    };
    ++m_depth;
    skipSpace();
    while (currentCharacter() != ']') {
        const char16_t c = currentCharacter();
        if (((c >= '0' && c <= '9') || c == '-') && m_doubleCharactersAreDefault) {
            // Arrays of numbers are common enough to skip the value rule's dispatch for them.
            m_valueStack.emplace_back(parseNumberRun());
        } else {
            core::Value value;
            if (!parseValue(value, error))
                return failHere(ArrayValueFailed);
            m_valueStack.push_back(std::move(value));
        }
        skipSpace();
        // A comma followed by ']' ends the loop through its condition, so [1,] is accepted. [1 2]
        // fails as not terminated, and so does an end of buffer after a value.
        if (scanCharacter(',')) {
            skipSpace();
        } else {
            skipSpace();
            if (currentCharacter() == ']')
                break;
            return failHere(ArrayNotTerminated);
        }
    }
    ++m_current; // the closing bracket
    --m_depth;
    const auto first = m_valueStack.begin() + static_cast<std::ptrdiff_t>(base);
    // Only the slice above base becomes this array, because deeper arrays have already taken their
    // own slices.
    out.assign(std::make_move_iterator(first), std::make_move_iterator(m_valueStack.end()));
    m_valueStack.erase(first, m_valueStack.end());
    return true;
}

// The number rule for the default number characters: the run is consumed whole and only the
// run is converted, so fast_float's wider syntax (infinities, NaNs, an exponent's plus sign) never
// reaches past it: "-Infinity" reads as the run "-" (0), "1e+5" as the run "1e" (1).
double CJSONScanner::parseNumberRun() {
    const std::uint8_t* const start = m_current;
    // The cursor moves past the whole run, even when only a prefix of that run reads as a number.
    m_current = endOfRun(m_doubleCharacters, true);
    return decimalPrefixValue(start, m_current);
}

void CJSONScanner::skipSpaceRun() noexcept {
    const std::uint8_t* p = m_current;
#if defined(__SSE2__)
    // Whitespace is a space or a byte from 0x09 to 0x0D; sixteen bytes are tested at a time.
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8(0x09);
    const __m128i four = _mm_set1_epi8(4);
    const __m128i zero = _mm_setzero_si128();
    while (m_end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Subtracting 0x09 wraps, and a saturating subtraction of 4 reaches zero only for 0 to 4,
        // so only the bytes 0x09 to 0x0D match. For example, 0x0D gives 4 - 4 = 0, 0x0E gives 1,
        // and 0x08 wraps to 0xFF, which leaves 0xFB.
        const __m128i controls = _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(v, tab), four), zero);
        const unsigned white =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, space), controls)));
        // When all sixteen bytes are whitespace, white is 0xFFFF. Otherwise the lowest zero bit of
        // white, found as the lowest set bit of its complement, is the first byte to stop at, and
        // it is always below sixteen.
        if (white != 0xFFFF) {
            m_current = p + __builtin_ctz(~white);
            return;
        }
        p += 16;
    }
#endif
    while (p < m_end && isWhitespace(*p))
        ++p;
    m_current = p;
}

// Makes room for `more` units after the current text and returns where they go, without counting
// them; the caller adds them to m_textLength. Growth is at least a doubling and at least 256
// units: needing 300 units with a capacity of 256 gives 512. A returned pointer no longer holds
// after the next growth.
char16_t* CJSONScanner::reserveText(std::size_t more) {
    const std::size_t needed = m_textLength + more;
    if (needed > m_textCapacity) {
        const std::size_t capacity = std::max({needed, m_textCapacity * 2, std::size_t(256)});
        auto grown = std::make_unique_for_overwrite<char16_t[]>(capacity);
        if (m_textLength)
            std::memcpy(grown.get(), m_text.get(), m_textLength * sizeof(char16_t));
        m_text = std::move(grown);
        m_textCapacity = capacity;
    }
    return m_text.get() + m_textLength;
}

// Strict UTF-8: overlong forms, surrogates and code points above U+10FFFF are refused.
bool CJSONScanner::appendUtf8(const std::uint8_t* p, const std::uint8_t* end) {
    // A byte gives at most one code unit (four bytes give two), so the run's length is enough.
    char16_t* out = reserveText(static_cast<std::size_t>(end - p));
    char16_t* const first = out;
    while (p < end) {
        const std::uint8_t c = *p;
        if (c < 0x80) {
            *out++ = c;
            ++p;
            continue;
        }
        const std::size_t left = static_cast<std::size_t>(end - p);
        // Lead bytes 0xC0 and 0xC1 could only give overlong forms of ASCII, so two-byte sequences
        // start at 0xC2.
        if (c >= 0xC2 && c <= 0xDF) {
            if (left < 2 || (p[1] & 0xC0) != 0x80)
                return false;
            *out++ = static_cast<char16_t>(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (left < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80)
                return false;
            // After 0xE0, a second byte below 0xA0 is overlong; after 0xED, a second byte from
            // 0xA0 up encodes a surrogate.
            if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0))
                return false;
            *out++ = static_cast<char16_t>(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            if (left < 4 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80)
                return false;
            // After 0xF0, a second byte below 0x90 is overlong; after 0xF4, a second byte from
            // 0x90 up goes past U+10FFFF.
            if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] >= 0x90))
                return false;
            // The code point becomes a surrogate pair: F0 9F 98 80 gives 0x1F600, and 0xF600
            // splits into D83D and DE00.
            const std::uint32_t cp =
                ((c & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
            *out++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            p += 4;
        } else {
            // A continuation byte with no lead, or a lead byte from 0xF5 up, fails. On any failure
            // m_textLength is left as it was, so units written so far are not counted.
            return false;
        }
    }
    m_textLength += static_cast<std::size_t>(out - first);
    return true;
}

bool CJSONScanner::parseString(core::String& out, core::Error* error) {
    const std::uint8_t* const start = m_current;
    skipSpace();
    // Whitespace before the quote is skipped, and every failure puts the cursor back before that
    // whitespace.
    if (m_current == m_end || *m_current != '"')
        return fail(start, StringNotStarted, error);
    const std::uint8_t* p = m_current + 1;
    bool nonAscii = false;
    const std::uint8_t* stop = findQuoteOrBackslash(p, m_end, nonAscii);
    // When no quote or backslash follows the opening quote, the buffer cannot hold a terminated
    // string.
    if (stop == m_end)
        return fail(start, StringNotTerminated, error);
    // The text buffer is reused from string to string, and each string starts it again from zero.
    m_textLength = 0;
    if (*stop == '"') {
        // The common case: one run and no escape.
        if (!nonAscii) {
            out = asciiString(p, stop);
        } else {
            if (!appendUtf8(p, stop))
                return fail(start, StringUnicodeNotDecoded, error);
            out = core::String(std::u16string_view(m_text.get(), m_textLength));
        }
        m_current = stop + 1;
        return true;
    }
    // Each pass appends the run before stop. It then ends at the closing quote, or decodes one
    // escape and searches again from just after it.
    for (;;) {
        if (nonAscii) {
            if (!appendUtf8(p, stop))
                return fail(start, StringUnicodeNotDecoded, error);
        } else if (stop > p) {
            const auto n = static_cast<std::size_t>(stop - p);
            widenAscii(p, n, reserveText(n));
            m_textLength += n;
        }
        if (stop == m_end)
            return fail(start, StringNotTerminated, error);
        if (*stop == '"')
            break;
        // A backslash: the escape is the byte after it (none at the end of the buffer).
        p = stop + 1;
        if (p == m_end)
            return fail(start, StringUnknownEscape, error);
        char16_t unit;
        switch (*p++) {
        case '"':
            unit = '"';
            break;
        case '/':
            unit = '/';
            break;
        case '\\':
            unit = '\\';
            break;
        case 'b':
            unit = 0x08;
            break;
        case 'f':
            unit = 0x0C;
            break;
        case 'n':
            unit = 0x0A;
            break;
        case 'r':
            unit = 0x0D;
            break;
        case 't':
            unit = 0x09;
            break;
        case 'u': {
            unsigned value = 0;
            for (int i = 0; i < 4; ++i) {
                const int digit = p < m_end ? hexValue(*p) : -1;
                if (digit < 0)
                    return fail(start, StringUnicodeNotDecoded, error);
                value = (value << 4) | static_cast<unsigned>(digit);
                ++p;
            }
            unit = static_cast<char16_t>(value);
            break;
        }
        default:
            return fail(start, StringUnknownEscape, error);
        }
        *reserveText(1) = unit;
        ++m_textLength;
        // nonAscii is cleared so that it describes only the next run.
        nonAscii = false;
        stop = findQuoteOrBackslash(p, m_end, nonAscii);
    }
    out = core::String(std::u16string_view(m_text.get(), m_textLength));
    m_current = stop + 1;
    return true;
}

bool CJSONScanner::parseKey(core::String& out, core::Error* error) {
    // A plain ASCII key without escapes (nearly every key) is widened directly.
    const std::uint8_t* const start = m_current;
    skipSpace();
    // The fast path needs an opening quote, a closing quote before any backslash, and only ASCII
    // bytes in between.
    if (m_current < m_end && *m_current == '"') {
        const std::uint8_t* p = m_current + 1;
        bool nonAscii = false;
        const std::uint8_t* stop = findQuoteOrBackslash(p, m_end, nonAscii);
        if (stop < m_end && *stop == '"' && !nonAscii) {
            out = asciiString(p, stop);
            m_current = stop + 1;
            return true;
        }
    }
    // Anything else rewinds to the start and goes through the full string rule, which reports the
    // error.
    m_current = start;
    return parseString(out, error);
}
