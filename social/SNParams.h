// SNParams: the parameters of a social-network request, in the order given.
//
// A value is text, raw bytes or a picture: text travels in the address (and
// as a form part of a POST), bytes and pictures only as file parts of a
// POST. Setting a key that is there replaces its value in place.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zd {

class UIImage;

using SNParamValue = std::variant<std::string, Data, Ref<UIImage>>;

class SNParams {
public:
    using Entry = std::pair<std::string, SNParamValue>;

    SNParams() = default;
    SNParams(std::initializer_list<Entry> entries);
    // Every value as its text, except data, which stays bytes.
    static SNParams fromDictionary(const Dictionary& dictionary);
    // The text values (the others left out).
    Dictionary textDictionary() const;

    void set(std::string_view key, SNParamValue value);
    const SNParamValue* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // The text of a text value; nothing for another kind or no value.
    std::optional<std::string> text(std::string_view key) const;
    bool erase(std::string_view key);

    const std::vector<Entry>& entries() const { return entries_; }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

private:
    std::vector<Entry> entries_;
};

} // namespace zd
