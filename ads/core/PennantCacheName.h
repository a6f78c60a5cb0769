#pragma once

#include <optional>
#include <string>
#include <string_view>

// Turns a name that came over the network (an icon name, a language code) into one file name that
// stays inside its cache directory. Ordinary names ("back_disable", "url", "en", "zh-Hans") are
// kept as they are; anything that could climb out of the directory, hide the file or confuse the
// file system is percent-encoded byte by byte. The mapping is one-to-one, since "%" itself is
// encoded, so two different names never share a file.
class PennantCacheName {
public:
    // Longest name accepted, in bytes before encoding; longer names are refused.
    static constexpr std::size_t MaxLength = 128;

    // The file name for `name`, or nothing when the name is empty or too long.
    static std::optional<std::string> fileNameFor(std::string_view name);
};
