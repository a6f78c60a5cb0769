#include "json/CDataScanner.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

const CCharacterSet kDefaultDoubleCharacters = CCharacterSet::fromCharacters(std::string_view("0123456789eE-."));

bool isDigit(std::uint8_t byte) noexcept { return byte >= '0' && byte <= '9'; }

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
    if (digits == 0)
        return 0;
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

// Only reached for a value beyond the range of a double: it rounds to an infinity when its
// decimal exponent is positive and to zero when negative (the range is far from exponent 0, so
// the estimate below cannot be wrong in the sign that matters).
double outOfRangeValue(const std::uint8_t* p, const std::uint8_t* end) noexcept {
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    // Decimal exponent of the first significant digit.
    long long exponent = 0;
    long long significantIntegerDigits = 0;
    for (; p < end && isDigit(*p); ++p) {
        if (significantIntegerDigits > 0 || *p != '0')
            ++significantIntegerDigits;
    }
    bool significant = significantIntegerDigits > 0;
    exponent = significantIntegerDigits - 1;
    if (p < end && *p == '.') {
        ++p;
        long long leadingZeros = 0;
        for (; p < end && isDigit(*p); ++p) {
            if (!significant && *p == '0')
                ++leadingZeros;
            else if (!significant) {
                significant = true;
                exponent = -(leadingZeros + 1);
            }
        }
    }
    if (!significant)
        return negative ? -0.0 : 0.0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negativeExponent = p < end && *p == '-';
        if (negativeExponent)
            ++p;
        long long e = 0;
        for (; p < end && isDigit(*p); ++p)
            e = e < 1000000000 ? e * 10 + (*p - '0') : e;
        exponent += negativeExponent ? -e : e;
    }
    const double magnitude = exponent >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
}

} // namespace

CDataScanner::CDataScanner() : m_doubleCharacters(kDefaultDoubleCharacters) {}

CDataScanner::~CDataScanner() = default;

std::shared_ptr<CDataScanner> CDataScanner::scannerWithData(const core::Data& data) {
    auto scanner = std::make_shared<CDataScanner>();
    scanner->setData(data);
    return scanner;
}

void CDataScanner::setData(const core::Data& data) {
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

bool CDataScanner::scanCharactersFromSet(const CCharacterSet& set, std::optional<core::String>* intoString) {
    const std::uint8_t* p = m_current;
    while (p < m_end && set.containsByte(*p))
        ++p;
    if (p == m_current)
        return false;
    if (intoString)
        *intoString = textFromBytes(m_current, p);
    m_current = p;
    return true;
}

bool CDataScanner::scanUpToCharactersFromSet(const CCharacterSet& set,
                                             std::optional<core::String>* intoString) {
    const std::uint8_t* p = m_current;
    while (p < m_end && !set.containsByte(*p))
        ++p;
    if (p == m_current)
        return false;
    if (intoString)
        *intoString = textFromBytes(m_current, p);
    m_current = p;
    return true;
}

bool CDataScanner::scanUpToString(const core::String& text, std::optional<core::String>* intoString) {
    const std::string needle = text.utf8();
    // The search stops at a zero byte, as a search over a C string would.
    const void* zero = std::memchr(m_current, 0, static_cast<std::size_t>(m_end - m_current));
    const std::uint8_t* limit = zero ? static_cast<const std::uint8_t*>(zero) : m_end;
    std::string_view haystack(reinterpret_cast<const char*>(m_current), static_cast<std::size_t>(limit - m_current));
    const std::size_t found = haystack.find(needle);
    if (found == std::string_view::npos)
        return false;
    if (intoString)
        *intoString = textFromBytes(m_current, m_current + found);
    m_current += found;
    return true;
}

double CDataScanner::numberValue(const std::uint8_t* begin, const std::uint8_t* end) noexcept {
    const std::size_t n = decimalPrefixLength(begin, end);
    return n == 0 ? 0.0 : decimalValue(begin, begin + n);
}

double CDataScanner::decimalValue(const std::uint8_t* begin, const std::uint8_t* end) noexcept {
    const char* text = reinterpret_cast<const char*>(begin);
    double value = 0.0;
    auto result = std::from_chars(text, reinterpret_cast<const char*>(end), value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
        return outOfRangeValue(begin, end);
    return value;
}

const CCharacterSet& CDataScanner::defaultDoubleCharacters() noexcept { return kDefaultDoubleCharacters; }

void CDataScanner::setDoubleCharacters(const CCharacterSet& set) noexcept {
    m_doubleCharacters = set;
    m_doubleCharactersAreDefault = set == kDefaultDoubleCharacters;
}

bool CDataScanner::scanNumber(double* number) {
    const std::uint8_t* p = m_current;
    while (p < m_end && m_doubleCharacters.containsByte(*p))
        ++p;
    if (p == m_current)
        return false;
    if (number)
        *number = numberValue(m_current, p);
    m_current = p;
    return true;
}

std::optional<core::String> CDataScanner::remainingString() const { return textFromBytes(m_current, m_end); }
