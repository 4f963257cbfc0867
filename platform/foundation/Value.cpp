#include "platform/foundation/Value.h"

#include "platform/foundation/detail/DefaultsJson.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <cstdlib>
#include <stdexcept>
#include <unordered_map>

namespace zd {

// ---------------------------------------------------------------- Decimal

double Decimal::value() const {
    double result = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && (*begin == ' ' || *begin == '+')) ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, result);
    if (ec == std::errc::result_out_of_range) return std::strtod(text.c_str(), nullptr);
    return ptr == begin ? 0.0 : result;
}

// ---------------------------------------------------------------- Dictionary

namespace {
// Dictionaries up to this size are searched in order; that is faster than
// hashing for the small objects that make up most replies.
constexpr size_t kIndexThreshold = 16;

struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};
} // namespace

struct Dictionary::Index {
    std::unordered_map<std::string, size_t, KeyHash, std::equal_to<>> positions;
};

Dictionary::Dictionary() = default;
Dictionary::~Dictionary() = default;
Dictionary::Dictionary(Dictionary&& other) noexcept = default;
Dictionary& Dictionary::operator=(Dictionary&& other) noexcept = default;

Dictionary::Dictionary(std::initializer_list<Entry> entries) {
    entries_.reserve(entries.size());
    for (const Entry& entry : entries) set(entry.first, entry.second);
}

Dictionary::Dictionary(const Dictionary& other) : entries_(other.entries_) { rebuildIndex(); }

Dictionary& Dictionary::operator=(const Dictionary& other) {
    if (this != &other) {
        entries_ = other.entries_;
        rebuildIndex();
    }
    return *this;
}

// The index is kept up to date by every change, never built by a lookup:
// reading a const dictionary from several threads at once must be safe.
// Each key maps to its first position, as the ordered search finds it.
void Dictionary::rebuildIndex() {
    if (entries_.size() <= kIndexThreshold) {
        index_.reset();
        return;
    }
    index_ = std::make_unique<Index>();
    index_->positions.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) index_->positions.emplace(entries_[i].first, i);
}

ptrdiff_t Dictionary::indexOf(std::string_view key) const {
    if (entries_.size() <= kIndexThreshold) {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].first == key) return static_cast<ptrdiff_t>(i);
        return -1;
    }
    auto found = index_->positions.find(key);
    return found == index_->positions.end() ? -1 : static_cast<ptrdiff_t>(found->second);
}

const Value* Dictionary::find(std::string_view key) const {
    ptrdiff_t i = indexOf(key);
    return i < 0 ? nullptr : &entries_[static_cast<size_t>(i)].second;
}

Value* Dictionary::find(std::string_view key) {
    ptrdiff_t i = indexOf(key);
    return i < 0 ? nullptr : &entries_[static_cast<size_t>(i)].second;
}

Value& Dictionary::set(std::string key, Value value) {
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return *existing;
    }
    return appendUnchecked(std::move(key), std::move(value));
}

Value& Dictionary::appendUnchecked(std::string key, Value value) {
    entries_.emplace_back(std::move(key), std::move(value));
    if (index_)
        index_->positions.emplace(entries_.back().first, entries_.size() - 1);
    else if (entries_.size() > kIndexThreshold)
        rebuildIndex();
    return entries_.back().second;
}

bool Dictionary::erase(std::string_view key) {
    ptrdiff_t i = indexOf(key);
    if (i < 0) return false;
    entries_.erase(entries_.begin() + i);
    rebuildIndex();
    return true;
}

void Dictionary::clear() {
    entries_.clear();
    index_.reset();
}

Value& Dictionary::operator[](std::string_view key) {
    if (Value* existing = find(key)) return *existing;
    return appendUnchecked(std::string(key), Value());
}

const Value& Dictionary::operator[](std::string_view key) const {
    const Value* existing = find(key);
    return existing ? *existing : Value::null();
}

std::vector<std::string> Dictionary::keys() const {
    std::vector<std::string> result;
    result.reserve(entries_.size());
    for (const Entry& entry : entries_) result.push_back(entry.first);
    return result;
}

bool operator==(const Dictionary& a, const Dictionary& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a) {
        const Value* other = b.find(key);
        if (!other || !(*other == value)) return false;
    }
    return true;
}

// ---------------------------------------------------------------- Value

namespace {

const std::string emptyString;
const Data emptyData;
const Array emptyArray;
const Dictionary emptyDictionary;

std::string shortestText(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    char buffer[32];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
    return std::string(buffer, ptr);
}

// Reads a leading integer the way the platform's strings do: skips white
// space, takes an optional sign and digits, ignores the rest; saturates.
std::int64_t leadingInteger(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::int64_t result = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        int digit = s[i] - '0';
        if (result > (INT64_MAX - digit) / 10) return negative ? INT64_MIN : INT64_MAX;
        result = result * 10 + digit;
    }
    return negative ? -result : result;
}

