#pragma once

#include <filesystem>
#include <string_view>

namespace adserver {

// Maps the tail of a request path onto a file below a root folder, refusing anything that could
// leave it: "." and ".." segments, empty segments (so no absolute path), backslashes, NUL and
// other control bytes, before or after percent-decoding. The resolved file is checked again
// after symbolic links are followed.
class SafePath {
public:
    enum class Status { Ok, Refused, NotFound };

    struct Result {
        Status status = Status::NotFound;
        std::filesystem::path file;
    };

    // `relative` is the percent-encoded rest of the URL path, without a leading slash.
    static Result resolve(const std::filesystem::path& root, std::string_view relative);
};

} // namespace adserver
