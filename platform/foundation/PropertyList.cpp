/*
 * Reads property lists from bytes into core::Value and writes Values back as XML. read first
 * brings the bytes to UTF-8 with decodeText, then hands text starting with '<' to readXml and
 * anything else to StringsReader. readXml drives GMarkup with XmlReader's start, end and textIn
 * callbacks: each container opens a Frame, the one open leaf element collects its text, and each
 * finished value is passed to the frame below it, so closing <plist> leaves the root in result.
 * writeXml walks the Value recursively through writeValue, one tab of indent per level.
 */
#include "platform/foundation/PropertyList.h"

#include <glib.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace core {

namespace {

// ---------------------------------------------------------------- XML reading

enum class Leaf { None, Key, String, Integer, Real, Date, Data, True, False };

// One open container. entries is used only by Dict frames, items only by Array frames, and
// rootValue only by the Plist frame, which takes at most one value; pendingKey holds a closed
// <key> until its value arrives.
struct Frame {
    enum class Kind { Plist, Dict, Array } kind;
    std::vector<Dictionary::Entry> entries;
    Value::Array items;
    std::optional<String> pendingKey;
    std::optional<Value> rootValue;
};

struct XmlReader {
    std::vector<Frame> stack;
    // The text element open right now, None between elements; only one can be open, since start
    // refuses elements inside it.
    Leaf leaf = Leaf::None;
    // Character data of that element, which GMarkup may deliver in several pieces.
    std::string text;
    // Set by the first <plist>, so a second one anywhere fails.
    bool seenRoot = false;
    // Filled only when the <plist> element closes holding a value.
    std::optional<Value> result;

    // Setting the error makes GMarkup stop parsing and report failure, which readXml turns into no
    // value.
    static void fail(GError** error, const char* message) {
        g_set_error_literal(error, G_MARKUP_ERROR, G_MARKUP_ERROR_INVALID_CONTENT, message);
    }

    // Checked in start before any value element opens, which is what lets addValue assume a place
    // exists.
    bool canTakeValue() const {
        if (stack.empty())
            return false;
        const Frame& top = stack.back();
        switch (top.kind) {
        case Frame::Kind::Plist:
            return !top.rootValue.has_value();
        case Frame::Kind::Dict:
            return top.pendingKey.has_value();
        case Frame::Kind::Array:
            return true;
        }
        return false;
    }

    // For a Dict the pending key is paired with the value and cleared, ready for the next <key>.
    void addValue(Value value) {
        Frame& top = stack.back();
        switch (top.kind) {
        case Frame::Kind::Plist:
            top.rootValue = std::move(value);
            break;
        case Frame::Kind::Dict:
            top.entries.emplace_back(std::move(*top.pendingKey), std::move(value));
            top.pendingKey.reset();
            break;
        case Frame::Kind::Array:
            top.items.push_back(std::move(value));
            break;
        }
    }

    // Only XML white space counts; text that is all white space gives an empty string.
    static std::string trimmed(const std::string& s) {
        std::size_t b = s.find_first_not_of(" \t\r\n");
        if (b == std::string::npos)
            return {};
        std::size_t e = s.find_last_not_of(" \t\r\n");
        return s.substr(b, e - b + 1);
    }

    static std::optional<Value> integerValue(const std::string& raw) {
        std::string t = trimmed(raw);
        if (t.empty())
            return std::nullopt;
        std::string digits = t;
        bool negative = false;
        // One leading sign is taken: "-0x1F" leaves digits "0x1F", which the next step reads as
        // hex 31, giving -31.
        if (digits[0] == '-' || digits[0] == '+') {
            negative = digits[0] == '-';
            digits.erase(0, 1);
        }
        guint base = 10;
        // More than two characters are needed, so a bare "0x" stays decimal and fails below.
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
            base = 16;
            digits.erase(0, 2);
        }
        guint64 magnitude = 0;
        // A second sign, as in "--5", is refused; the GLib parse fails on any character left over
        // and on magnitudes beyond 64 bits.
        if (digits.empty() || digits[0] == '-' || digits[0] == '+' ||
            !g_ascii_string_to_unsigned(digits.c_str(), base, 0, G_MAXUINT64, &magnitude, nullptr))
            return std::nullopt;
        // Magnitudes above 2^53 are rounded to the nearest double.
        double number = static_cast<double>(magnitude);
        return Value(negative ? -number : number);
    }