double leadingDouble(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

bool stringBool(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] == '0') ++i;
    if (i >= s.size()) return false;
    char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

void describe(std::string& out, const Value& value) {
    switch (value.type()) {
    case Value::Type::Null: out += "null"; break;
    case Value::Type::Bool: out += value.boolValue() ? "true" : "false"; break;
    case Value::Type::Integer:
    case Value::Type::Decimal: out += value.stringValue(); break;
    case Value::Type::String: detail::appendJsonString(out, value.string()); break;
    case Value::Type::Data: {
        static const char hex[] = "0123456789abcdef";
        out += '<';
        for (std::uint8_t byte : value.data()) {
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
        out += '>';
        break;
    }
    case Value::Type::Date: out += "@" + shortestText(value.date().seconds); break;
    case Value::Type::Array: {
        out += '[';
        bool first = true;
        for (const Value& element : value.array()) {
            if (!first) out += ", ";
            first = false;
            describe(out, element);
        }
        out += ']';
        break;
    }
    case Value::Type::Dictionary: {
        out += '{';
        bool first = true;
        for (const auto& [key, element] : value.dictionary()) {
            if (!first) out += ", ";
            first = false;
            detail::appendJsonString(out, key);
            out += ": ";
            describe(out, element);
        }
        out += '}';
        break;
    }
    }
}

// The value as a 64-bit integer when it is one exactly: an integer, or a
// decimal written as a whole number that fits.
std::optional<std::int64_t> exactInteger(const Value& value) {
    if (value.isInteger()) return value.integerValue();
    const Decimal* decimal = value.decimalIf();
    if (!decimal) return std::nullopt;
    const std::string& text = decimal->text;
    std::int64_t whole = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), whole);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return whole;
}

// A decimal numeral reduced to a form in which equal numbers look alike:
// value = 0.digits x 10^exponent, digits without leading or trailing zeros
// (none at all for zero).
struct ExactNumber {
    bool negative = false;
    std::string digits;
    std::int64_t exponent = 0;
    bool operator==(const ExactNumber&) const = default;
};

// Reads the numeral as the decimal reading does (leading spaces and plus
// signs skipped); nothing for text that is no plain numeral, or whose
// exponent is too long to be held.
std::optional<ExactNumber> parseExactNumber(std::string_view text) {
    size_t i = 0, n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '+')) ++i;
    ExactNumber number;
    if (i < n && text[i] == '-') {
        number.negative = true;
        ++i;
    }
    auto isDigit = [&](size_t at) { return at < n && text[at] >= '0' && text[at] <= '9'; };
    size_t wholeDigits = 0;
    bool anyDigit = false;
    for (; isDigit(i); ++i, anyDigit = true) {
        number.digits += text[i];
        ++wholeDigits;
    }
    if (i < n && text[i] == '.') {
        for (++i; isDigit(i); ++i, anyDigit = true) number.digits += text[i];
    }
    if (!anyDigit) return std::nullopt;
    std::int64_t exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        if (!isDigit(i)) return std::nullopt;
        for (; isDigit(i); ++i) {
            exponent = exponent * 10 + (text[i] - '0');
            if (exponent > 1'000'000'000'000'000) return std::nullopt;
        }
        if (negativeExponent) exponent = -exponent;
    }
    if (i != n) return std::nullopt;
    size_t first = number.digits.find_first_not_of('0');
    if (first == std::string::npos) return ExactNumber{}; // zero, whatever its sign
    size_t last = number.digits.find_last_not_of('0');
    number.exponent = exponent + static_cast<std::int64_t>(wholeDigits) - static_cast<std::int64_t>(first);
    number.digits = number.digits.substr(first, last - first + 1);
    return number;
}

std::optional<ExactNumber> exactNumber(const Value& value) {
    if (const Decimal* decimal = value.decimalIf()) return parseExactNumber(decimal->text);
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value.integerValue());
    return parseExactNumber(std::string_view(buffer, static_cast<size_t>(end - buffer)));
}

} // namespace

Value::Value(double d) : storage_(zd::Decimal{shortestText(d)}) {}

const Value& Value::null() {
    static const Value nullValue;
    return nullValue;
}

bool Value::boolValue() const {
    switch (type()) {
    case Type::Bool: return std::get<bool>(storage_);
    case Type::Integer: return std::get<std::int64_t>(storage_) != 0;
    case Type::Decimal: return std::get<zd::Decimal>(storage_).value() != 0;
    case Type::String: return stringBool(std::get<std::string>(storage_));
    default: return false;
    }
}

