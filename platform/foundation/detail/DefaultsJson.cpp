/*
 * Turns a Value tree into indented JSON text and parses such text back, using one-key tagged
 * objects for the types JSON lacks. Writing is a single recursive pass that appends to one string.
 * Reading takes two passes: Reader first builds a plain tree in which tags are still ordinary
 * dictionaries, then untag walks that tree and replaces them with data, dates and unwrapped
 * dictionaries. Writer, untag and depth check all have to agree on what counts as a tagged object,
 * and the depth check must count levels just as Reader does.
 */
#include "platform/foundation/detail/DefaultsJson.h"

#include "platform/foundation/Base64.h"
#include "platform/foundation/HexDigit.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/detail/Utf8.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace zd::detail {

namespace {

// Deepest level the reader accepts, counting the top value as level 0. It bounds the recursion of
// parse and, since untag walks the tree parse built, of untag too. defaultsJsonCanHoldEntry
// derives its budget from the same constant.
constexpr int maximumDepth = 256;

// Matches the whole text against JSON's number grammar, with i moving forward over each part. The
// writer uses it to decide whether a decimal can go out unquoted, the reader to validate a token.
bool isJsonNumber(std::string_view text) {
    size_t i = 0, n = text.size();
    auto digits = [&] {
        size_t start = i;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
        // False when no digit was found, which is how "-", "1." and "1e" are refused.
        return i > start;
    };
    if (i < n && text[i] == '-') ++i;
    // A leading zero must stand alone: for "01" i stops at 1, no later part matches, and the final
    // comparison with n fails.
    if (i < n && text[i] == '0') ++i;
    else if (!digits()) return false;
    if (i < n && text[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == n;
}

} // namespace

// Sits outside the unnamed namespaces because the header declares it for other files too.
void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    // The unsigned type matters: as a signed char, bytes from 0x80 up would be negative, pass the
    // test for control characters and be escaped instead of copied.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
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

namespace {

// The reserved keys. A key added here also needs a branch in untag, where whatever is neither
// $date nor $data is handled as $dict.
bool isTagKey(std::string_view key) { return key == "$data" || key == "$date" || key == "$dict"; }

// The caller has already placed the cursor, so a value starts without indentation of its own;
// indent is the level its closing bracket returns to.
void writeValue(std::string& out, const Value& value, int indent) {
    auto newline = [&](int level) {
        out += '\n';
        out.append(static_cast<size_t>(level) * 2, ' ');
    };
    switch (value.type()) {
    case Value::Type::Null: out += "null"; break;
    case Value::Type::Bool: out += value.boolValue() ? "true" : "false"; break;
    case Value::Type::Integer: out += std::to_string(value.integerValue()); break;
    case Value::Type::Decimal: {
        std::string_view text = value.decimalIf()->text;
        // A decimal that fits the grammar is copied digit for digit, so 1.10 keeps its last zero.
        if (isJsonNumber(text)) out += text;
        else appendJsonString(out, text); // not a number JSON can carry; keep the text
        break;
    }
    case Value::Type::String: appendJsonString(out, value.string()); break;
    case Value::Type::Data:
        out += "{\"$data\": ";
        appendJsonString(out, base64Encode(value.data()));
        out += '}';
        break;
    case Value::Type::Date: {
        char number[40];
        // JSON has no infinity or NaN, so a date holding one is written as 0 to keep the document
        // parseable.
        double seconds = std::isfinite(value.date().seconds) ? value.date().seconds : 0;
        // Without a precision, to_chars gives the shortest text that parses back to the same
        // double, and it ignores the locale, so the decimal separator is a point.
        auto [end, ec] = std::to_chars(number, number + sizeof number, seconds);
        out += "{\"$date\": ";
        out.append(number, ec == std::errc() ? end : number);
        out += '}';
        break;
    }
    case Value::Type::Array: {
        const Array& array = value.array();
        if (array.empty()) {
            out += "[]";
            break;
        }
        out += '[';
        for (size_t i = 0; i < array.size(); ++i) {
            // The comma goes before each item but the first, since the reader refuses one before a
            // closing bracket.
            if (i) out += ',';
            newline(indent + 1);
            writeValue(out, array[i], indent + 1);
        }
        newline(indent);
        out += ']';
        break;
    }
    case Value::Type::Dictionary: {
        const Dictionary& dictionary = value.dictionary();
        if (dictionary.empty()) {
            out += "{}";
            break;
        }
        // A dictionary {"$date": 5} goes out as {"$dict": {"$date": 5}}, otherwise it would be
        // read as a date. With two or more keys no wrapper is needed, because untag also looks at
        // dictionaries of size one alone.
        bool wrap = dictionary.size() == 1 && isTagKey(dictionary.begin()->first);
        if (wrap) out += "{\"$dict\": ";
        out += '{';
        bool first = true;
        for (const auto& [key, element] : dictionary) {
            if (!first) out += ',';
            first = false;
            newline(indent + 1);
            appendJsonString(out, key);
            out += ": ";
            writeValue(out, element, indent + 1);
        }
        newline(indent);
        out += '}';
        if (wrap) out += '}';
        break;
    }
    }
}

// Recursive descent parser over a view of the text, which must outlive it. pos_ is the next unread
// byte and never passes the end; error_ holds the first failure. Each parsing method leaves pos_
// just after what it consumed, so callers carry on from there.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::optional<Value> document(std::string* error) {
        std::optional<Value> value = parse(0);
        skipSpace();
        // Trailing white space is fine, anything else is not: "1 2" parses 1 and is then refused
        // at offset 2.
        if (value && pos_ != text_.size()) fail("text after the value");
        if (!value || !error_.empty()) {
            // The offset is where scanning stopped, which for a bad number is the end of the token
            // rather than its start.
            if (error) *error = format("%s at offset %zu", error_.c_str(), pos_);
            return std::nullopt;
        }
        return value;
    }

private:
    // Keeps the first reason, so a later call can't hide the original cause. The empty result lets
    // callers fail and return in one statement.
    std::optional<Value> fail(const char* why) {
        if (error_.empty()) error_ = why;
        return std::nullopt;
    }
    void skipSpace() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' ||
                                       text_[pos_] == '\t'))
            ++pos_;
    }
    // Moves pos_ on a full match and leaves it alone otherwise, so alternatives can be tried in
    // turn. Near the end substr yields a shorter piece, which doesn't match.
    bool consume(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    std::optional<Value> parse(int depth) {
        if (depth > maximumDepth) return fail("nesting too deep");
        skipSpace();
        if (pos_ >= text_.size()) return fail("unexpected end");
        char c = text_[pos_];
        if (c == '{') return object(depth);
        if (c == '[') return array(depth);
        if (c == '"') {
            std::optional<std::string> s = string();
            if (!s) return std::nullopt;
            return Value(std::move(*s));
        }
        if (consume("true")) return Value(true);
        if (consume("false")) return Value(false);
        if (consume("null")) return Value();
        // Whatever matched nothing above lands here, so an unknown word or a stray bracket is
        // reported as a bad number.
        return number();
    }

    std::optional<Value> number() {
        size_t start = pos_;
        // Gathers greedily and leaves the grammar to isJsonNumber: "1-2" is taken as one token and
        // refused whole.
        while (pos_ < text_.size() && std::string_view("+-0123456789.eE").find(text_[pos_]) != std::string_view::npos)
            ++pos_;
        std::string_view token = text_.substr(start, pos_ - start);
        if (!isJsonNumber(token)) return fail("bad number");
        if (token.find_first_of(".eE") == std::string_view::npos) {
            std::int64_t integer = 0;
            auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), integer);
            // An integer outside 64 bits, such as 9223372036854775808, fails here and falls
            // through to a decimal with its exact text.
            if (ec == std::errc() && end == token.data() + token.size()) return Value(integer);
        }
        return Value::decimal(std::string(token));
    }

    std::optional<unsigned> hex4() {
        if (pos_ + 4 > text_.size()) return std::nullopt;
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            int d = hexDigitValue(text_[pos_++]);
            if (d < 0) return std::nullopt;
            code = code * 16 + static_cast<unsigned>(d);
        }
        return code;
    }

    std::optional<std::string> string() {
        // Callers have checked that pos_ is at the quote.
        ++pos_; // opening quote
        std::string out;
        while (pos_ < text_.size()) {
            char c = text_[pos_++];
            if (c == '"') return out;
            if (static_cast<unsigned char>(c) < 0x20) {
                fail("control character in string");
                return std::nullopt;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            // Text that ends right after a backslash leaves the loop and is reported as
            // unterminated.
            if (pos_ >= text_.size()) break;
            char e = text_[pos_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                std::optional<unsigned> code = hex4();
                if (!code) {
                    fail("bad \\u escape");
                    return std::nullopt;
                }
                if (*code >= 0xD800 && *code < 0xDC00) {
                    std::optional<unsigned> low;
                    if (consume("\\u") && (low = hex4()) && *low >= 0xDC00 && *low < 0xE000) {
                        *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
                    } else {
                        fail("unpaired surrogate");
                        return std::nullopt;
                    }
                } else if (*code >= 0xDC00 && *code < 0xE000) {
                    fail("unpaired surrogate");
                    return std::nullopt;
                }
                appendUtf8(out, static_cast<char32_t>(*code));
                break;
            }
            default: fail("bad escape"); return std::nullopt;
            }
        }
        fail("unterminated string");
        return std::nullopt;
    }

    std::optional<Value> array(int depth) {
        ++pos_;
        Array items;
        skipSpace();
        if (consume("]")) return Value(std::move(items));
        for (;;) {
            // After a comma this demands another value, so "[1,]" fails at the bracket.
            std::optional<Value> item = parse(depth + 1);
            if (!item) return std::nullopt;
            items.push_back(std::move(*item));
            skipSpace();
            if (consume(",")) continue;
            if (consume("]")) return Value(std::move(items));
            return fail("expected , or ]");
        }
    }

    std::optional<Value> object(int depth) {
        ++pos_;
        Dictionary entries;
        skipSpace();
        if (consume("}")) return Value(std::move(entries));
        for (;;) {
            skipSpace();
            if (pos_ >= text_.size() || text_[pos_] != '"') return fail("expected a key");
            std::optional<std::string> key = string();
            if (!key) return std::nullopt;
            skipSpace();
            if (!consume(":")) return fail("expected :");
            std::optional<Value> element = parse(depth + 1);
            if (!element) return std::nullopt;
            entries.set(std::move(*key), std::move(*element));
            skipSpace();
            if (consume(",")) continue;
            if (consume("}")) return Value(std::move(entries));
            return fail("expected , or }");
        }
    }

    std::string_view text_;
    size_t pos_ = 0;
    std::string error_;
};

