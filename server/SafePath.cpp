/*
 * Resolves a percent-encoded relative URL path below a root folder. It decodes the path, rejects
 * unsafe segments one at a time, then canonicalizes both the root and the joined path. The result
 * must lie under the root and be a regular file. Refused means the path itself was rejected, while
 * NotFound covers anything missing on disk, including the root.
 */
#include "server/SafePath.h"

#include "server/QueryString.h"

#include <system_error>

namespace adserver {

namespace {

bool segmentAllowed(std::string_view segment) {
    if (segment.empty() || segment == "." || segment == "..")
        return false;
    for (unsigned char c : segment) {
        if (c < 0x20 || c == 0x7f || c == '\\' || c == '/')
            return false;
    }
    return true;
}

// Compares whole path components in order, so a root of /srv/cat does not contain /srv/catalog/x,
// and every component of the root must match.
bool isInside(const std::filesystem::path& root, const std::filesystem::path& file) {
    auto r = root.begin();
    auto f = file.begin();
    for (; r != root.end(); ++r, ++f) {
        if (f == file.end() || *r != *f)
            return false;
    }
    return true;
}

} // namespace

SafePath::Result SafePath::resolve(const std::filesystem::path& root, std::string_view relative) {
    auto decoded = QueryString::percentDecode(relative);
    // An empty path, or one with a malformed %XX escape, is refused before any segment is looked
    // at.
    if (!decoded || decoded->empty())
        return {Status::Refused, {}};

    std::filesystem::path joined = root;
    std::string_view rest = *decoded;
    while (true) {
        size_t slash = rest.find('/');
        std::string_view segment = rest.substr(0, slash);
        if (!segmentAllowed(segment))
            return {Status::Refused, {}};
        joined /= std::string(segment);
        if (slash == std::string_view::npos)
            break;
        rest = rest.substr(slash + 1);
    }

    std::error_code ec;
    auto canonicalRoot = std::filesystem::canonical(root, ec);
    if (ec)
        return {Status::NotFound, {}};
    auto canonicalFile = std::filesystem::canonical(joined, ec);
    if (ec)
        return {Status::NotFound, {}};
    // A symbolic link inside the catalog must not lead out of it either.
    if (!isInside(canonicalRoot, canonicalFile))
        return {Status::Refused, {}};
    if (!std::filesystem::is_regular_file(canonicalFile, ec))
        return {Status::NotFound, {}};
    return {Status::Ok, canonicalFile};
}

} // namespace adserver
