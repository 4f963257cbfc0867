#include "tools/demo-forum/detail/JsonText.h"

#include <cstdio>

namespace zd::demo {

namespace {

void writeString(std::string& out, const std::string& text) {
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

void write(std::string& out, const Value& value) {
    switch (value.type()) {
    case Value::Type::Null:
    case Value::Type::Data:
    case Value::Type::Date: out += "null"; break;
    case Value::Type::Bool: out += value.boolValue() ? "true" : "false"; break;
    case Value::Type::Integer: out += std::to_string(value.integerValue()); break;
    case Value::Type::Decimal: out += value.decimalIf()->text; break;
    case Value::Type::String: writeString(out, value.string()); break;
    case Value::Type::Array: {
        out += '[';
        bool first = true;
        for (const Value& element : value.array()) {
            if (!first) out += ',';
            first = false;
            write(out, element);
        }
        out += ']';
        break;
    }
    case Value::Type::Dictionary: {
        out += '{';
        bool first = true;
        for (const auto& [key, element] : value.dictionary()) {
            if (!first) out += ',';
            first = false;
            writeString(out, key);
            out += ':';
            write(out, element);
        }
        out += '}';
        break;
    }
    }
}

} // namespace

std::string jsonText(const Value& value) {
    std::string out;
    out.reserve(256);
    write(out, value);
    return out;
}

} // namespace zd::demo
