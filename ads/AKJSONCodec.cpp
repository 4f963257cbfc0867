/*
 * Turns JSON text into Value trees and back, with a Reader or Writer made afresh for each call.
 * The Reader is a recursive-descent parser: scanValue picks a scanner by the first character, and
 * the array and dictionary scanners call it again for their contents. The Writer mirrors this,
 * with appendValue recursing through the containers while text gathers in one buffer. Both inherit
 * Failure, so a step that fails records an error and returns false, and the callers pass that
 * false up, some of them wrapping the error, until the public method hands it out and answers
 * nullopt.
 */
#include "ads/AKJSONCodec.h"

#include "core/codecs/detail/JsonScan.h"
#include "core/codecs/detail/UTF8.h"
#include "platform/foundation/Log.h"

#include <algorithm>

namespace zd {

namespace {

// Zero and anything above the ceiling both give the ceiling: 0 and 5000 become 1024, while 512
// stays 512.
std::uint32_t depthLimit(std::uint32_t maxDepth) {
    return maxDepth == 0 || maxDepth > AKJSONCodec::kDepthCeiling ? AKJSONCodec::kDepthCeiling : maxDepth;
}

// Keeps the one error a call hands out; a failure that an outer step
// explains further becomes the underlying error of the outer one.
class Failure {
public:
    // Returns false so that a scanner can record the error and stop in one statement. It replaces
    // an error already kept, so use failWithCause where the inner one matters.
    bool fail(std::int64_t code, std::string message) {
        error_ = Error::withDescription(kAKJSONErrorDomain, code, std::move(message));
        return false;
    }
    // The kept error moves one level down. With a depth limit of 2, the text [[[ fails with 7 in
    // the third array, and the two arrays around it each wrap that, so the caller gets 3, over 3,
    // over 7.
    bool failWithCause(std::int64_t code, std::string message) {
        Error outer = Error::withDescription(kAKJSONErrorDomain, code, std::move(message));
        if (error_) outer.setUnderlyingError(*error_);
        error_ = std::move(outer);
        return false;
    }
    void handOut(std::optional<Error>* error) {
        if (error) *error = error_;
    }

private:
    std::optional<Error> error_;
};

// Vertical tab and form feed count as white space here, beyond the four characters of standard
// JSON.
bool isJSONSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isDigit(const char* p, const char* end) { return p < end && *p >= '0' && *p <= '9'; }

} // namespace

// Scans the text once from c_ to end_, with no going back. It doesn't own the text, which must
// outlive it, and the text needn't end in a NUL, so reading *c_ relies on an earlier check against
// end_. After a failure the position and depth are left as they were, so a Reader serves one call.
class AKJSONCodec::Reader : public Failure {
public:
    Reader(std::string_view text, std::uint32_t maxDepth)
        : c_(text.data()), end_(text.data() + text.size()), limit_(depthLimit(maxDepth)) {}

    // Trailing text is checked before the kind of value, so without allowScalar the text 1 2 fails
    // with 10 and a lone 1 with 4.
    bool read(Value& value, bool allowScalar) {
        if (!scanValue(value)) return false;
        skipWhitespace();
        if (c_ < end_) return fail(10, "Garbage after JSON");
        if (!allowScalar && !value.isArray() && !value.isDictionary()) return fail(4, "Valid fragment, but not JSON");
        return true;
    }

private:
    void skipWhitespace() {
        while (c_ < end_ && isJSONSpace(*c_)) ++c_;
    }

    // On success c_ stands just past the value; white space after it is left to the caller.
    bool scanValue(Value& value) {
        skipWhitespace();
        if (c_ >= end_) return fail(11, "Unexpected end of string");
        switch (*c_) {
        case '"': {
            ++c_;
            std::string string;
            if (!scanRestOfString(string)) return false;
            value = Value(std::move(string));
            return true;
        }
        case '+': return fail(2, "Leading + disallowed in number");
        case '[': ++c_; return scanRestOfArray(value);
        case '{': ++c_; return scanRestOfDictionary(value);
        case 'f': return scanLiteral("false", "Expected 'false'", Value(false), value);
        case 't': return scanLiteral("true", "Expected 'true'", Value(true), value);
        case 'n': return scanLiteral("null", "Expected 'null'", Value(), value);
        default:
            if (*c_ == '-' || (*c_ >= '0' && *c_ <= '9')) return scanNumber(value);
            return fail(3, "Unrecognised leading character");
        }
    }

    bool scanLiteral(std::string_view word, const char* failure, Value literal, Value& value) {
        // The length is compared first so that a cut-off word such as tru at the end of the text
        // isn't read past end_.
        if (static_cast<size_t>(end_ - c_) < word.size() || std::string_view(c_, word.size()) != word)
            return fail(3, failure);
        c_ += word.size();
        value = std::move(literal);
        return true;
    }

