#include "ads/AKMacros.h"

#include "ads/AKJSONCodec.h"

namespace zd {

std::string AKMacros::jsonify(const Value& value) {
    AKJSONCodec codec;
    return codec.stringWithFragment(value).value_or(std::string());
}

std::optional<Dictionary> AKMacros::readJson(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    AKJSONCodec codec;
    std::optional<Value> value = codec.objectWithString(*text);
    if (!value || !value->isDictionary()) return std::nullopt;
    return value->dictionary();
}

std::string AKMacros::scriptSafe(std::string json) {
    // JSON has "<" only inside strings, where "\u003C" reads as the same
    // character; without a "<" no "</script", "<!--" or "<script" can end
    // the element or change how the page reads the rest of it.
    std::string safe;
    safe.reserve(json.size());
    for (char c : json) {
        if (c == '<') safe += "\\u003C";
        else safe += c;
    }
    return safe;
}

} // namespace zd
