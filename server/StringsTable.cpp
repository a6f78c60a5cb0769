#include "server/StringsTable.h"

#include <glib.h>

namespace adserver {

namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    StringsTable::Result run() {
        StringsTable::Result result;
        if (!g_utf8_validate(m_text.data(), static_cast<gssize>(m_text.size()), nullptr)) {
            result.error = "not UTF-8 text";
            return result;
        }
        // A byte-order mark is harmless; editors like to add one.
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF")
            m_pos = 3;
        while (true) {
            if (!skipSpaceAndComments(result))
                return result;
            if (m_pos >= m_text.size())
                return result;
            std::string key, value;
            if (!quoted(key, result) || !skipSpaceAndComments(result) || !expect('=', result) ||
                !skipSpaceAndComments(result) || !quoted(value, result) || !skipSpaceAndComments(result) ||
                !expect(';', result))
                return result;
            result.entries[key] = value;
        }
    }

private:
    bool fail(StringsTable::Result& result, const std::string& what) {
        result.entries.clear();
        result.error = what + " at line " + std::to_string(line());
        return false;
    }

    int line() const {
        int n = 1;
        for (size_t i = 0; i < m_pos && i < m_text.size(); ++i)
            n += m_text[i] == '\n';
        return n;
    }

    bool skipSpaceAndComments(StringsTable::Result& result) {
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++m_pos;
            } else if (m_text.compare(m_pos, 2, "//") == 0) {
                size_t end = m_text.find('\n', m_pos);
                m_pos = end == std::string_view::npos ? m_text.size() : end + 1;
            } else if (m_text.compare(m_pos, 2, "/*") == 0) {
                size_t end = m_text.find("*/", m_pos + 2);
                if (end == std::string_view::npos)
                    return fail(result, "unterminated comment");
                m_pos = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    bool expect(char c, StringsTable::Result& result) {
        if (m_pos >= m_text.size() || m_text[m_pos] != c)
            return fail(result, std::string("expected '") + c + "'");
        ++m_pos;
        return true;
    }

    bool quoted(std::string& out, StringsTable::Result& result) {
        if (!expect('"', result))
            return false;
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos++];
            if (c == '"')
                return true;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (m_pos >= m_text.size())
                break;
            char e = m_text[m_pos++];
            switch (e) {
            case '"':
            case '\\':
                out.push_back(e);
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'r':
                out.push_back('\r');
                break;
            default:
                --m_pos;
                return fail(result, std::string("unknown escape \\") + e);
            }
        }
        return fail(result, "unterminated string");
    }

    std::string_view m_text;
    size_t m_pos = 0;
};

} // namespace

StringsTable::Result StringsTable::parse(std::string_view text) {
    return Reader(text).run();
}

} // namespace adserver