    // Called on entry to an array or dictionary; the matching --depth_ comes only on success, as a
    // failure ends the whole read.
    bool enter() {
        if (++depth_ > limit_) return fail(7, "Nested too deep");
        return true;
    }

    // Starts after the opening bracket. The comma is optional: [1 2] gives two elements just as
    // [1,2] does. A comma must still be followed by a value, so [1,] fails with 9, and [1,,2]
    // fails with 3 when scanValue meets the second comma.
    bool scanRestOfArray(Value& value) {
        if (!enter()) return false;
        Array array;
        array.reserve(8);
        for (;;) {
            skipWhitespace();
            if (c_ >= end_) return fail(11, "End of input while parsing array");
            if (*c_ == ']') break;
            Value element;
            if (!scanValue(element)) return failWithCause(3, "Expected value while parsing array");
            array.push_back(std::move(element));
            skipWhitespace();
            if (c_ < end_ && *c_ == ',') {
                ++c_;
                skipWhitespace();
                if (c_ < end_ && *c_ == ']') return fail(9, "Trailing comma disallowed in array");
            }
        }
        ++c_;
        --depth_;
        value = Value(std::move(array));
        return true;
    }

    // Follows the array's pattern with a key and a colon before each value. Commas are optional
    // here too, so {"a":1 "b":2} has two members.
    bool scanRestOfDictionary(Value& value) {
        if (!enter()) return false;
        Dictionary dictionary;
        dictionary.reserve(7);
        for (;;) {
            skipWhitespace();
            if (c_ >= end_) return fail(11, "End of input while parsing object");
            if (*c_ == '}') break;
            std::string key;
            if (*c_ != '"') return fail(3, "Object key string expected");
            ++c_;
            if (!scanRestOfString(key)) return failWithCause(3, "Object key string expected");
            skipWhitespace();
            if (c_ >= end_ || *c_ != ':') return fail(3, "Expected ':' separating key and value");
            ++c_;
            Value member;
            if (!scanValue(member)) return failWithCause(3, format("Object value expected for key: %s", key.c_str()));
            dictionary.set(std::move(key), std::move(member));
            skipWhitespace();
            if (c_ < end_ && *c_ == ',') {
                ++c_;
                skipWhitespace();
                if (c_ < end_ && *c_ == '}') return fail(9, "Trailing comma disallowed in object");
            }
        }
        ++c_;
        --depth_;
        value = Value(std::move(dictionary));
        return true;
    }

    // Starts after the opening quote. Runs of plain characters are copied in one piece up to the
    // next special one, which is then the closing quote, an escape, a bare control character or a
    // byte sequence to be checked as UTF-8.
    bool scanRestOfString(std::string& string) {
        for (;;) {
            const char* special = detail::findStringSpecial(c_, end_);
            string.append(c_, special);
            c_ = special;
            if (c_ >= end_) return fail(11, "Unexpected EOF while parsing string");
            const auto byte = static_cast<unsigned char>(*c_);
            if (byte == '"') {
                ++c_;
                return true;
            }
            if (byte == '\\') {
                if (!scanEscape(string)) return false;
            } else if (byte < 0x20) {
                return fail(5, format("Unescaped control character '0x%x'", byte));
            } else {
                // Bytes that are no UTF-8 read as U+FFFD, so a string never
                // carries malformed text further.
                const auto* p = reinterpret_cast<const unsigned char*>(c_);
                const auto* end = reinterpret_cast<const unsigned char*>(end_);
                if (size_t length = detail::validSequenceLength(p, end)) {
                    string.append(c_, length);
                    c_ += length;
                } else {
                    detail::appendUTF8(string, detail::kReplacementCharacter);
                    c_ += detail::invalidSequenceLength(p, end);
                }
            }
        }
    }

    bool scanEscape(std::string& string) {
        ++c_;
        if (c_ >= end_) return fail(11, "Unexpected EOF while parsing string");
        const char escape = *c_++;
        switch (escape) {
        case '"': case '/': case '\\': string += escape; return true;
        case 'b': string += '\b'; return true;
        case 'f': string += '\f'; return true;
        case 'n': string += '\n'; return true;
        case 'r': string += '\r'; return true;
        case 't': string += '\t'; return true;
        case 'u': return scanUnicode(string);
        default: return fail(8, format("Illegal escape sequence '0x%x'", static_cast<unsigned char>(escape)));
        }
    }

    // Needs exactly four digits, with letters in either case; 00e9 gives 0xE9. The end of the text
    // counts as a missing digit.
    bool scanHexQuad(char32_t& quad) {
        quad = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = c_ < end_ ? hexValue(*c_) : -1;
            if (digit < 0) return fail(6, "Missing hex digit in quad");
            quad = quad * 16 + static_cast<char32_t>(digit);
            ++c_;
        }
        return true;
    }

