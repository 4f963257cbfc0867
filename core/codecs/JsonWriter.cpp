#include "core/codecs/JsonWriter.h"

#include "core/codecs/detail/JsonScan.h"
#include "core/codecs/detail/UTF8.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace zd {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether text is a number as JSON spells it (a decimal that came from
// elsewhere may read "+5" or "3.").
bool isJSONNumber(std::string_view text) {
    size_t i = 0, n = text.size();
    if (i < n && text[i] == '-') ++i;
    if (i < n && text[i] == '0') {
        ++i;
    } else {
        if (i >= n || !isDigit(text[i])) return false;
        while (i < n && isDigit(text[i])) ++i;
    }
    if (i < n && text[i] == '.') {
        if (++i >= n || !isDigit(text[i])) return false;
        while (i < n && isDigit(text[i])) ++i;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        if (i >= n || !isDigit(text[i])) return false;
        while (i < n && isDigit(text[i])) ++i;
    }
    return i == n;
}

const char* typeName(Value::Type type) {
    switch (type) {
    case Value::Type::Data: return "Data";
    case Value::Type::Date: return "Date";
    default: return "Value";
    }
}

} // namespace

std::optional<std::string> JsonWriter::stringWithObject(const Value& value) {
    if (!value.isDictionary() && !value.isArray()) {
        clearErrorTrace();
        addErrorWithCode(JSONErrorCode::NotContainer, "Not valid type for JSON");
        return std::nullopt;
    }
    return stringWithFragment(value);
}

namespace {

// About the length of the compact text (escapes not counted), so the output
// is allocated once rather than copied on every doubling; bounded by the
// nesting limit like the writing itself.
size_t estimatedLength(const Value& value, std::uint32_t depth) {
    switch (value.type()) {
    case Value::Type::String: return value.string().size() + 2;
    case Value::Type::Decimal: return value.decimalIf()->text.size();
    case Value::Type::Integer: return 20;
    case Value::Type::Array: {
        size_t length = 2 + value.array().size();
        if (depth < JsonBase::kDepthCeiling)
            for (const Value& element : value.array()) length += estimatedLength(element, depth + 1);
        return length;
    }
    case Value::Type::Dictionary: {
        size_t length = 2;
        if (depth < JsonBase::kDepthCeiling)
            for (const auto& [key, element] : value.dictionary())
                length += key.size() + 4 + estimatedLength(element, depth + 1);
        return length;
    }
    default: return 5;
    }
}

} // namespace

std::optional<std::string> JsonWriter::stringWithFragment(const Value& value) {
    clearErrorTrace();
    depth_ = 0;
    std::string json;
    // Escapes aren't counted: a little room for them spares growing (and
    // copying) the whole text near its end.
    size_t estimate = humanReadable_ ? 128 : estimatedLength(value, 0);
    json.reserve(estimate + estimate / 16 + 16);
    if (!appendValue(value, json)) return std::nullopt;
    return json;
}

bool JsonWriter::appendValue(const Value& value, std::string& json) {
    switch (value.type()) {
    case Value::Type::Dictionary: return appendDictionary(value.dictionary(), json);
    case Value::Type::Array: return appendArray(value.array(), json);
    case Value::Type::String: appendString(value.string(), json); return true;
    case Value::Type::Bool: value.boolValue() ? json.append("true", 4) : json.append("false", 5); return true;
    case Value::Type::Integer:
    case Value::Type::Decimal: return appendNumber(value, json);
    case Value::Type::Null: json.append("null", 4); return true;
    case Value::Type::Data:
    case Value::Type::Date: break;
    }
    addErrorWithCode(JSONErrorCode::Unsupported,
                     format("JSON serialisation not supported for %s", typeName(value.type())));
    return false;
}

