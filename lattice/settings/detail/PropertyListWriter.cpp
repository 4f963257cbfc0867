/*
 * Turns a value into XML property-list text by walking it recursively, one tab deeper per level,
 * and appending to a single string. Text and keys are escaped and dates are forced into the range
 * the reader accepts, so that one odd value does not spoil the whole file.
 */
#include "lattice/settings/detail/PropertyListWriter.h"

#include "platform/foundation/Base64.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace zd::detail {
namespace {

void escape(std::string& out, std::string_view text) {
    for (char c : text) {
        // Going character by character keeps the inserted ampersands from being escaped again: "a
        // < b & c" becomes "a &lt; b &amp; c". Quotes can stay, as the text never lands inside an
        // attribute.
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
}

// The reader takes four-digit years only, so a date outside them is
// written as the nearest one inside, and a value that is no date as 1970's
// first second: a value the file cannot hold must not make the whole file
// unreadable.
constexpr double kEarliestDate = -62167219200; // 0000-01-01T00:00:00Z
constexpr double kLatestDate = 253402300799;   // 9999-12-31T23:59:59Z

std::string dateText(double seconds) {
    // NaN has to go first: clamp would let it through, and converting it to an integer is
    // undefined.
    if (std::isnan(seconds)) seconds = 0;
    // Clamping precedes the cast because a value such as 1e300 does not fit time_t. floor rounds
    // towards the past, so -0.5 becomes the last second of 1969, not 1970's first.
    std::time_t whole = static_cast<std::time_t>(std::floor(std::clamp(seconds, kEarliestDate, kLatestDate)));
    std::tm utc{};
    gmtime_r(&whole, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

void write(std::string& out, const Value& value, int depth) {
    std::string indent(static_cast<size_t>(depth), '\t');
    out += indent;
    switch (value.type()) {
    // Property lists have no null, so it is written as an empty string.
    case Value::Type::Null: out += "<string></string>"; break;
    case Value::Type::Bool: out += value.boolValue() ? "<true/>" : "<false/>"; break;
    case Value::Type::Integer: out += "<integer>" + std::to_string(value.integerValue()) + "</integer>"; break;
    case Value::Type::Decimal: {
        std::optional<DecimalView> decimal = value.decimalIf();
        // The decimal's own text is preferred because std::to_string keeps just six digits after
        // the point.
        out += "<real>" + (decimal ? std::string(decimal->text) : std::to_string(value.doubleValue())) + "</real>";
        break;
    }
    case Value::Type::String:
        out += "<string>";
        escape(out, value.string());
        out += "</string>";
        break;
    case Value::Type::Data: out += "<data>" + base64Encode(value.data()) + "</data>"; break;
    case Value::Type::Date: out += "<date>" + dateText(value.date().seconds) + "</date>"; break;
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