    bool scanUnicode(std::string& string) {
        char32_t high;
        if (!scanHexQuad(high)) return false;
        // A low surrogate can't come first; other values outside D800 to DBFF are complete in
        // themselves and need no second quad.
        if (high >= 0xDC00 && high <= 0xDFFF) return fail(6, "Invalid high character in surrogate pair");
        if (high < 0xD800 || high > 0xDBFF) {
            detail::appendUTF8(string, high);
            return true;
        }
        char32_t low;
        if (end_ - c_ < 2 || c_[0] != '\\' || c_[1] != 'u') {
            // Recorded only to become the underlying error of the next line.
            fail(6, "Missing hex quad");
            return failWithCause(6, "Missing low character in surrogate pair");
        }
        c_ += 2;
        if (!scanHexQuad(low)) return failWithCause(6, "Missing low character in surrogate pair");
        if (low < 0xDC00 || low > 0xDFFF) return fail(6, "Invalid low surrogate char");
        detail::appendUTF8(string, 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00));
        return true;
    }

    // Only checks the grammar and keeps the text between start and c_, so nothing is rounded or
    // overflows here. 0, -0.5 and 1e+3 pass; 01, 1. and -x fail. The caller has made sure that the
    // first character is a minus or a digit.
    bool scanNumber(Value& value) {
        const char* start = c_;
        if (*c_ == '-') {
            ++c_;
            if (!isDigit(c_, end_)) return fail(2, "No digits after initial minus");
        }
        if (*c_ == '0') {
            ++c_;
            if (isDigit(c_, end_)) return fail(2, "Leading 0 disallowed in number");
        } else {
            while (isDigit(c_, end_)) ++c_;
        }
        if (c_ < end_ && *c_ == '.') {
            ++c_;
            if (!isDigit(c_, end_)) return fail(2, "No digits after decimal point");
            while (isDigit(c_, end_)) ++c_;
        }
        if (c_ < end_ && (*c_ == 'e' || *c_ == 'E')) {
            ++c_;
            if (c_ < end_ && (*c_ == '-' || *c_ == '+')) ++c_;
            if (!isDigit(c_, end_)) return fail(2, "No digits after exponent");
            while (isDigit(c_, end_)) ++c_;
        }
        value = Value::decimal(std::string(start, c_));
        return true;
    }

    const char* c_;
    const char* end_;
    std::uint32_t limit_;
    std::uint32_t depth_ = 0;
};

// Builds the text in json_ as it walks the value. After a failure json_ holds a partial text,
// which stringWithObject drops by not calling take().
class AKJSONCodec::Writer : public Failure {
public:
    Writer(const AKJSONCodec& codec) : codec_(codec), limit_(depthLimit(codec.maxDepth())) { json_.reserve(128); }

    bool write(const Value& value, bool allowScalar) {
        if (!allowScalar && !value.isArray() && !value.isDictionary()) return fail(4, "Not valid type for JSON");
        return appendValue(value);
    }

    std::string take() { return std::move(json_); }

private:
    bool appendValue(const Value& value) {
        switch (value.type()) {
        case Value::Type::Dictionary: return appendDictionary(value.dictionary());
        case Value::Type::Array: return appendArray(value.array());
        case Value::Type::String: appendString(value.string()); return true;
        case Value::Type::Bool: json_ += value.boolValue() ? "true" : "false"; return true;
        case Value::Type::Integer:
        case Value::Type::Decimal: json_ += value.stringValue(); return true;
        case Value::Type::Null: json_ += "null"; return true;
        case Value::Type::Data:
        case Value::Type::Date:
            // No JSON form of their own: written as their description.
            appendString(value.description());
            return true;
        }
        return fail(1, "JSON serialisation not supported for value");
    }

    bool enter() {
        if (++depth_ > limit_) return fail(7, "Nested too deep");
        return true;
    }

    // Two spaces for each open container. Written this way, {"a":[1]} puts "a" after two spaces
    // and 1 after four, as depth_ is 1 and then 2.
    void indent() {
        json_ += '\n';
        json_.append(2 * static_cast<size_t>(depth_), ' ');
    }

    bool appendArray(const Array& array) {
        if (!enter()) return false;
        json_ += '[';
        bool first = true;
        for (const Value& element : array) {
            if (!first) json_ += ',';
            first = false;
            if (codec_.humanReadable()) indent();
            if (!appendValue(element)) return false;
        }
        // Lowered before the indent so that the closing bracket lines up with the line that opened
        // the array; an empty array stays [] on one line.
        --depth_;
        if (codec_.humanReadable() && !array.empty()) indent();
        json_ += ']';
        return true;
    }