    static std::optional<Value> realValue(const std::string& raw) {
        std::string t = trimmed(raw);
        if (t.empty())
            return std::nullopt;
        char* end = nullptr;
        // g_ascii_strtod reads '.' as the decimal point in every locale; the check after it
        // demands that the whole trimmed text was consumed, so "1.5x" fails.
        double number = g_ascii_strtod(t.c_str(), &end);
        if (end != t.c_str() + t.size())
            return std::nullopt;
        return Value(number);
    }

    static std::optional<Value> dateValue(const std::string& raw) {
        std::string t = trimmed(raw);
        GTimeZone* utc = g_time_zone_new_utc();
        // Texts without a zone offset are read as UTC; empty or unparseable text gives null and so
        // no value.
        GDateTime* dt = g_date_time_new_from_iso8601(t.c_str(), utc);
        g_time_zone_unref(utc);
        if (!dt)
            return std::nullopt;
        // Seconds since 1970 with the microseconds as a fraction: "1970-01-01T00:01:00.5Z" gives
        // 60.5.
        double seconds = static_cast<double>(g_date_time_to_unix(dt)) + g_date_time_get_microsecond(dt) / 1e6;
        g_date_time_unref(dt);
        return Value(seconds);
    }

    // Only white space is dropped and only the base64 alphabet and '=' are allowed; the compacted
    // text itself, not decoded bytes, becomes the value.
    static std::optional<Value> dataValue(const std::string& raw) {
        std::string compact;
        for (char c : raw) {
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
                continue;
            bool ok = g_ascii_isalnum(c) || c == '+' || c == '/' || c == '=';
            if (!ok)
                return std::nullopt;
            compact += c;
        }
        return Value::fromUtf8(compact);
    }

    std::optional<Value> leafValue() const {
        switch (leaf) {
        case Leaf::String:
            // String text is kept exactly, white space included; only the other kinds are trimmed.
            return Value::fromUtf8(text);
        case Leaf::Integer:
            return integerValue(text);
        case Leaf::Real:
            return realValue(text);
        case Leaf::Date:
            return dateValue(text);
        case Leaf::Data:
            return dataValue(text);
        case Leaf::True:
        case Leaf::False:
            // <true/> and <false/> must be empty apart from white space.
            if (!trimmed(text).empty())
                return std::nullopt;
            return Value::boolean(leaf == Leaf::True);
        // Key is handled in end before this is called, so it lands here with None and gives no
        // value.
        default:
            return std::nullopt;
        }
    }

