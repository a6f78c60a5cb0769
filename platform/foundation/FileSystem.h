#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"

#include <optional>
#include <string>
#include <string_view>

namespace core {

// File helpers on local paths (UTF-8). None throws; failures answer false or nothing.
class FileSystem {
public:
    static bool exists(const std::string& path);
    static bool isDirectory(const std::string& path);
    // The whole file; nothing when it is missing, unreadable or a directory.
    static std::optional<Data> readFile(const std::string& path);
    // Replaces the file in one step: the bytes go to a temporary file beside it, which is flushed
    // to disk and renamed over the target. On any failure the target is unchanged, no temporary
    // file is left behind and `error` (when given) says why.
    static bool writeAtomically(const std::string& path, const Data& data, std::string* error = nullptr);
    static std::optional<Date> modificationDate(const std::string& path);
    static bool setModificationDate(const std::string& path, Date date);
    // Creates the directory and any missing parents; true when it exists afterwards.
    static bool createDirectories(const std::string& path);
    // Removes a file, or a directory with everything in it; true when nothing is left there.
    static bool remove(const std::string& path);
    // `directory` + "/" + `component` (no doubled separator).
    static std::string join(std::string_view directory, std::string_view component);
};

} // namespace core
