#include "core/codecs/JsonWriter.h"

#include "core/codecs/detail/JsonScan.h"
#include "core/codecs/detail/UTF8.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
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
// nesting limit like the writing itself. One block of the final size is
// also what the heap can hand out again next time without faulting in
// fresh pages: a text grown by doubling leaves a trail of large blocks
// behind that the heap gives back to the kernel.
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

// The text being written. Each piece first makes room for the most it can
// take and is then written through a plain pointer, so a string or a number
// costs one capacity check rather than one per byte or run; the text is cut
// to its length at the end.
class JsonWriter::Output {
public:
    Output(std::string& text, size_t expected) : text_(text) {
        text_.resize(expected);
        next_ = text_.data();
        end_ = next_ + text_.size();
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Where the next bytes go; there is room for `bytes` of them. Commit
    // with advance().
    char* room(size_t bytes) {
        if (static_cast<size_t>(end_ - next_) < bytes) grow(bytes);
        return next_;
    }
    void advance(char* to) { next_ = to; }

    void put(char c) {
        *room(1) = c;
        ++next_;
    }
    void put(const char* bytes, size_t count) {
        std::memcpy(room(count), bytes, count);
        next_ += count;
    }
    void finish() { text_.resize(static_cast<size_t>(next_ - text_.data())); }

private:
    void grow(size_t bytes) {
        size_t used = static_cast<size_t>(next_ - text_.data());
        text_.resize(std::max(text_.size() * 2, used + bytes));
        next_ = text_.data() + used;
        end_ = text_.data() + text_.size();
    }

    std::string& text_;
    char* next_;
    char* end_;
};

std::optional<std::string> JsonWriter::stringWithFragment(const Value& value) {
    clearErrorTrace();
    depth_ = 0;
    std::string json;
    {
        // Escapes aren't counted: a little room for them spares growing (and
        // copying) the whole text near its end.
        size_t estimate = humanReadable_ ? 128 : estimatedLength(value, 0);
        Output output(json, estimate + estimate / 16 + 64);
        if (!appendValue(value, output)) return std::nullopt;
        output.finish();
    }
    return json;
}

bool JsonWriter::appendValue(const Value& value, Output& json) {
    switch (value.type()) {
    case Value::Type::Dictionary: return appendDictionary(value.dictionary(), json);
    case Value::Type::Array: return appendArray(value.array(), json);
    case Value::Type::String: appendString(value.string(), json); return true;
    case Value::Type::Bool: value.boolValue() ? json.put("true", 4) : json.put("false", 5); return true;
    case Value::Type::Integer:
    case Value::Type::Decimal: return appendNumber(value, json);
    case Value::Type::Null: json.put("null", 4); return true;
    case Value::Type::Data:
    case Value::Type::Date: break;
    }
    addErrorWithCode(JSONErrorCode::Unsupported,
                     format("JSON serialisation not supported for %s", typeName(value.type())));
    return false;
}

bool JsonWriter::appendNumber(const Value& value, Output& json) {
    constexpr size_t longest = 32;
    if (value.isInteger()) {
        char* out = json.room(longest);
        json.advance(std::to_chars(out, out + longest, value.integerValue()).ptr);
        return true;
    }
    std::string_view text = value.decimalIf()->text;
    if (isJSONNumber(text)) {
        json.put(text.data(), text.size());
        return true;
    }
    // A decimal whose text JSON can't carry is written by its value; NaN and
    // the infinities have no JSON form at all.
    double d = value.doubleValue();
    if (!std::isfinite(d)) {
        addErrorWithCode(JSONErrorCode::Unsupported, format("JSON serialisation not supported for %.*s", static_cast<int>(text.size()), text.data()));
        return false;
    }
    char* out = json.room(longest);
    json.advance(std::to_chars(out, out + longest, d).ptr);
    return true;
}

void JsonWriter::indent(Output& json) const {
    size_t width = 2 * static_cast<size_t>(depth_);
    char* out = json.room(width + 1);
    *out++ = '\n';
    std::memset(out, ' ', width);
    json.advance(out + width);
}

bool JsonWriter::appendArray(const Array& array, Output& json) {
    if (!enterContainer()) return false;
    json.put('[');
    bool first = true;
    for (const Value& element : array) {
        if (!first) json.put(',');
        first = false;
        if (humanReadable_) indent(json);
        if (!appendValue(element, json)) return false;
    }
    leaveContainer();
    if (humanReadable_ && !array.empty()) indent(json);
    json.put(']');
    return true;
}

bool JsonWriter::appendDictionary(const Dictionary& dictionary, Output& json) {
    if (!enterContainer()) return false;
    json.put('{');
    bool first = true;
    auto appendMember = [&](const Dictionary::Entry& entry) {
        if (!first) json.put(',');
        first = false;
        if (humanReadable_) indent(json);
        appendString(entry.first, json);
        if (humanReadable_)
            json.put(" : ", 3);
        else
            json.put(':');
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
    json.put('}');
    return true;
}

namespace {

// Bytes that end a plain run: the double quote, the backslash, the control
// bytes and every byte of 0x80 and above (checked for well-formed UTF-8).
constexpr auto kSpecialBytes = [] {
    std::array<bool, 256> special{};
    for (int b = 0; b < 256; ++b) special[static_cast<size_t>(b)] = b < 0x20 || b == '"' || b == '\\' || b >= 0x80;
    return special;
}();

// The longest escape (\u00XX) is six bytes for one; a run copied sixteen
// bytes at a time may write up to fifteen more, and a character that
// begins in a piece may end three bytes after it.
constexpr size_t kPieceBytes = 1024;
constexpr size_t pieceRoom(size_t pieceBytes) { return 6 * (pieceBytes + 16 + 3) + 2; }

// Whether none of the eight bytes is special (see kSpecialBytes).
bool plainWord(std::uint64_t bytes) {
    constexpr std::uint64_t ones = ~std::uint64_t{0} / 255, highs = ones * 0x80;
    auto hasZero = [](std::uint64_t x) { return (x - ones) & ~x; };
    std::uint64_t special = bytes | ((bytes - ones * 0x20) & ~bytes) | hasZero(bytes ^ (ones * '"')) |
                            hasZero(bytes ^ (ones * '\\'));
    return (special & highs) == 0;
}

// Copies a short text of 4 to 16 bytes to out when none of its bytes is
// special: two overlapping loads cover it, with no loop.
bool copyPlainShort(const char* text, size_t length, char* out) {
    if (length >= 8) {
        std::uint64_t head, tail;
        std::memcpy(&head, text, 8);
        std::memcpy(&tail, text + length - 8, 8);
        if (!plainWord(head) || !plainWord(tail)) return false;
        if (length > 16) return false;
        std::memcpy(out, &head, 8);
        std::memcpy(out + length - 8, &tail, 8);
        return true;
    }
    std::uint32_t head, tail;
    std::memcpy(&head, text, 4);
    std::memcpy(&tail, text + length - 4, 4);
    if (!plainWord(head | (std::uint64_t{tail} << 32))) return false;
    std::memcpy(out, &head, 4);
    std::memcpy(out + length - 4, &tail, 4);
    return true;
}

// The reader takes "|B64|" at the start of a string or right after an
// escape as its Base64 marker. Where the text itself holds it there, its bar
// is written escaped, so that what is written reads back as the same text.
constexpr std::string_view kBase64Marker = "|B64|";

bool writtenEscaped(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// The first place at or after from where the reader would see the marker, or npos.
size_t markerAt(std::string_view string, size_t from) {
    for (size_t at = string.find(kBase64Marker, from); at != std::string_view::npos;
         at = string.find(kBase64Marker, at + 1)) {
        if (at == 0 || writtenEscaped(static_cast<unsigned char>(string[at - 1]))) return at;
    }
    return std::string_view::npos;
}

} // namespace

// Plain runs, well-formed multi-byte sequences included, are copied whole;
// a byte that starts no well-formed sequence is written as U+FFFD, so the
// output is valid JSON whatever the string holds.
void JsonWriter::appendString(std::string_view string, Output& json) {
    size_t marker = markerAt(string, 0);
    // Most keys and many values are short plain text.
    if (marker == std::string_view::npos && string.size() >= 4 && string.size() <= 16) {
        char* out = json.room(string.size() + 2);
        if (copyPlainShort(string.data(), string.size(), out + 1)) {
            out[0] = '"';
            out[string.size() + 1] = '"';
            json.advance(out + string.size() + 2);
            return;
        }
    }
    json.put('"');
    size_t from = 0;
    for (; marker != std::string_view::npos; marker = markerAt(string, from)) {
        appendStringText(string.substr(from, marker - from), json);
        json.put("\\u007c", 6);
        from = marker + 1;
    }
    appendStringText(string.substr(from), json);
    json.put('"');
}

// The text goes in pieces, so a long string never needs room for six times
// its length at once.
void JsonWriter::appendStringText(std::string_view string, Output& json) {
    const auto* p = reinterpret_cast<const unsigned char*>(string.data());
    const auto* end = p + string.size();
    while (p < end) {
        const auto* pieceEnd = end - p > static_cast<std::ptrdiff_t>(kPieceBytes) ? p + kPieceBytes : end;
        char* out = json.room(pieceRoom(static_cast<size_t>(pieceEnd - p)));
        while (p < pieceEnd) {
            unsigned char c = *p;
            if (!kSpecialBytes[c]) {
#if defined(__SSE2__)
                if (end - p >= 16) {
                    // Copied whole first, kept up to the first byte that needs a look.
                    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), chunk);
                    int mask = detail::stringSpecialMask(chunk);
                    if (mask == 0) {
                        p += 16;
                        out += 16;
                        continue;
                    }
                    int plain = __builtin_ctz(static_cast<unsigned>(mask));
                    p += plain;
                    out += plain;
                    c = *p;
                } else {
                    *out++ = static_cast<char>(c);
                    ++p;
                    continue;
                }
#else
                *out++ = static_cast<char>(c);
                ++p;
                continue;
#endif
            }
            if (c >= 0x80) {
                size_t length = detail::validSequenceLength(p, end);
                if (length > 0) {
                    std::memcpy(out, p, length);
                } else {
                    std::memcpy(out, "\xEF\xBF\xBD", 3); // U+FFFD
                    out += 3;
                    length = detail::invalidSequenceLength(p, end);
                    p += length;
                    continue;
                }
                out += length;
                p += length;
                continue;
            }
            ++p;
            *out++ = '\\';
            switch (c) {
            case '"': *out++ = '"'; break;
            case '\\': *out++ = '\\'; break;
            case '\b': *out++ = 'b'; break;
            case '\t': *out++ = 't'; break;
            case '\n': *out++ = 'n'; break;
            case '\f': *out++ = 'f'; break;
            case '\r': *out++ = 'r'; break;
            default: {
                static const char hex[] = "0123456789abcdef";
                const char escape[5] = {'u', '0', '0', hex[c >> 4], hex[c & 15]};
                std::memcpy(out, escape, 5);
                out += 5;
            }
            }
        }
        json.advance(out);
    }
}

} // namespace zd
