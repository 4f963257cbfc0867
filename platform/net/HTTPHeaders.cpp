/*
 * Stores header fields as a plain vector of name and value pairs and searches it from the front on
 * each lookup. Every name comparison goes through equalsIgnoringCase, while the stored spelling
 * stays as it was added. The dictionary conversions fold repeated names into one entry and read
 * such entries back as single fields.
 */
#include "platform/net/HTTPHeaders.h"

#include <algorithm>
#include <strings.h>

namespace zd {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The views need not end in a null byte, so the sizes are compared first and then bound the
    // read.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

HTTPHeaders::HTTPHeaders(std::initializer_list<Field> fields) {
    for (const Field& field : fields) add(field.first, field.second);
}

void HTTPHeaders::set(std::string_view name, std::string value) {
    auto it = std::find_if(fields_.begin(), fields_.end(),
                           [&](const Field& f) { return equalsIgnoringCase(f.first, name); });
    if (it == fields_.end()) {
        fields_.emplace_back(std::string(name), std::move(value));
        return;
    }
    // The first match keeps its place and spelling; later ones go. Setting "accept" to "x" on
    // Accept: a, Host: h, Accept: b leaves Accept: x, Host: h.
    it->second = std::move(value);
    fields_.erase(std::remove_if(it + 1, fields_.end(), [&](const Field& f) { return equalsIgnoringCase(f.first, name); }),
                  fields_.end());
}

void HTTPHeaders::add(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }

bool HTTPHeaders::remove(std::string_view name) {
    auto end = std::remove_if(fields_.begin(), fields_.end(), [&](const Field& f) { return equalsIgnoringCase(f.first, name); });
    bool removed = end != fields_.end();
    fields_.erase(end, fields_.end());
    return removed;
}

bool HTTPHeaders::contains(std::string_view name) const {
    return std::any_of(fields_.begin(), fields_.end(), [&](const Field& f) { return equalsIgnoringCase(f.first, name); });
}

std::optional<std::string> HTTPHeaders::value(std::string_view name) const {
    std::optional<std::string> joined;
    for (const Field& field : fields_) {
        if (!equalsIgnoringCase(field.first, name)) continue;
        // Testing the optional, not the text, lets an empty first value count: "" and then "b"
        // give ", b".
        if (!joined) {
            joined = field.second;
        } else {
            joined->append(", ").append(field.second);
        }
    }
    return joined;
}

std::vector<std::string> HTTPHeaders::values(std::string_view name) const {
    std::vector<std::string> out;
    for (const Field& field : fields_)
        if (equalsIgnoringCase(field.first, name)) out.push_back(field.second);
    return out;
}

Value HTTPHeaders::dictionary() const {
    Dictionary out;
    for (const Field& field : fields_) {
        bool seen = std::any_of(out.begin(), out.end(), [&](const Dictionary::Entry& e) { return equalsIgnoringCase(e.first, field.first); });
        // The name comes from a stored field, so value() finds at least that one and the
        // dereference holds.
        if (!seen) out.set(field.first, *value(field.first));
    }
    return out;
}

HTTPHeaders HTTPHeaders::fromDictionary(const Value& dictionary) {
    HTTPHeaders headers;
    for (const auto& [name, value] : dictionary.dictionary()) headers.add(name.str(), value.stringValue());
    return headers;
}

} // namespace zd
