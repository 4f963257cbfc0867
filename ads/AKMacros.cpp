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
    std::string safe;
    safe.reserve(json.size());
    for (size_t i = 0; i < json.size(); ++i) {
        safe += json[i];
        if (json[i] == '<' && i + 1 < json.size() && json[i + 1] == '/') safe += '\\';
    }
    return safe;
}

} // namespace zd
