/*
 * Identifies an image format by checking the leading bytes against a fixed prefix for each format,
 * in table order. WebP is tested separately because its marker sits at offset 8, so fewer than 12
 * bytes never match it.
 */
#include "platform/contacts/ImageType.h"

#include <string_view>

namespace contacts {

std::string imageMediaType(const core::Data& bytes) {
    using namespace std::string_view_literals;
    const std::string_view head = bytes.view();
    const struct {
        std::string_view magic;
        const char* type;
    } signatures[] = {
        {"\x89PNG\r\n\x1a\n"sv, "image/png"},
        {"\xff\xd8\xff"sv, "image/jpeg"},
        {"GIF87a"sv, "image/gif"},
        {"GIF89a"sv, "image/gif"},
    };
    for (const auto& signature : signatures) {
        if (head.starts_with(signature.magic))
            return signature.type;
    }
    if (head.size() >= 12 && head.starts_with("RIFF") && head.substr(8, 4) == "WEBP")
        return "image/webp";
    return "application/octet-stream";
}

} // namespace contacts
