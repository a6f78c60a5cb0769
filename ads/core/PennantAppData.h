#pragma once

#include <optional>
#include <string>

// The three values of the application's information file that go into every ad request, read
// once when the single instance is made. Never destroyed.
class PennantAppData {
public:
    static PennantAppData& sharedAppData();

    const std::optional<std::string>& bundleIdentifier() const noexcept { return m_bundleIdentifier; }
    const std::optional<std::string>& bundleName() const noexcept { return m_bundleName; }
    const std::optional<std::string>& bundleDisplayName() const noexcept { return m_bundleDisplayName; }

    PennantAppData(const PennantAppData&) = delete;
    PennantAppData& operator=(const PennantAppData&) = delete;

private:
    PennantAppData();
    ~PennantAppData() = delete;

    std::optional<std::string> m_bundleIdentifier;
    std::optional<std::string> m_bundleName;
    std::optional<std::string> m_bundleDisplayName;
};
