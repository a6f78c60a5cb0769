#include "platform/contacts/VCardWriter.h"

#include "platform/contacts/ImageType.h"
#include "platform/foundation/GRefPtr.h"

#include <glib.h>

#include <array>
#include <cctype>
#include <string_view>

namespace contacts {

namespace {

constexpr std::size_t LineOctets = 75;

enum class Property { Tel, Email, Url, Adr };

// vCard text is UTF-8; anything else in the book (a file edited by other means) is shown with
// replacement characters rather than written as stray bytes.
std::string validUtf8(std::string_view text) {
    if (g_utf8_validate_len(text.data(), text.size(), nullptr))
        return std::string(text);
    core::GUniquePtr<gchar> valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
    return valid.get();
}

// A text value or one component of a structured value: backslash, comma, semicolon and line
// breaks are escaped; other control characters have no place in a vCard line and are dropped.
std::string escapeText(std::string_view raw) {
    const std::string text = validUtf8(raw);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case ',':
            out += "\\,";
            break;
        case ';':
            out += "\\;";
            break;
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "\\n";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            if ((static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) || c == '\t')
                out += c;
            break;
        }
    }
    return out;
}

// A URI value: written as it is, except that bytes a URI cannot hold (controls, space, bytes
// outside ASCII) are percent-escaped, so a stray line break cannot end the line early.
std::string uriValue(std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f) {
            out += '%';
            out += Hex[byte >> 4];
            out += Hex[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

// The TYPE parameter for a label, with the leading ";", or nothing.
std::string typeParameter(std::string_view label, Property property) {
    std::string name;
    for (const char c : label)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Labels in the phone's own style wrap the word: "_$!<Work>!$_".
    if (name.starts_with("_$!<") && name.ends_with(">!$_") && name.size() >= 8)
        name = name.substr(4, name.size() - 8);
    if (name == "home" || name == "work")
        return ";TYPE=" + name;
    if (property == Property::Tel) {
        static constexpr std::pair<std::string_view, std::string_view> Tel[] = {
            {"mobile", "cell"},         {"cell", "cell"},
            {"iphone", "cell"},         {"fax", "fax"},
            {"home fax", "home,fax"},   {"homefax", "home,fax"},
            {"work fax", "work,fax"},   {"workfax", "work,fax"},
            {"pager", "pager"},         {"voice", "voice"},
            {"text", "text"},           {"video", "video"},
            {"textphone", "textphone"},
        };
        for (const auto& [known, type] : Tel) {
            if (name == known)
                return ";TYPE=" + std::string(type);
        }
    }
    // Any other label becomes an extension name of letters, digits and hyphens.
    std::string token;
    for (const char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80)
            token += c;
        else if (!token.empty() && token.back() != '-')
            token += '-';
    }
    while (!token.empty() && token.back() == '-')
        token.pop_back();
    return token.empty() ? std::string() : ";TYPE=x-" + token;
}

bool sameKey(std::string_view a, std::string_view b) {
    return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// ADR: post office box; extended address; street; locality; region; postal code; country. Parts
// with other keys go into the extended address, so nothing the entry holds is left out.
std::string addressValue(const Dictionary& address) {
    const char* const known[] = {AddressKey::Street, AddressKey::City, AddressKey::State, AddressKey::ZIP,
                                 AddressKey::Country};
    std::array<std::string, 5> components;
    std::string extended;
    std::string countryCode;
    for (const auto& [key, value] : address) {
        bool placed = false;
        for (std::size_t i = 0; i < components.size() && !placed; ++i) {
            if (sameKey(key, known[i])) {
                components[i] = escapeText(value);
                placed = true;
            }
        }
        if (placed)
            continue;
        if (sameKey(key, AddressKey::CountryCode)) {
            countryCode = escapeText(value);
        } else if (!value.empty()) {
            extended += (extended.empty() ? "" : ",") + escapeText(value);
        }
    }
    if (components[4].empty())
        components[4] = countryCode;
    return ";" + extended + ";" + components[0] + ";" + components[1] + ";" + components[2] + ";" +
           components[3] + ";" + components[4];
}

// Folds a content line: no physical line is longer than 75 octets, a continuation line starts
// with one space, and a break never falls inside a UTF-8 sequence.
void appendFolded(std::string& out, std::string_view line) {
    std::size_t room = LineOctets;
    while (line.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xc0) == 0x80)
            --cut;
        out.append(line.substr(0, cut));
        out += "\r\n ";
        line.remove_prefix(cut);
        room = LineOctets - 1;
    }
    out.append(line);
    out += "\r\n";
}

std::string photoValue(const core::Data& image) {
    core::GUniquePtr<gchar> base64(g_base64_encode(image.bytes(), image.size()));
    return "data:" + imageMediaType(image) + ";base64," + base64.get();
}

} // namespace

std::string VCardWriter::write(const Record& record) {
    std::string out;
    auto line = [&out](std::string_view text) { appendFolded(out, text); };
    line("BEGIN:VCARD");
    line("VERSION:4.0");
    line("PRODID:-//Pelmo//Address Book//EN");
    if (record.kind == Kind::Organization)
        line("KIND:org");
    line("FN:" + escapeText(record.displayName()));
    if (record.firstName || record.lastName)
        line("N:" + escapeText(record.lastName.value_or("")) + ";" +
             escapeText(record.firstName.value_or("")) + ";;;");
    if (record.organization && !record.organization->empty())
        line("ORG:" + escapeText(*record.organization));
    for (const auto& phone : record.phoneNumbers)
        line("TEL" + typeParameter(phone.label, Property::Tel) + ":" + escapeText(phone.value));
    for (const auto& email : record.emailAddresses)
        line("EMAIL" + typeParameter(email.label, Property::Email) + ":" + escapeText(email.value));
    for (const auto& address : record.addresses)
        line("ADR" + typeParameter(address.label, Property::Adr) + ":" + addressValue(address.value));
    for (const auto& url : record.urls)
        line("URL" + typeParameter(url.label, Property::Url) + ":" + uriValue(url.value));
    if (record.note)
        line("NOTE:" + escapeText(*record.note));
    if (record.imageData && !record.imageData->empty())
        line("PHOTO:" + photoValue(*record.imageData));
    line("END:VCARD");
    return out;
}

std::string VCardWriter::write(const std::vector<Record>& records) {
    std::string out;
    for (const auto& record : records)
        out += write(record);
    return out;
}

} // namespace contacts
