/*
 * Turns reply text into an envelope that is a JSON object or nothing, and its loosely typed fields
 * into values a screen can show. Parsing is bounded by MaxElements; text that cannot be read, or
 * whose top value is no object, leaves an empty Value, which isParsed() reports as false.
 * passOnSharedKeys() hands the ads flag and the clamped counts to the rest of the program. The
 * functions in reply keep no state, and those that print numbers clamp them again first.
 */
#include "core/addon/AddonReply.h"

#include "core/codecs/JsonParser.h"
#include "core/state/DataManager.h"
#include "net/NKHTTPRequest.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIAlertView.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace zd {

bool AddonReply::holdsTooManyElements(std::string_view text) {
    // Every element starts at a byte of its own: a text no longer than the
    // limit cannot pass it.
    if (text.size() <= MaxElements) return false;
    JsonParser parser;
    parser.setMaxElements(MaxElements);
    if (parser.scanString(text)) return false;
    // A scan also fails on malformed text, so the trace is searched for the one code that means
    // the limit was passed; text broken in another way gives false.
    const std::vector<Error>& trace = parser.errorTrace();
    return std::any_of(trace.begin(), trace.end(), [](const Error& error) {
        return error.code() == static_cast<std::int64_t>(JSONErrorCode::TooManyElements);
    });
}

AddonReply AddonReply::parse(std::string_view text) {
    JsonParser parser;
    parser.setMaxElements(MaxElements);
    std::optional<Value> value = parser.objectWithString(text);
    // Logged only when no value could be read; a readable array or number becomes an empty
    // envelope without a log line.
    if (!value) zlog("-AddonReply unreadable. Error trace is: %s", JsonBase::describeErrorTrace(parser.errorTrace()).c_str());
    return AddonReply(value && value->isDictionary() ? std::move(*value) : Value());
}

AddonReply AddonReply::parse(const NKHTTPRequest& request) {
    std::optional<std::string> text = request.responseString();
    return text ? parse(*text) : AddonReply(Value());
}

Value AddonReply::counts() const {
    Dictionary counts;
    for (const char* key : {"pm_notices", "sub_notices"})
        if (const Value* count = envelope_.dictionary().find(key))
            counts.set(key, count->isNull() ? Value() : Value(reply::count(*count)));
    return counts;
}

void AddonReply::passOnSharedKeys() const {
    if (const Value* ads = envelope_.dictionary().find("ads"))
        DataManager::sharedDataManager()->setShowAds(ads->integerValue());
    // Posted even when the reply has neither count, so listeners have to expect an empty
    // dictionary.
    NotificationCenter::defaultCenter().post(SetCountsNotification, nullptr, counts());
}

void showErrorAlert(const std::string& message) {
    make<UIAlertView>(localizedString("Error"), message, Weak<UIAlertViewDelegate>(), localizedString("OK"))->show();
}

namespace reply {

namespace {

// A double brought into 0...kMaxCount, the fraction cut off; NaN is 0.
std::int64_t clampedCount(double value) {
    // Written as a negation because comparing NaN with > is false, so NaN ends here as well. The
    // upper bound is tested before the cast, since casting a double beyond the integer's range is
    // undefined.
    if (!(value > 0)) return 0;
    if (value >= static_cast<double>(kMaxCount)) return kMaxCount;
    return static_cast<std::int64_t>(value);
}

} // namespace

Array rows(const Value& list) {
    Array kept;
    if (!list.isArray()) return kept;
    std::copy_if(list.array().begin(), list.array().end(), std::back_inserter(kept),
                 [](const Value& element) { return element.isDictionary(); });
    return kept;
}

Array elements(const Value& list) { return list.isArray() ? list.array() : Array(); }

std::optional<std::int64_t> countIf(const Value& value) {
    switch (value.type()) {
    case Value::Type::Bool:
    case Value::Type::Integer: return std::clamp<std::int64_t>(value.integerValue(), 0, kMaxCount);
    case Value::Type::Decimal: return clampedCount(value.doubleValue());
    case Value::Type::String: {
        std::optional<double> leading = Value::leadingNumber(value.string());
        if (!leading) return std::nullopt;
        return clampedCount(*leading);
    }
    default: return std::nullopt;
    }
}

std::int64_t count(const Value& value) { return countIf(value).value_or(0); }

std::int64_t sumOfCounts(std::int64_t a, std::int64_t b) {
    // Each side is clamped before adding, so the sum is at most 4294967294 and cannot overflow; -3
    // and 5 give 5.
    const std::int64_t sum = std::clamp<std::int64_t>(a, 0, kMaxCount) + std::clamp<std::int64_t>(b, 0, kMaxCount);
    return std::min(sum, kMaxCount);
}

std::optional<double> number(const Value& value) {
    std::optional<double> read;
    switch (value.type()) {
    case Value::Type::Bool:
    case Value::Type::Integer:
    case Value::Type::Decimal: read = value.doubleValue(); break;
    case Value::Type::String: read = Value::leadingNumber(value.string()); break;
    default: break;
    }
    if (!read || !std::isfinite(*read)) return std::nullopt;
    return read;
}

std::string countText(std::int64_t count) { return std::to_string(std::clamp<std::int64_t>(count, 0, kMaxCount)); }

std::string countOrText(const Value& value) {
    if (value.isInteger() || value.isDecimal()) return countText(count(value));
    return value.stringValue();
}

std::string numberText(double number) {
    const double most = static_cast<double>(kMaxCount);
    // NaN is handled apart, since clamp needs values that can be ordered.
    const double shown = std::isnan(number) ? 0.0 : std::clamp(number, -most, most);
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%.2f", shown);
    std::string result(text, static_cast<size_t>(std::max(length, 0)));
    while (result.back() == '0') result.pop_back();
    // Two decimals are always printed, so trimming zeros stops at the point at the latest: 50.00
    // becomes "50." and then "50", and 100 keeps its own zeros.
    if (result.back() == '.') result.pop_back();
    // -0.001 prints as "-0.00" and is trimmed to "-0".
    return result == "-0" ? "0" : result;
}

std::string dateText(const Value& value) {
    if (!value.isString()) return {};
    std::string_view text = value.string();
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (text.empty() || text.size() > kMaxDateTextBytes) return {};
    if (std::any_of(text.begin(), text.end(), [](char c) {
            // Where char is signed, a byte of 0x80 or above, as in UTF-8 letters, would be
            // negative and pass for a control character.
            auto byte = static_cast<unsigned char>(c);
            return byte < 0x20 || byte == 0x7F;
        }))
        return {};
    // A number by itself, in any spelling a number of seconds takes.
    std::string_view magnitude = text.front() == '-' || text.front() == '+' ? text.substr(1) : text;
    double number = 0;
    const auto [end, error] = std::from_chars(magnitude.data(), magnitude.data() + magnitude.size(), number);
    // The number has to take up the whole text: "12 Mar" stops after 12 and goes on. Out of range
    // still means a number, such as "1e400". The sign was removed because from_chars accepts no
    // leading plus.
    if (!magnitude.empty() && end == magnitude.data() + magnitude.size() &&
        (error == std::errc() || error == std::errc::result_out_of_range))
        return {};
    size_t run = 0;
    for (char c : text) {
        // Anything but a digit resets the run: "12 Mar 2024" reaches 4 and passes, "20240312"
        // reaches 5 and gives no date.
        run = c >= '0' && c <= '9' ? run + 1 : 0;
        if (run > 4) return {};
    }
    return std::string(text);
}

} // namespace reply

} // namespace zd
