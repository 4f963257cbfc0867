/*
 * Keeps parameters as key and value pairs in a vector searched from the front. Entries are added
 * only in set(), which looks for the key first, so a key appears at most once and a lookup can
 * stop at its first match. The constructor and fromDictionary() both go through set().
 */
#include "social/SNParams.h"

#include <algorithm>

namespace zd {

// A key listed twice keeps its first place with its last value: a=1, b=2, a=3 gives a=3, b=2.
SNParams::SNParams(std::initializer_list<Entry> entries) {
    for (const Entry& entry : entries) set(entry.first, entry.second);
}

SNParams SNParams::fromDictionary(const Dictionary& dictionary) {
    SNParams params;
    for (const std::string& key : dictionary.keys()) {
        const Value& value = dictionary[key];
        if (value.isData()) params.set(key, value.data());
        else params.set(key, value.stringValue());
    }
    return params;
}

Dictionary SNParams::textDictionary() const {
    Dictionary dictionary;
    for (const auto& [key, value] : entries_)
        if (const auto* text = std::get_if<std::string>(&value)) dictionary.set(key, *text);
    return dictionary;
}

void SNParams::set(std::string_view key, SNParamValue value) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
    if (it != entries_.end()) it->second = std::move(value);
    else entries_.emplace_back(std::string(key), std::move(value));
}

// The pointer leads into the vector, so a later set() or erase() can leave it dangling.
const SNParamValue* SNParams::find(std::string_view key) const {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
    return it == entries_.end() ? nullptr : &it->second;
}

std::optional<std::string> SNParams::text(std::string_view key) const {
    const SNParamValue* value = find(key);
    if (!value) return std::nullopt;
    if (const auto* text = std::get_if<std::string>(value)) return *text;
    return std::nullopt;
}

bool SNParams::erase(std::string_view key) {
    return std::erase_if(entries_, [&](const Entry& e) { return e.first == key; }) > 0;
}

} // namespace zd
