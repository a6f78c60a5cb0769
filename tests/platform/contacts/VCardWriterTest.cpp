/*
 * Tests the vCard writer by comparing whole cards, or single unfolded content lines, against the
 * exact text `VCardWriter::write` produces for records built in each test. The `organization`
 * helper gives a minimal record, and each case changes one field of it. `contentLines` undoes line
 * folding so that a property can be matched as one string. The tests check property order, text
 * escaping, label-to-TYPE mapping, URI encoding, address components, picture embedding and folding
 * at 75 octets.
 */
#include "platform/contacts/VCardWriter.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace contacts;

namespace {

// Builds a record of the organization kind whose only set field is the organization name; the
// writer then emits KIND:org, and the name appears both as FN and as ORG.
Record organization(std::string name) {
    Record record;
    record.kind = Kind::Organization;
    record.organization = std::move(name);
    return record;
}

// The content lines of a card, folding undone.
std::vector<std::string> contentLines(const std::string& card) {
    // Unfolding drops every CRLF that is followed by a space. Skipping two here, plus the loop's
    // own increment, skips all three characters, so the continuation joins the previous line
    // directly.
    std::string unfolded;
    for (std::size_t i = 0; i < card.size(); ++i) {
        if (card.compare(i, 3, "\r\n ") == 0)
            i += 2;
        else
            unfolded += card[i];
    }
    // Splits on CRLF. Text after the last CRLF is not returned, so a card that does not end in
    // CRLF loses its final line here.
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = unfolded.find("\r\n", start)) != std::string::npos;
         start = end + 2)
        lines.push_back(unfolded.substr(start, end - start));
    return lines;
}

// Two records give two cards back to back, each with its own BEGIN, VERSION and PRODID. The person
// record sets no kind and gets no KIND line. Its FN is first and last name joined by a space, and
// its N lists the last name first and then the first name, followed by three empty components.
TEST(VCardWriter, WritesAWholeCard) {
    Record record = organization("Acme");
    record.phoneNumbers = {{"work", "+1 555 0100"}};
    record.emailAddresses = {{"home", "info@acme.example"}};
    record.addresses = {{"work",
                         {{"Street", "1 Main St"},
                          {"City", "Springfield"},
                          {"State", "IL"},
                          {"ZIP", "62701"},
                          {"Country", "USA"}}}};
    record.urls = {{"work", "https://acme.example/"}};
    record.note = "Hello";
    Record person;
    person.firstName = "Ada";
    person.lastName = "Lovelace";
    // An address writes two empty leading components (post office box and extended), then street,
    // city, state, ZIP and country. Each phone, e-mail, address and URL label becomes a TYPE
    // parameter.
    EXPECT_EQ(VCardWriter::write(std::vector{record, person}),
              "BEGIN:VCARD\r\nVERSION:4.0\r\nPRODID:-//Pelmo//Address Book//EN\r\nKIND:org\r\nFN:Acme\r\n"
              "ORG:Acme\r\nTEL;TYPE=work:+1 555 0100\r\nEMAIL;TYPE=home:info@acme.example\r\n"
              "ADR;TYPE=work:;;1 Main St;Springfield;IL;62701;USA\r\nURL;TYPE=work:https://acme.example/\r\n"
              "NOTE:Hello\r\nEND:VCARD\r\n"
              "BEGIN:VCARD\r\nVERSION:4.0\r\nPRODID:-//Pelmo//Address Book//EN\r\nFN:Ada Lovelace\r\n"
              "N:Lovelace;Ada;;;\r\nEND:VCARD\r\n");
}

