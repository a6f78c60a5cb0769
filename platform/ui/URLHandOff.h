#pragma once

#include <string>

namespace ui {

// What becomes of a URL handed to the system: the application that takes it, or the reason it
// is refused. A URL can come from the network (an ad's click answer), so only schemes that some
// application here opens get through; local and script schemes never do.
class URLHandOff {
public:
    // The decision for a URL text.
    static URLHandOff decide(const std::string& url);

    bool isRefused() const noexcept { return m_application.empty(); }
    const std::string& url() const noexcept { return m_url; }
    // Lower-cased; empty when the text has none.
    const std::string& scheme() const noexcept { return m_scheme; }
    // "Phone", "Mail", "Safari", ...; empty when refused.
    const std::string& application() const noexcept { return m_application; }
    // Why it is refused; empty otherwise.
    const std::string& reason() const noexcept { return m_reason; }
    // For "tel:" URLs the number as a person reads it: escapes decoded, without a leading "//".
    const std::string& phoneNumber() const noexcept { return m_phoneNumber; }

    // The one log line that records the decision; it names the URL.
    std::string logLine() const;

private:
    URLHandOff() = default;

    std::string m_url;
    std::string m_scheme;
    std::string m_application;
    std::string m_reason;
    std::string m_phoneNumber;
};

} // namespace ui