    static void start(GMarkupParseContext*, const gchar* name, const gchar**, const gchar**, gpointer self,
                      GError** error) {
        auto* r = static_cast<XmlReader*>(self);
        std::string_view n(name);
        // Any element inside string, key, integer and the like is refused, so the text buffer only
        // ever belongs to one element.
        if (r->leaf != Leaf::None)
            return fail(error, "element inside a text element");
        if (n == "plist") {
            // <plist> must be the outermost element and appear once.
            if (r->seenRoot || !r->stack.empty())
                return fail(error, "misplaced plist element");
            r->seenRoot = true;
            r->stack.push_back(Frame{Frame::Kind::Plist, {}, {}, {}, {}});
            return;
        }
        // Every other element needs the Plist frame below it; after </plist> the stack is empty
        // again, so anything following it fails here.
        if (r->stack.empty())
            return fail(error, "the root element is not plist");
        if (n == "key") {
            Frame& top = r->stack.back();
            // A key only opens directly in a dict with no key waiting, so two keys in a row fail.
            if (top.kind != Frame::Kind::Dict || top.pendingKey)
                return fail(error, "misplaced key");
            r->leaf = Leaf::Key;
            r->text.clear();
            return;
        }
        // Checked before both containers and leaves, so a value with no place fails when it opens
        // rather than when it closes.
        if (!r->canTakeValue())
            return fail(error, "value without a place");
        if (n == "dict" || n == "array") {
            // The stack size counts the Plist frame, so pushing is allowed up to 257 frames: at
            // most 256 nested dict and array levels.
            if (static_cast<int>(r->stack.size()) > kMaxDepthForReader)
                return fail(error, "nested too deeply");
            r->stack.push_back(Frame{n == "dict" ? Frame::Kind::Dict : Frame::Kind::Array, {}, {}, {}, {}});
            return;
        }
        // Attributes are never looked at; any name not matched above or in this table is an error.
        static const std::pair<std::string_view, Leaf> leaves[] = {
            {"string", Leaf::String}, {"integer", Leaf::Integer}, {"real", Leaf::Real}, {"date", Leaf::Date},
            {"data", Leaf::Data},     {"true", Leaf::True},       {"false", Leaf::False}};
        for (auto& [leafName, kind] : leaves) {
            if (n == leafName) {
                r->leaf = kind;
                r->text.clear();
                return;
            }
        }
        fail(error, "unknown element");
    }

    static void end(GMarkupParseContext*, const gchar*, gpointer self, GError** error) {
        auto* r = static_cast<XmlReader*>(self);
        // The key waits in the dict frame for the next value; its text is not checked as UTF-8
        // here.
        if (r->leaf == Leaf::Key) {
            r->stack.back().pendingKey = String::fromUtf8Lossy(r->text);
            r->leaf = Leaf::None;
            return;
        }
        if (r->leaf != Leaf::None) {
            // The collected text is converted by kind; a text that does not convert, such as
            // <integer>abc</integer>, stops the whole parse.
            auto value = r->leafValue();
            r->leaf = Leaf::None;
            if (!value)
                return fail(error, "malformed value");
            r->addValue(std::move(*value));
            return;
        }
        // GMarkup has already checked that the element closing is the one open.
        Frame frame = std::move(r->stack.back());
        // Containers always sit above the Plist frame, so after this pop stack.back() exists for
        // addValue.
        r->stack.pop_back();
        switch (frame.kind) {
        case Frame::Kind::Plist:
            // An empty <plist/> gives no value.
            if (!frame.rootValue)
                return fail(error, "empty plist");
            r->result = std::move(frame.rootValue);
            break;
        case Frame::Kind::Dict:
            // A dict that ends with a key and no value fails.
            if (frame.pendingKey)
                return fail(error, "key without a value");
            r->addValue(Value(Dictionary::fromPairs(std::move(frame.entries))));
            break;
        case Frame::Kind::Array:
            r->addValue(Value(std::move(frame.items)));
            break;
        }
    }

    static void textIn(GMarkupParseContext*, const gchar* text, gsize length, gpointer self, GError** error) {
        auto* r = static_cast<XmlReader*>(self);
        // Inside an open element the text is appended; GMarkup has already turned entities such as
        // &amp; into their characters.
        if (r->leaf != Leaf::None) {
            r->text.append(text, length);
            return;
        }
        // Between elements only white space, such as indentation, is allowed.
        for (gsize i = 0; i < length; ++i)
            if (!g_ascii_isspace(text[i]))
                return fail(error, "text outside a value");
    }

    // Frames on the stack include the <plist> one.
    static constexpr int kMaxDepthForReader = PropertyList::kMaxDepth;
};

// ---------------------------------------------------------------- strings tables

class StringsReader {
public:
    // The text must outlive the reader, which keeps only a view and a position.
    explicit StringsReader(std::string_view text) : m_text(text) {}

