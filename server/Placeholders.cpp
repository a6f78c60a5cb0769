/*
 * Replaces each "{name}" in a string with its value, and in a JSON document does the same to every
 * string value by rebuilding arrays and objects recursively. Keys, numbers, booleans and null pass
 * through unchanged.
 */
#include "server/Placeholders.h"

namespace adserver {

std::string Placeholders::apply(const std::string& text) const {
    if (text.find('{') == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (text[i] == '{') {
            // Names are tried in the map's sorted order, and the first that matches at this brace
            // wins. An inserted value is not scanned again, so a value containing "{id}" stays
            // literal.
            for (const auto& [name, value] : m_values) {
                // Names are written with their braces: "{base}".
                if (text.compare(i, name.size() + 2, "{" + name + "}") == 0) {
                    out += value;
                    i += name.size() + 2;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out.push_back(text[i++]);
    }
    return out;
}

nlohmann::json Placeholders::apply(const nlohmann::json& document) const {
    if (document.is_string())
        return apply(document.get<std::string>());
    if (document.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& item : document)
            out.push_back(apply(item));
        return out;
    }
    if (document.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        for (const auto& [key, value] : document.items())
            out[key] = apply(value);
        return out;
    }
    return document;
}

} // namespace adserver