bool JsonWriter::appendNumber(const Value& value, std::string& json) {
    char buffer[32];
    if (value.isInteger()) {
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value.integerValue());
        json.append(buffer, static_cast<size_t>(end - buffer));
        return true;
    }
    std::string_view text = value.decimalIf()->text;
    if (isJSONNumber(text)) {
        json += text;
        return true;
    }
    // A decimal whose text JSON can't carry is written by its value; NaN and
    // the infinities have no JSON form at all.
    double d = value.doubleValue();
    if (!std::isfinite(d)) {
        addErrorWithCode(JSONErrorCode::Unsupported, format("JSON serialisation not supported for %.*s", static_cast<int>(text.size()), text.data()));
        return false;
    }
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
    json.append(buffer, static_cast<size_t>(end - buffer));
    return true;
}

void JsonWriter::indent(std::string& json) const {
    json += '\n';
    json.append(2 * static_cast<size_t>(depth_), ' ');
}

bool JsonWriter::appendArray(const Array& array, std::string& json) {
    if (!enterContainer()) return false;
    json += '[';
    bool first = true;
    for (const Value& element : array) {
        if (!first) json += ',';
        first = false;
        if (humanReadable_) indent(json);
        if (!appendValue(element, json)) return false;
    }
    leaveContainer();
    if (humanReadable_ && !array.empty()) indent(json);
    json += ']';
    return true;
}

bool JsonWriter::appendDictionary(const Dictionary& dictionary, std::string& json) {
    if (!enterContainer()) return false;
    json += '{';
    bool first = true;
    auto appendMember = [&](const Dictionary::Entry& entry) {
        if (!first) json += ',';
        first = false;
        if (humanReadable_) indent(json);
        appendString(entry.first, json);
        if (humanReadable_)
            json.append(" : ", 3);
        else
            json += ':';
        if (appendValue(entry.second, json)) return true;
        addErrorWithCode(JSONErrorCode::Unsupported,
                         format("Unsupported value for key %s in object", entry.first.str().c_str()));
        return false;
    };
    if (sortKeys_) {
        std::vector<const Dictionary::Entry*> entries;
        entries.reserve(dictionary.size());
        for (const Dictionary::Entry& entry : dictionary) entries.push_back(&entry);
        // Byte order of UTF-8 is the order of the characters' values.
        std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
        for (const Dictionary::Entry* entry : entries)
            if (!appendMember(*entry)) return false;
    } else {
        for (const Dictionary::Entry& entry : dictionary)
            if (!appendMember(entry)) return false;
    }
    leaveContainer();
    if (humanReadable_ && !dictionary.empty()) indent(json);
    json += '}';
    return true;
}

// Plain runs, well-formed multi-byte sequences included, are copied whole;
// a byte that starts no well-formed sequence is written as U+FFFD, so the
// output is valid JSON whatever the string holds.
void JsonWriter::appendString(std::string_view string, std::string& json) {
    json += '"';
    const char* p = string.data();
    const char* end = p + string.size();
    for (;;) {
        const char* special = detail::findStringSpecial(p, end);
        while (special != end && static_cast<unsigned char>(*special) >= 0x80) {
            // Text in other scripts is mostly multi-byte characters in a row.
            size_t length;
            do {
                length = detail::validSequenceLength(reinterpret_cast<const unsigned char*>(special),
                                                     reinterpret_cast<const unsigned char*>(end));
                special += length;
            } while (length > 0 && special != end && static_cast<unsigned char>(*special) >= 0x80);
            if (length == 0) break;
            special = detail::findStringSpecial(special, end);
        }
        json.append(p, static_cast<size_t>(special - p)); // the pointer pair form goes through replace()
        if (special == end) break;
        auto c = static_cast<unsigned char>(*special);
        p = special + 1;
        switch (c) {
        case '"': json += "\\\""; break;
        case '\\': json += "\\\\"; break;
        case '\b': json += "\\b"; break;
        case '\t': json += "\\t"; break;
        case '\n': json += "\\n"; break;
        case '\f': json += "\\f"; break;
        case '\r': json += "\\r"; break;
        default:
            if (c >= 0x80) {
                detail::appendUTF8(json, detail::kReplacementCharacter);
                p = special + detail::invalidSequenceLength(reinterpret_cast<const unsigned char*>(special),
                                                            reinterpret_cast<const unsigned char*>(end));
            } else {
                static const char hex[] = "0123456789abcdef";
                char escape[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                json.append(escape, 6);
            }
        }
    }
    json += '"';
}

} // namespace zd
