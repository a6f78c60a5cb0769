#pragma once

#include <optional>
#include <string>

// The in-ad browser's message for a failed load, by the error's URL error code, in English (the
// localizer's key). Nothing for a cancelled load, which is not reported.
class PennantBrowserErrorMessage {
public:
    static constexpr const char* kTitle = "Whoops";
    static constexpr const char* kButton = "Ok";

    static std::optional<std::string> forCode(int code);
};