// Turns the tagged objects of a parsed document back into data, dates and
// the dictionaries that were wrapped because they looked like tags.
std::optional<Value> untag(Value value, std::string& error) {
    if (value.isArray()) {
        for (Value& element : value.mutableArray()) {
            // The element is moved out and its decoded form moved back into the same slot. After a
            // failure the tree is left half moved, which is harmless because this call owns it and
            // drops it.
            std::optional<Value> decoded = untag(std::move(element), error);
            if (!decoded) return std::nullopt;
            element = std::move(*decoded);
        }
        return value;
    }
    if (!value.isDictionary()) return value;
    Dictionary& entries = value.mutableDictionary();
    if (entries.size() == 1 && isTagKey(entries.begin()->first)) {
        auto& [tag, content] = *entries.begin();
        if (tag == "$date") {
            // The comma operator stores the reason first and then returns the empty result.
            if (!content.isNumber()) return error = "bad $date", std::nullopt;
            return Value(Date{content.doubleValue()});
        }
        if (tag == "$data") {
            std::optional<Data> bytes = content.isString() ? base64Decode(content.string()) : std::nullopt;
            if (!bytes) return error = "bad $data", std::nullopt;
            return Value(std::move(*bytes));
        }
        if (!content.isDictionary()) return error = "bad $dict", std::nullopt;
        // The wrapped dictionary's own keys are literal; only its values are decoded.
        Value body = std::move(content);
        // Calling untag on body itself would take its single reserved key for a tag again, so the
        // loop goes straight to the values. {"$dict": {"$date": 5}} thus yields a dictionary, not
        // a date.
        for (auto& [key, element] : body.mutableDictionary()) {
            std::optional<Value> decoded = untag(std::move(element), error);
            if (!decoded) return std::nullopt;
            element = std::move(*decoded);
        }
        return body;
    }
    for (auto& [key, element] : entries) {
        std::optional<Value> decoded = untag(std::move(element), error);
        if (!decoded) return std::nullopt;
        element = std::move(*decoded);
    }
    return value;
}

