#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace adserver {

// Catalog files name this server's own address as "{base}" (and an ad's id as "{id}"), so the
// same catalog works on any port; the placeholders are filled in when a file is served.
class Placeholders {
public:
    explicit Placeholders(std::map<std::string, std::string> values) : m_values(std::move(values)) {}

    std::string apply(const std::string& text) const;
    // Every string value in the document, at any depth; keys stay as they are.
    nlohmann::json apply(const nlohmann::json& document) const;

private:
    std::map<std::string, std::string> m_values;
};

} // namespace adserver
