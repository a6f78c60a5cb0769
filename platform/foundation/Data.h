#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// An immutable buffer of bytes. Copies share the bytes, so a scanner or a download can hold
// on to them cheaply while other owners come and go.
class Data {
public:
    Data() = default;
    explicit Data(std::vector<std::uint8_t> bytes)
        : m_bytes(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))) {}
    Data(const void* bytes, std::size_t size)
        : Data(std::vector<std::uint8_t>(static_cast<const std::uint8_t*>(bytes),
                                         static_cast<const std::uint8_t*>(bytes) + size)) {}
    static Data fromString(std::string_view text) { return Data(text.data(), text.size()); }

    const std::uint8_t* bytes() const noexcept { return m_bytes ? m_bytes->data() : nullptr; }
    std::size_t size() const noexcept { return m_bytes ? m_bytes->size() : 0; }
    bool empty() const noexcept { return size() == 0; }
    std::span<const std::uint8_t> span() const noexcept { return {bytes(), size()}; }
    std::string_view view() const noexcept {
        return {reinterpret_cast<const char*>(bytes()), size()};
    }
    std::string toString() const { return std::string(view()); }
    // Two handles on the same buffer (cheap identity test, used to skip re-setting a scanner).
    bool sameBufferAs(const Data& other) const noexcept { return m_bytes == other.m_bytes; }

    friend bool operator==(const Data& a, const Data& b) noexcept { return a.view() == b.view(); }

private:
    std::shared_ptr<const std::vector<std::uint8_t>> m_bytes;
};

} // namespace core