// Whether value, written with the nesting writeValue gives it, stays within
// `levels` more levels of the reader; descends no further than that.
bool fitsWithin(const Value& value, int levels) {
    // Checked before looking at the value, so the recursion stops one step past the budget however
    // deep the tree goes.
    if (levels < 0) return false;
    switch (value.type()) {
    case Value::Type::Data:
    case Value::Type::Date: return levels >= 1; // the tag object around a scalar
    case Value::Type::Array:
        for (const Value& element : value.array())
            if (!fitsWithin(element, levels - 1)) return false;
        return true;
    case Value::Type::Dictionary: {
        const Dictionary& dictionary = value.dictionary();
        if (dictionary.size() == 1 && isTagKey(dictionary.begin()->first)) --levels; // the "$dict" wrapper
        for (const auto& [key, element] : dictionary)
            if (!fitsWithin(element, levels - 1)) return false;
        return levels >= 0;
    }
    default: return true;
    }
}

} // namespace

bool defaultsJsonCanHoldEntry(const Value& value) {
    // The top dictionary is level 0, its entries level 1.
    return fitsWithin(value, maximumDepth - 1);
}

// Nesting isn't checked here; defaultsJsonCanHoldEntry answers that for an entry beforehand.
std::string writeDefaultsJson(const Value& value) {
    std::string out;
    writeValue(out, value, 0);
    out += '\n';
    return out;
}

// On success *error is left untouched. Syntax errors carry an offset; errors from untag don't, as
// the tree no longer knows its place in the text.
std::optional<Value> readDefaultsJson(std::string_view text, std::string* error) {
    std::optional<Value> document = Reader(text).document(error);
    if (!document) return std::nullopt;
    std::string reason;
    std::optional<Value> decoded = untag(std::move(*document), reason);
    if (!decoded && error) *error = reason;
    return decoded;
}

} // namespace zd::detail