// Each case changes one field of a fresh organization record and expects one exact unfolded
// content line somewhere in the card. Matching only that line keeps each case independent of the
// other properties.
TEST(VCardWriter, EscapesTextMapsLabelsAndEmbedsPictures) {
    const struct {
        const char* name;
        std::function<void(Record&)> set;
        std::string line;
    } cases[] = {
        {"text escapes", [](Record& r) { r.note = "a\\b,c;d\r\ne\nf\rg"; },
         "NOTE:a\\\\b\\,c\\;d\\ne\\nf\\ng"},
        {"controls dropped, tab kept", [](Record& r) { r.note = std::string("a\x01\tb\x7f", 5); },
         "NOTE:a\tb"},
        {"not UTF-8", [](Record& r) { r.note = "a\xff"; }, "NOTE:a\xef\xbf\xbd"},
        {"structured name", [](Record& r) { r.organization = "Smith; Sons, Ltd"; },
         "ORG:Smith\\; Sons\\, Ltd"},
        {"name shown", [](Record& r) { r.organization = "Smith; Sons"; }, "FN:Smith\\; Sons"},
        {"phone-style label",
         [](Record& r) {
             // A label wrapped in this marker syntax maps to the vCard word "cell"; the wrapping
             // is stripped before the label is mapped.
             r.phoneNumbers = {{"_$!<Mobile>!$_", "1"}};
         },
         "TEL;TYPE=cell:1"},
        {"two types",
         [](Record& r) {
             // A label made of two known words yields both types, lowercased and comma-separated,
             // in label order.
             r.phoneNumbers = {{"Work Fax", "2"}};
         },
         "TEL;TYPE=work,fax:2"},
        {"other label",
         [](Record& r) {
             // An unknown label is lowercased and prefixed with "x-". The non-ASCII letter and the
             // space each come out as a single hyphen, giving "x-b-ro-2".
             r.phoneNumbers = {{"Büro 2", "3"}};
         },
         "TEL;TYPE=x-b-ro-2:3"},
        {"no label",
         [](Record& r) {
             // An empty label writes no TYPE parameter at all.
             r.phoneNumbers = {{"", "4"}};
         },
         "TEL:4"},
        {"phone word on e-mail",
         [](Record& r) {
             // "mobile" becomes "cell" only for phone numbers; on an e-mail address it is treated
             // as an unknown label.
             r.emailAddresses = {{"mobile", "a@b.example"}};
         },
         "EMAIL;TYPE=x-mobile:a@b.example"},
        {"URI bytes",
         [](Record& r) {
             // URL values are percent-encoded rather than text-escaped. The space, the newline and
             // both UTF-8 bytes of the accented letter become %XX, while "?", "=", "," and ";"
             // pass through unescaped.
             r.urls = {{"homepage", "https://x.example/a b\né?q=1,2;3"}};
         },
         "URL;TYPE=x-homepage:https://x.example/a%20b%0A%C3%A9?q=1,2;3"},
        {"address parts",
         [](Record& r) {
             // Address keys match regardless of case ("street"). Floor and Wing share the extended
             // component, joined by an unescaped comma, and the semicolon inside a value is
             // escaped. CountryCode fills the country slot.
             r.addresses = {
                 {"home",
                  {{"street", "1 Main St\nFlat 5"}, {"Floor", "3"}, {"Wing", "B;C"}, {"CountryCode", "ch"}}}};
         },
         "ADR;TYPE=home:;3,B\\;C;1 Main St\\nFlat 5;;;;ch"},
        {"PNG", [](Record& r) { r.imageData = core::Data::fromString("\x89PNG\r\n\x1a\n"); },
         "PHOTO:data:image/png;base64,iVBORw0KGgo="},
        {"JPEG", [](Record& r) { r.imageData = core::Data::fromString("\xff\xd8\xff\xe0"); },
         "PHOTO:data:image/jpeg;base64,/9j/4A=="},
        {"GIF", [](Record& r) { r.imageData = core::Data::fromString("GIF89a"); },
         "PHOTO:data:image/gif;base64,R0lGODlh"},
        {"WebP",
         [](Record& r) { r.imageData = core::Data::fromString(std::string_view("RIFF\0\0\0\0WEBP", 12)); },
         "PHOTO:data:image/webp;base64,UklGRgAAAABXRUJQ"},
        {"unknown bytes", [](Record& r) { r.imageData = core::Data::fromString("abc"); },
         "PHOTO:data:application/octet-stream;base64,YWJj"},
    };
    // The card is written a second time only to print it when the expected line is missing.
    for (const auto& c : cases) {
        Record record = organization("Acme");
        c.set(record);
        const auto lines = contentLines(VCardWriter::write(record));
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end())
            << c.name << ": " << VCardWriter::write(record);
    }
}

// Each note is sized or offset so that folds would land inside multi-byte characters: 2-byte
// letters, 3-byte symbols and 4-byte emoji, shifted by one or two leading ASCII bytes. The
// 300-byte picture forces a long base64 line to be folded as well.
TEST(VCardWriter, FoldsLongLinesWithoutSplittingCharacters) {
    auto repeat = [](std::string_view piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    const std::string notes[] = {
        repeat("a", 70),        repeat("a", 71), repeat("a", 200),       repeat("é", 100),
        "x" + repeat("é", 100), repeat("€", 60), "xy" + repeat("😀", 40),
    };
    // For every note, each physical line must be at most 75 octets, valid UTF-8 and free of bare
    // LF, and the card must end exactly on a CRLF. After unfolding, the note and the picture must
    // come back whole.
    for (const auto& note : notes) {
        Record record = organization("Acme");
        record.note = note;
        // 300 bytes encode to 400 base64 characters, the 100 four-character groups expected below.
        record.imageData = core::Data(std::vector<std::uint8_t>(300, 0x42));
        const std::string card = VCardWriter::write(record);
        std::size_t start = 0;
        for (std::size_t end; (end = card.find("\r\n", start)) != std::string::npos; start = end + 2) {
            const std::string line = card.substr(start, end - start);
            EXPECT_LE(line.size(), 75u) << line;
            EXPECT_TRUE(g_utf8_validate(line.data(), static_cast<gssize>(line.size()), nullptr)) << line;
            EXPECT_EQ(line.find('\n'), std::string::npos);
        }
        // start only reaches card.size() if the final line ended in CRLF; trailing unterminated
        // text would leave it short.
        EXPECT_EQ(start, card.size()) << "every line ends in CRLF";
        const auto lines = contentLines(card);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "NOTE:" + note), lines.end()) << note;
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "PHOTO:data:application/octet-stream;base64," + repeat("QkJC", 100)),
                  lines.end());
    }
    // Exactly 75 octets stay on one line; one more folds.
    Record record = organization("Acme");
    // "NOTE:" is 5 octets, so 70 letters make a 75-octet line, which must not fold.
    record.note = repeat("a", 70);
    EXPECT_NE(VCardWriter::write(record).find("\r\nNOTE:" + repeat("a", 70) + "\r\n"), std::string::npos);
    // With 71 letters the line is 76 octets. The first 75 stay on the line, and the last letter
    // moves to a continuation line that starts with a space.
    record.note = repeat("a", 71);
    EXPECT_NE(VCardWriter::write(record).find("\r\nNOTE:" + repeat("a", 70) + "\r\n a\r\n"),
              std::string::npos);
}

} // namespace
