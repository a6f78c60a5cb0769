/*
 * A cursor that moves over a byte buffer, from its start to its end. Scans match literal text,
 * runs of set members, or numbers. A scan that does not match returns false and leaves the cursor
 * where it was. A scan that matches can hand back the bytes it consumed, decoded from UTF-8. A
 * number is the whole run of double characters, but only the run's leading decimal is converted.
 */
#include "json/CDataScanner.h"

#include <fast_float/fast_float.h>

#include <cstring>
#include <string>

namespace {

bool isDigit(std::uint8_t byte) noexcept {
    return byte >= '0' && byte <= '9';
}

// Length of the leading part of [p, end) that reads as a decimal float, or 0 when there is none.
std::size_t decimalPrefixLength(const std::uint8_t* p, const std::uint8_t* end) noexcept {
    const std::uint8_t* q = p;
    if (q < end && *q == '-')
        ++q;
    std::size_t digits = 0;
    while (q < end && isDigit(*q)) {
        ++q;
        ++digits;
    }
    if (q < end && *q == '.') {
        ++q;
        while (q < end && isDigit(*q)) {
            ++q;
            ++digits;
        }
    }
    // Without a digit there is no number, so a lone "-" or "." is worth 0.
    if (digits == 0)
        return 0;
    // The exponent is taken only when a digit follows the 'e' or the optional '-'.
    if (q < end && (*q == 'e' || *q == 'E')) {
        const std::uint8_t* e = q + 1;
        if (e < end && *e == '-')
            ++e;
        if (e < end && isDigit(*e)) {
            while (e < end && isDigit(*e))
                ++e;
            q = e;
        }
    }
    return static_cast<std::size_t>(q - p);
}

} // namespace

CDataScanner::CDataScanner() : m_doubleCharacters(defaultDoubleCharacters()) {}

CDataScanner::~CDataScanner() = default;

std::shared_ptr<CDataScanner> CDataScanner::scannerWithData(const core::Data& data) {
    auto scanner = std::make_shared<CDataScanner>();
    scanner->setData(data);
    return scanner;
}

void CDataScanner::setData(const core::Data& data) {
    // Setting the same buffer at the same start again keeps the cursor. Any other data puts the
    // cursor back at the start.
    if (m_data.sameBufferAs(data) && m_start == data.bytes())
        return;
    m_data = data;
    m_start = data.bytes();
    m_length = data.size();
    m_end = m_start + m_length;
    m_current = m_start;
}

std::optional<core::String> CDataScanner::textFromBytes(const std::uint8_t* begin, const std::uint8_t* end) {
    return core::String::fromUtf8(
        std::string_view(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin)));
}

// Reads bytes up to its zero terminator and compares them byte for byte. The cursor moves only on
// a full match.
bool CDataScanner::scanUTF8String(const char* bytes, std::optional<core::String>* intoString) {
    const std::size_t n = std::strlen(bytes);
    if (static_cast<std::size_t>(m_end - m_current) < n || std::memcmp(m_current, bytes, n) != 0)
        return false;
    m_current += n;
    if (intoString) {
        auto* b = reinterpret_cast<const std::uint8_t*>(bytes);
        *intoString = textFromBytes(b, b + n);
    }
    return true;
}

// The text is matched in its UTF-8 form.
bool CDataScanner::scanString(const core::String& text, std::optional<core::String>* intoString) {
    const std::string bytes = text.utf8();
    const std::size_t n = bytes.size();
    if (static_cast<std::size_t>(m_end - m_current) < n || std::memcmp(m_current, bytes.data(), n) != 0)
        return false;
    m_current += n;
    if (intoString)
        *intoString = text;
    return true;
}

bool CDataScanner::consumeTextRun(const std::uint8_t* end, std::optional<core::String>* intoString) {
    // An empty run counts as a miss.
    if (end == m_current)
        return false;
    if (intoString)
        *intoString = textFromBytes(m_current, end);
    m_current = end;
    return true;
}

// Differs from scanUpToCharactersFromSet only in the flag passed to endOfRun.
bool CDataScanner::scanCharactersFromSet(const CCharacterSet& set, std::optional<core::String>* intoString) {
    return consumeTextRun(endOfRun(set, true), intoString);
}

bool CDataScanner::scanUpToCharactersFromSet(const CCharacterSet& set,
                                             std::optional<core::String>* intoString) {
    return consumeTextRun(endOfRun(set, false), intoString);
}

bool CDataScanner::scanUpToString(const core::String& text, std::optional<core::String>* intoString) {
    const std::string needle = text.utf8();
    // The search stops at a zero byte, as a search over a C string would.
    const void* zero = std::memchr(m_current, 0, static_cast<std::size_t>(m_end - m_current));
    const std::uint8_t* limit = zero ? static_cast<const std::uint8_t*>(zero) : m_end;
    std::string_view haystack(reinterpret_cast<const char*>(m_current),
                              static_cast<std::size_t>(limit - m_current));
    const std::size_t found = haystack.find(needle);
    // With no match before a zero byte or the end, the cursor stays. An empty needle is found at
    // once and moves nothing.
    if (found == std::string_view::npos)
        return false;
    if (intoString)
        *intoString = textFromBytes(m_current, m_current + found);
    m_current += found;
    return true;
}

double CDataScanner::numberValue(const std::uint8_t* begin, const std::uint8_t* end) noexcept {
    // Bytes after the decimal prefix are ignored: "1-2" gives 1.0 and "--" gives 0.0.
    const std::size_t n = decimalPrefixLength(begin, end);
    return n == 0 ? 0.0 : decimalPrefixValue(begin, begin + n);
}

// fast_float reads the longest leading decimal, correctly rounded, giving an infinity or zero
// beyond the range of a double. Of its wider syntax (a plus sign in the exponent, inf, nan) a run
// of the default number characters can hold nothing, so on such a run it answers exactly as
// numberValue does.
double CDataScanner::decimalPrefixValue(const std::uint8_t* begin, const std::uint8_t* end) noexcept {
    double value = 0.0;
    auto result =
        fast_float::from_chars(reinterpret_cast<const char*>(begin), reinterpret_cast<const char*>(end),
                               value, fast_float::chars_format::general);
    // Any error from fast_float gives 0.0, as an empty prefix does.
    return result.ec == std::errc() ? value : 0.0;
}

const CCharacterSet& CDataScanner::defaultDoubleCharacters() noexcept {
    // A function-local constant, so scanners made during static initialisation find it ready.
    static const CCharacterSet set = CCharacterSet::fromCharacters(std::string_view("0123456789eE-."));
    return set;
}

void CDataScanner::setDoubleCharacters(const CCharacterSet& set) noexcept {
    m_doubleCharacters = set;
    // Whether the set equals the default is computed once here and kept.
    m_doubleCharactersAreDefault = set == defaultDoubleCharacters();
}

// The cursor passes the whole run even where the number is shorter. For "12e-", all four bytes are
// consumed and the value is 12. The cursor moves when number is null too.
bool CDataScanner::scanNumber(double* number) {
    const std::uint8_t* p = endOfRun(m_doubleCharacters, true);
    if (p == m_current)
        return false;
    if (number)
        *number = numberValue(m_current, p);
    m_current = p;
    return true;
}

std::optional<core::String> CDataScanner::remainingString() const {
    // Does not move the cursor.
    return textFromBytes(m_current, m_end);
}