std::int64_t Value::integerValue() const {
    switch (type()) {
    case Type::Bool: return std::get<bool>(storage_) ? 1 : 0;
    case Type::Integer: return std::get<std::int64_t>(storage_);
    case Type::Decimal: {
        // Ids arrive as decimals: read whole numbers exactly, not through a
        // double that keeps only 53 bits.
        if (auto whole = exactInteger(*this)) return *whole;
        double d = std::get<zd::Decimal>(storage_).value();
        if (std::isnan(d)) return 0;
        if (d >= 9.2233720368547758e18) return INT64_MAX;
        if (d <= -9.2233720368547758e18) return INT64_MIN;
        return static_cast<std::int64_t>(d);
    }
    case Type::String: return leadingInteger(std::get<std::string>(storage_));
    default: return 0;
    }
}

double Value::doubleValue() const {
    switch (type()) {
    case Type::Bool: return std::get<bool>(storage_) ? 1 : 0;
    case Type::Integer: return static_cast<double>(std::get<std::int64_t>(storage_));
    case Type::Decimal: return std::get<zd::Decimal>(storage_).value();
    case Type::String: return leadingDouble(std::get<std::string>(storage_));
    case Type::Date: return std::get<zd::Date>(storage_).seconds;
    default: return 0;
    }
}

std::string Value::stringValue() const {
    switch (type()) {
    case Type::Bool: return std::get<bool>(storage_) ? "1" : "0";
    case Type::Integer: return std::to_string(std::get<std::int64_t>(storage_));
    case Type::Decimal: return std::get<zd::Decimal>(storage_).text;
    case Type::String: return std::get<std::string>(storage_);
    default: return {};
    }
}

const std::string& Value::string() const {
    const auto* s = std::get_if<std::string>(&storage_);
    return s ? *s : emptyString;
}

const Data& Value::data() const {
    const auto* d = std::get_if<zd::Data>(&storage_);
    return d ? *d : emptyData;
}

Date Value::date() const {
    const auto* d = std::get_if<zd::Date>(&storage_);
    return d ? *d : zd::Date{};
}

const Array& Value::array() const {
    const auto* a = std::get_if<zd::Array>(&storage_);
    return a ? *a : emptyArray;
}

const Dictionary& Value::dictionary() const {
    const auto* d = std::get_if<zd::Dictionary>(&storage_);
    return d ? *d : emptyDictionary;
}

std::string& Value::string() {
    if (isNull()) storage_ = std::string();
    if (auto* s = std::get_if<std::string>(&storage_)) return *s;
    throw std::logic_error("Value is not a string");
}

Array& Value::array() {
    if (isNull()) storage_ = zd::Array();
    if (auto* a = std::get_if<zd::Array>(&storage_)) return *a;
    throw std::logic_error("Value is not an array");
}

Dictionary& Value::dictionary() {
    if (isNull()) storage_ = zd::Dictionary();
    if (auto* d = std::get_if<zd::Dictionary>(&storage_)) return *d;
    throw std::logic_error("Value is not a dictionary");
}

const Value& Value::operator[](std::string_view key) const {
    const auto* d = std::get_if<zd::Dictionary>(&storage_);
    return d ? (*d)[key] : null();
}

bool Value::contains(std::string_view key) const {
    const auto* d = std::get_if<zd::Dictionary>(&storage_);
    return d && d->contains(key);
}

const Value& Value::at(size_t index) const {
    const auto* a = std::get_if<zd::Array>(&storage_);
    return a && index < a->size() ? (*a)[index] : null();
}

size_t Value::size() const {
    switch (type()) {
    case Type::Array: return std::get<zd::Array>(storage_).size();
    case Type::Dictionary: return std::get<zd::Dictionary>(storage_).size();
    case Type::Data: return std::get<zd::Data>(storage_).size();
    case Type::String: return std::get<std::string>(storage_).size();
    default: return 0;
    }
}

std::string Value::description() const {
    std::string out;
    describe(out, *this);
    return out;
}

bool operator==(const Value& a, const Value& b) {
    using Type = Value::Type;
    Type ta = a.type(), tb = b.type();
    bool numericA = ta == Type::Integer || ta == Type::Decimal;
    bool numericB = tb == Type::Integer || tb == Type::Decimal;
    if (numericA && numericB) {
        auto wholeA = exactInteger(a), wholeB = exactInteger(b);
        if (wholeA && wholeB) return *wholeA == *wholeB;
        auto exactA = exactNumber(a), exactB = exactNumber(b);
        if (exactA && exactB) return *exactA == *exactB;
        // Texts such as "nan" or "inf" compare by what they read as.
        return a.doubleValue() == b.doubleValue();
    }
    if (ta != tb) return false;
    switch (ta) {
    case Type::Null: return true;
    case Type::Bool: return a.boolValue() == b.boolValue();
    case Type::String: return a.string() == b.string();
    case Type::Data: return a.data() == b.data();
    case Type::Date: return a.date() == b.date();
    case Type::Array: return a.array() == b.array();
    case Type::Dictionary: return a.dictionary() == b.dictionary();
    default: return false;
    }
}

} // namespace zd
