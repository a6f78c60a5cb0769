#pragma once

#include <array>
#include <string_view>

// The in-ad browser's four toolbar images, in the browser's order. The browser owns this list
// (it reads the images from the image cache); the ad fetches any that are missing before it
// requests an ad, so it only needs the names.
struct PennantBrowserIcons {
    static constexpr std::array<std::string_view, 4> names{"back", "back_disable", "forward",
                                                           "forward_disable"};
};
