#include "lattice/settings/detail/PropertyListWriter.h"

#include "platform/foundation/Base64.h"

#include <cmath>
#include <ctime>

namespace zd::detail {
namespace {

void escape(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
}

void write(std::string& out, const Value& value, int depth) {
    std::string indent(static_cast<size_t>(depth), '\t');
    out += indent;
    switch (value.type()) {
    case Value::Type::Null: out += "<string></string>"; break;
    case Value::Type::Bool: out += value.boolValue() ? "<true/>" : "<false/>"; break;
    case Value::Type::Integer: out += "<integer>" + std::to_string(value.integerValue()) + "</integer>"; break;
    case Value::Type::Decimal: {
        std::optional<DecimalView> decimal = value.decimalIf();
        out += "<real>" + (decimal ? std::string(decimal->text) : std::to_string(value.doubleValue())) + "</real>";
        break;
    }
    case Value::Type::String:
        out += "<string>";
        escape(out, value.string());
        out += "</string>";
        break;
    case Value::Type::Data: out += "<data>" + base64Encode(value.data()) + "</data>"; break;
    case Value::Type::Date: {
        std::time_t seconds = static_cast<std::time_t>(std::floor(value.date().seconds));
        std::tm utc{};
        gmtime_r(&seconds, &utc);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
        out += std::string("<date>") + text + "</date>";
        break;
    }
    case Value::Type::Array:
        out += "<array>\n";
        for (const Value& element : value.array()) write(out, element, depth + 1);
        out += indent + "</array>";
        break;
    case Value::Type::Dictionary:
        out += "<dict>\n";
        for (const auto& [key, element] : value.dictionary()) {
            out += indent + "\t<key>";
            escape(out, key.view());
            out += "</key>\n";
            write(out, element, depth + 1);
        }
        out += indent + "</dict>";
        break;
    }
    out += "\n";
}

} // namespace

std::string propertyListText(const Value& value) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    write(out, value, 0);
    out += "</plist>\n";
    return out;
}

} // namespace zd::detail