    // Text holding only white space and comments gives an empty dictionary; an unclosed comment, a
    // missing ';' or an unclosed brace gives nothing.
    std::optional<Dictionary> read() {
        std::vector<Dictionary::Entry> entries;
        if (!skipSpace())
            return std::nullopt;
        // The braces are optional, but once opened they must be closed, with nothing but space and
        // comments after them.
        bool braced = peek() == '{';
        if (braced) {
            ++m_pos;
        }
        while (true) {
            if (!skipSpace())
                return std::nullopt;
            if (atEnd())
                break;
            if (braced && peek() == '}')
                break;
            auto key = token();
            if (!key || !skipSpace())
                return std::nullopt;
            std::u16string value;
            // A key followed directly by ';' is its own value, so "abc;" reads as abc = abc.
            if (peek() == ';') {
                value = *key;
            } else if (peek() == '=') {
                ++m_pos;
                if (!skipSpace())
                    return std::nullopt;
                auto v = token();
                if (!v || !skipSpace())
                    return std::nullopt;
                value = std::move(*v);
            } else {
                return std::nullopt;
            }
            // Each entry ends with ';', including the last one before '}' or the end.
            if (peek() != ';')
                return std::nullopt;
            ++m_pos;
            entries.emplace_back(String(*key), Value(String(value)));
        }
        if (braced) {
            if (atEnd() || peek() != '}')
                return std::nullopt;
            ++m_pos;
            if (!skipSpace() || !atEnd())
                return std::nullopt;
        }
        return Dictionary::fromPairs(std::move(entries));
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    // '\0' at the end matches none of the characters callers test for, so they need no separate
    // end check.
    char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }

