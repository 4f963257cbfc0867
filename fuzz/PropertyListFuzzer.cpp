// Any bytes as a property list (bundle settings, stored state). A list is
// read whole or refused with a reason, never half read; a date is read as
// the very date its text names, and one that cannot exist is refused; what
// is read, saved by the settings kit's file store, reads back the same.
#include "lattice/settings/detail/PropertyListWriter.h"
#include "platform/foundation/PropertyList.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The date a text names, read plainly: "YYYY-MM-DDTHH:MM:SSZ" between
// blanks, and only a date the calendar has, which is one that the C
// library's calendar gives back field for field.
std::optional<double> plainDate(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    static constexpr std::string_view shape = "0000-00-00T00:00:00Z";
    if (text.size() != shape.size()) return std::nullopt;
    for (size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == '0' ? !isDigit(text[i]) : text[i] != shape[i]) return std::nullopt;
    auto number = [&](size_t at, size_t width) {
        int n = 0;
        for (size_t i = at; i < at + width; ++i) n = n * 10 + (text[i] - '0');
        return n;
    };
    std::tm fields{};
    fields.tm_year = number(0, 4) - 1900;
    fields.tm_mon = number(5, 2) - 1;
    fields.tm_mday = number(8, 2);
    fields.tm_hour = number(11, 2);
    fields.tm_min = number(14, 2);
    fields.tm_sec = number(17, 2);
    std::tm asked = fields;
    std::time_t seconds = timegm(&fields);
    std::tm back{};
    gmtime_r(&seconds, &back);
    if (back.tm_year != asked.tm_year || back.tm_mon != asked.tm_mon || back.tm_mday != asked.tm_mday ||
        back.tm_hour != asked.tm_hour || back.tm_min != asked.tm_min || back.tm_sec != asked.tm_sec)
        return std::nullopt;
    return double(seconds);
}

// A date's text as it must stand in a list that was read with it.
std::string dateText(double seconds) {
    std::time_t whole = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&whole, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

// Every date read from a list whose date texts stand in it as they are (no
// references, no CDATA sections) is one of those texts.
bool datesStandInText(const zd::Value& value, std::string_view text) {
    switch (value.type()) {
    case zd::Value::Type::Date: return text.find(dateText(value.date().seconds)) != std::string_view::npos;
    case zd::Value::Type::Array:
        for (const zd::Value& element : value.array())
            if (!datesStandInText(element, text)) return false;
        return true;
    case zd::Value::Type::Dictionary:
        for (const auto& entry : value.dictionary())
            if (!datesStandInText(entry.second, text)) return false;
        return true;
    default: return true;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<zd::Value> value = zd::PropertyList::read(text, &error);
    if (value.has_value() == !error.empty()) std::abort();  // a reason exactly when refused
    // Reading twice gives the same: nothing depends on state left behind.
    std::optional<zd::Value> again = zd::PropertyList::read(text);
    if (value.has_value() != again.has_value() || (value && !(*value == *again))) std::abort();

    if (value && text.find('&') == std::string_view::npos && text.find("<![CDATA[") == std::string_view::npos &&
        !datesStandInText(*value, text))
        std::abort();
    if (value) {
        std::optional<zd::Value> saved = zd::PropertyList::read(zd::detail::propertyListText(*value));
        if (!saved || !(*saved == *value)) std::abort();
    }

    // The bytes as one date's text, when they hold nothing a list reads
    // otherwise, against the plain reading.
    if (text.find('<') == std::string_view::npos && text.find('&') == std::string_view::npos) {
        std::optional<zd::Value> date = zd::PropertyList::read("<date>" + std::string(text) + "</date>");
        std::optional<double> expected = plainDate(text);
        if (date.has_value() != expected.has_value()) std::abort();
        if (date && !(*date == zd::Value(zd::Date{*expected}))) std::abort();
    }
    return 0;
}
