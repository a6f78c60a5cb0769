#include "platform/contacts/ImageType.h"

#include <string_view>

namespace contacts {

std::string imageMediaType(const core::Data& bytes) {
    using namespace std::string_view_literals;
    const std::string_view head = bytes.view();
    const struct {
        std::string_view magic;
        std::size_t offset;
        const char* type;
    } signatures[] = {
        {"\x89PNG\r\n\x1a\n"sv, 0, "image/png"},
        {"\xff\xd8\xff"sv, 0, "image/jpeg"},
        {"GIF87a"sv, 0, "image/gif"},
        {"GIF89a"sv, 0, "image/gif"},
        {"WEBP"sv, 8, "image/webp"},
        {"BM"sv, 0, "image/bmp"},
        {"II*\0"sv, 0, "image/tiff"},
        {"MM\0*"sv, 0, "image/tiff"},
    };
    for (const auto& signature : signatures) {
        if (head.size() >= signature.offset + signature.magic.size() &&
            head.substr(signature.offset, signature.magic.size()) == signature.magic &&
            (signature.offset == 0 || head.starts_with("RIFF")))
            return signature.type;
    }
    return "application/octet-stream";
}

} // namespace contacts