    // Skips white space and comments; false for a comment that never ends.
    bool skipSpace() {
        while (!atEnd()) {
            char c = m_text[m_pos];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
                ++m_pos;
            } else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '*') {
                std::size_t close = m_text.find("*/", m_pos + 2);
                if (close == std::string_view::npos)
                    return false;
                m_pos = close + 2;
            } else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '/') {
                // A line comment may run to the end of the text without a newline.
                std::size_t eol = m_text.find('\n', m_pos);
                m_pos = eol == std::string_view::npos ? m_text.size() : eol + 1;
            } else {
                break;
            }
        }
        return true;
    }

    // ASCII only, so an unquoted word is always plain ASCII; anything else must be quoted.
    static bool isWordChar(char c) {
        return g_ascii_isalnum(c) || c == '_' || c == '$' || c == '+' || c == '/' || c == ':' || c == '.' ||
               c == '-';
    }

    std::optional<std::u16string> token() {
        if (peek() == '"')
            return quoted();
        std::size_t start = m_pos;
        while (!atEnd() && isWordChar(m_text[m_pos])) {
            // "//" and "/*" start comments, not words.
            if (m_text[m_pos] == '/' && m_pos + 1 < m_text.size() &&
                (m_text[m_pos + 1] == '/' || m_text[m_pos + 1] == '*'))
                break;
            ++m_pos;
        }
        // Neither a quote nor a word character, such as '=' where a key was expected: no token.
        if (m_pos == start)
            return std::nullopt;
        return utf8ToUtf16(m_text.substr(start, m_pos - start));
    }

    static int hexDigit(char c) {
        return g_ascii_isxdigit(c) ? g_ascii_xdigit_value(c) : -1;
    }

    // Raw bytes gather in run and are converted to UTF-16 only at each escape and at the closing
    // quote, so multi-byte UTF-8 sequences are converted whole and escaped units land in their
    // place. Invalid UTF-8 or a missing closing quote gives nothing.
    std::optional<std::u16string> quoted() {
        ++m_pos;  // opening quote
        std::u16string out;
        std::string run;  // raw UTF-8 since the last escape
        auto flush = [&]() -> bool {
            auto units = utf8ToUtf16(run);
            if (!units)
                return false;
            out += *units;
            run.clear();
            return true;
        };
        while (true) {
            if (atEnd())
                return std::nullopt;
            char c = m_text[m_pos++];
            if (c == '"')
                break;
            if (c != '\\') {
                run += c;
                continue;
            }
            if (atEnd())
                return std::nullopt;
            char e = m_text[m_pos++];
            char16_t unit = 0;
            switch (e) {
            case 'n': unit = u'\n'; break;
            case 't': unit = u'\t'; break;
            case 'r': unit = u'\r'; break;
            case 'a': unit = 0x07; break;
            case 'b': unit = 0x08; break;
            case 'f': unit = 0x0C; break;
            case 'v': unit = 0x0B; break;
            case 'U':
            case 'u': {
                if (m_pos + 4 > m_text.size())
                    return std::nullopt;
                unsigned value = 0;
                for (int i = 0; i < 4; ++i) {
                    int d = hexDigit(m_text[m_pos + i]);
                    if (d < 0)
                        return std::nullopt;
                    value = value * 16 + static_cast<unsigned>(d);
                }
                m_pos += 4;
                unit = static_cast<char16_t>(value);
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    // Up to three octal digits give one code unit.
                    unsigned value = static_cast<unsigned>(e - '0');
                    // "\101" gives 1*64 + 0*8 + 1 = 65; the largest, "\777", is 511, which still
                    // fits one unit.
                    for (int i = 0; i < 2 && !atEnd() && m_text[m_pos] >= '0' && m_text[m_pos] <= '7'; ++i)
                        value = value * 8 + static_cast<unsigned>(m_text[m_pos++] - '0');
                    unit = static_cast<char16_t>(value);
                    break;
                }
                // \" \\ \' and any other character stand for themselves.
                run += e;
                continue;
            }
            // Flushing first keeps the bytes written before the escape ahead of its unit.
            if (!flush())
                return std::nullopt;
            out += unit;
        }
        if (!flush())
            return std::nullopt;
        return out;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

// ---------------------------------------------------------------- text decoding

// The text as UTF-8: a UTF-8 byte-order mark is dropped, UTF-16 with a byte-order mark is
// converted; other bytes must already be valid UTF-8.
std::optional<std::string> decodeText(const Data& data) {
    std::string_view bytes = data.view();
    if (bytes.size() >= 2) {
        auto b0 = static_cast<unsigned char>(bytes[0]);
        auto b1 = static_cast<unsigned char>(bytes[1]);
        bool little = b0 == 0xFF && b1 == 0xFE;
        bool big = b0 == 0xFE && b1 == 0xFF;
        if (little || big) {
            // UTF-16 needs an even byte count, the two-byte mark included.
            if (bytes.size() % 2 != 0)
                return std::nullopt;
            std::u16string units;
            units.reserve(bytes.size() / 2 - 1);
            for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
                auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
                auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
                // Little-endian FF FE 41 00 gives the unit 0x0041, 'A'; big-endian FE FF 00 41
                // gives the same.
                units.push_back(static_cast<char16_t>(hi << 8 | lo));
            }
            return utf16ToUtf8(units);
        }
    }
    // The UTF-8 mark is dropped before validation so it never reaches the parsers.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    if (!isValidUtf8(bytes))
        return std::nullopt;
    return std::string(bytes);
}

// ---------------------------------------------------------------- XML writing

void writeEscaped(std::string& out, const std::string& text) {
    // Only & < > are escaped, as element text needs no escaped quotes; bytes 0x80 and up pass
    // unchanged, so UTF-8 sequences stay whole.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default:
            // XML 1.0 cannot carry most control characters, even as references.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                out += "\xEF\xBF\xBD";
            else
                out += c;
        }
    }
}