    bool appendDictionary(const Dictionary& dictionary) {
        if (!enter()) return false;
        json_ += '{';
        // Sorting pointers leaves the dictionary as it is and copies no values; without sortKeys
        // its own order is kept.
        std::vector<const Dictionary::Entry*> members;
        members.reserve(dictionary.size());
        for (const auto& entry : dictionary) members.push_back(&entry);
        if (codec_.sortKeys())
            std::sort(members.begin(), members.end(), [](auto* a, auto* b) { return a->first < b->first; });
        bool first = true;
        for (const auto* member : members) {
            if (!first) json_ += ',';
            first = false;
            if (codec_.humanReadable()) indent();
            appendString(member->first);
            json_ += codec_.humanReadable() ? " : " : ":";
            // Names the key and puts the inner error beneath, whatever its cause, so a depth
            // failure directly inside a member shows as 1 over 7. appendArray passes inner errors
            // on unwrapped.
            if (!appendValue(member->second))
                return failWithCause(1, format("Unsupported value for key %s in object", std::string{member->first}.c_str()));
        }
        --depth_;
        if (codec_.humanReadable() && !members.empty()) indent();
        json_ += '}';
        return true;
    }

    // Works like scanRestOfString in reverse: copies plain runs whole and treats one special byte
    // or sequence at a time. The slash goes out unescaped, though the reader also takes it
    // escaped.
    void appendString(std::string_view string) {
        json_ += '"';
        const char* p = string.data();
        const char* end = p + string.size();
        for (;;) {
            const char* special = detail::findStringSpecial(p, end);
            json_.append(p, special);
            if (special >= end) break;
            const auto byte = static_cast<unsigned char>(*special);
            // Assumes a one-byte special; the UTF-8 branch below sets p again by the sequence's
            // length.
            p = special + 1;
            switch (byte) {
            case '"': json_ += "\\\""; break;
            case '\\': json_ += "\\\\"; break;
            case '\b': json_ += "\\b"; break;
            case '\t': json_ += "\\t"; break;
            case '\n': json_ += "\\n"; break;
            case '\f': json_ += "\\f"; break;
            case '\r': json_ += "\\r"; break;
            default:
                if (byte < 0x20) {
                    json_ += format("\\u%04x", byte);
                    break;
                }
                // Text above ASCII goes out as it is when it is well formed;
                // bytes that are no UTF-8 go out as the U+FFFD the reader
                // would make of them, so the text reads back as written.
                const auto* at = reinterpret_cast<const unsigned char*>(special);
                const auto* last = reinterpret_cast<const unsigned char*>(end);
                if (size_t length = detail::validSequenceLength(at, last)) {
                    json_.append(special, length);
                    p = special + length;
                } else {
                    detail::appendUTF8(json_, detail::kReplacementCharacter);
                    p = special + detail::invalidSequenceLength(at, last);
                }
            }
        }
        json_ += '"';
    }

    const AKJSONCodec& codec_;
    std::uint32_t limit_;
    std::uint32_t depth_ = 0;
    std::string json_;
};

std::optional<Value> AKJSONCodec::objectWithString(std::optional<std::string_view> text, bool allowScalar,
                                                    std::optional<Error>* error) {
    // An empty text isn't a missing one: it goes to the Reader and fails there with 11.
    if (!text) {
        if (error) *error = Error::withDescription(kAKJSONErrorDomain, 12, "Input was 'nil'");
        return std::nullopt;
    }
    Reader reader(*text, maxDepth_);
    Value value;
    if (reader.read(value, allowScalar)) return value;
    // *error is written only on failure, so a caller should judge by the result and not by an
    // error left from before.
    reader.handOut(error);
    return std::nullopt;
}

std::optional<Value> AKJSONCodec::objectWithString(std::optional<std::string_view> text, std::optional<Error>* error) {
    return objectWithString(text, false, error);
}

std::optional<Value> AKJSONCodec::fragmentWithString(std::optional<std::string_view> text,
                                                      std::optional<Error>* error) {
    return objectWithString(text, true, error);
}

std::optional<std::string> AKJSONCodec::stringWithObject(const Value& value, bool allowScalar,
                                                          std::optional<Error>* error) {
    Writer writer(*this);
    if (writer.write(value, allowScalar)) return writer.take();
    writer.handOut(error);
    return std::nullopt;
}

std::optional<std::string> AKJSONCodec::stringWithObject(const Value& value, std::optional<Error>* error) {
    return stringWithObject(value, false, error);
}

std::optional<std::string> AKJSONCodec::stringWithFragment(const Value& value, std::optional<Error>* error) {
    return stringWithObject(value, true, error);
}

} // namespace zd