bool writeValue(std::string& out, const Value& value, int depth) {
    // Depth counts from 0 at the root, so containers down to depth 256 are written and anything
    // deeper fails the whole write.
    if (depth > PropertyList::kMaxDepth)
        return false;
    std::string indent(static_cast<std::size_t>(depth), '\t');
    switch (value.kind()) {
    case Value::Kind::Null:
        // A null writes nothing, which drops it from arrays; dictionaries skip null entries before
        // writing their key.
        return true;
    case Value::Kind::Boolean:
        out += indent + (value.boolean() ? "<true/>\n" : "<false/>\n");
        return true;
    case Value::Kind::Number: {
        double n = value.number();
        char buffer[G_ASCII_DTOSTR_BUF_SIZE];
        // Whole numbers that fit a long long (about 9.22e18) become <integer>: 3.0 gives
        // <integer>3</integer>, while 2.5 and 1e20 go to <real>.
        if (std::isfinite(n) && n == std::floor(n) && std::fabs(n) < 9.2e18) {
            std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(n));
            out += indent + "<integer>" + buffer + "</integer>\n";
        } else if (std::isnan(n)) {
            out += indent + "<real>nan</real>\n";
        } else if (std::isinf(n)) {
            out += indent + (n > 0 ? "<real>+infinity</real>\n" : "<real>-infinity</real>\n");
        } else {
            // g_ascii_dtostr writes '.' as the decimal point in every locale, with enough digits
            // to read back the same double.
            out += indent + "<real>" + g_ascii_dtostr(buffer, sizeof buffer, n) + "</real>\n";
        }
        return true;
    }
    case Value::Kind::String:
        out += indent + "<string>";
        writeEscaped(out, value.utf8());
        out += "</string>\n";
        return true;
    case Value::Kind::Array:
        out += indent + "<array>\n";
        // A failure deep down returns at once and leaves out half written; writeXml then discards
        // it.
        for (const Value& item : value.array())
            if (!writeValue(out, item, depth + 1))
                return false;
        out += indent + "</array>\n";
        return true;
    case Value::Kind::Dictionary:
        out += indent + "<dict>\n";
        for (const auto& [key, item] : value.dictionary()) {
            if (item.isNull())
                continue;
            out += indent + "\t<key>";
            writeEscaped(out, key.utf8());
            out += "</key>\n";
            if (!writeValue(out, item, depth + 1))
                return false;
        }
        out += indent + "</dict>\n";
        return true;
    }
    return false;
}

} // namespace

// Only space, tab, CR and LF are skipped; text that is empty or all white space goes to the
// strings reader and gives an empty dictionary.
std::optional<Value> PropertyList::read(const Data& data) {
    auto text = decodeText(data);
    if (!text)
        return std::nullopt;
    std::size_t first = text->find_first_not_of(" \t\r\n");
    if (first != std::string::npos && (*text)[first] == '<')
        return readXml(*text);
    auto table = readStringsTable(*text);
    if (!table)
        return std::nullopt;
    return Value(std::move(*table));
}

std::optional<Value> PropertyList::readXml(std::string_view utf8) {
    // Only the element and text callbacks are set, so comments and processing instructions pass
    // unseen.
    static const GMarkupParser parser = {XmlReader::start, XmlReader::end, XmlReader::textIn, nullptr, nullptr};
    XmlReader reader;
    GMarkupParseContext* context = g_markup_parse_context_new(&parser, G_MARKUP_PREFIX_ERROR_POSITION, &reader, nullptr);
    // end_parse is needed as well: it reports elements still open when the text runs out. The
    // error messages are not kept.
    bool ok = g_markup_parse_context_parse(context, utf8.data(), static_cast<gssize>(utf8.size()), nullptr) &&
              g_markup_parse_context_end_parse(context, nullptr);
    g_markup_parse_context_free(context);
    if (!ok || !reader.result)
        return std::nullopt;
    return reader.result;
}

std::optional<Dictionary> PropertyList::readStringsTable(std::string_view utf8) {
    return StringsReader(utf8).read();
}

std::optional<std::string> PropertyList::writeXml(const Value& value) {
    if (value.isNull())
        return std::nullopt;
    // The root is written at depth 0, so it is not indented under <plist>.
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    if (!writeValue(out, value, 0))
        return std::nullopt;
    out += "</plist>\n";
    return out;
}

} // namespace core
