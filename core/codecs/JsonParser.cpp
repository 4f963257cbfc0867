#include "core/codecs/JsonParser.h"

#include "core/codecs/TextCodecs.h"
#include "core/codecs/detail/JsonScan.h"
#include "core/codecs/detail/UTF8.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <cstring>

namespace zd {

namespace {

constexpr std::string_view kBase64Marker = "|B64|";

// Space, tab, line feed, vertical tab, form feed and carriage return.
constexpr bool isWhitespace(unsigned char b) { return b == ' ' || (b >= '\t' && b <= '\r'); }

bool isDigit(const char* p, const char* end) { return p < end && *p >= '0' && *p <= '9'; }

int hexDigitValue(unsigned char b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return -1;
}

} // namespace

// ---------------------------------------------------------------- top level

std::optional<Value> JsonParser::objectWithString(std::optional<std::string_view> text) {
    if (text) {
        if (text->starts_with("\xEF\xBB\xBF")) {
            text->remove_prefix(3);
        } else if (text->starts_with("\xC3\xAF")) {
            // A byte-order mark that went through a Latin-1 decoding reads as
            // three characters beginning with U+00EF.
            size_t i = 0;
            for (int n = 0; n < 3 && i < text->size(); ++n) detail::nextCodePoint(*text, i);
            text->remove_prefix(i);
        }
    }
    std::optional<Value> value = fragmentWithString(text);
    if (value && !value->isDictionary() && !value->isArray()) {
        addErrorWithCode(JSONErrorCode::NotContainer, "Valid fragment, but not JSON");
        return std::nullopt;
    }
    return value;
}

std::optional<Value> JsonParser::fragmentWithString(std::optional<std::string_view> text) {
    Bits value;
    if (!read(text, value, true)) {
        arena_.reset();
        return std::nullopt;
    }
    return detail::ValueBuilder::root(value, std::move(arena_));
}

bool JsonParser::scanString(std::optional<std::string_view> text) {
    Bits value;
    return read(text, value, false);
}

bool JsonParser::read(std::optional<std::string_view> text, Bits& value, bool build) {
    clearErrorTrace();
    base64_ = false;
    // A scan reads the whole text as an overlong list's skipped elements
    // are read: as strictly, building nothing.
    skipping_ = build ? 0 : 1;
    elements_ = 0;
    arena_.reset();
    if (!text) {
        addErrorWithCode(JSONErrorCode::NoInput, "Input was 'nil'");
        return false;
    }
    depth_ = 0;
    c_ = text->data();
    // The text ends at its first NUL byte, as a C string would.
    const void* nul = text->empty() ? nullptr : std::memchr(c_, 0, text->size());
    end_ = nul ? static_cast<const char*>(nul) : c_ + text->size();

    // Chunks of about half the text, up to 64 KB: few blocks for a large
    // reply, little left unused after a small one.
    if (build)
        arena_ = std::make_unique<detail::Arena>(std::min<size_t>(text->size() / 2, detail::Arena::kLargeChunkSize));
    items_.clear();
    members_.clear();
    bool scanned = scanValue(value);
    if (scanned && !scanIsAtEnd()) {
        addErrorWithCode(JSONErrorCode::TrailingGarbage, "Garbage after JSON");
        scanned = false;
    }
    return scanned;
}

// ---------------------------------------------------------------- values

void JsonParser::skipWhitespace() {
    while (c_ < end_ && isWhitespace(static_cast<unsigned char>(*c_))) ++c_;
}

bool JsonParser::scanIsAtEnd() {
    skipWhitespace();
    return c_ == end_;
}

bool JsonParser::scanValue(Bits& value) {
    skipWhitespace();
    if (c_ == end_) {
        addErrorWithCode(JSONErrorCode::UnexpectedEnd, "Unexpected end of string");
        return false;
    }
    char lead = *c_++;
    switch (lead) {
    case '"': {
        std::string_view text;
        if (!scanRestOfString(text)) return false;
        if (!skipping_) value = detail::ValueBuilder::string(*arena_, text);
        return true;
    }
    case '{': return scanRestOfDictionary(value);
    case '[': return scanRestOfArray(value);
    case 't':
        value = detail::ValueBuilder::boolean(true);
        return scanLiteral("rue", "Expected 'true'");
    case 'f':
        value = detail::ValueBuilder::boolean(false);
        return scanLiteral("alse", "Expected 'false'");
    case 'n':
        value = detail::ValueBuilder::null();
        return scanLiteral("ull", "Expected 'null'");
    case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
        --c_;
        return scanNumber(value);
    case '+':
        addErrorWithCode(JSONErrorCode::BadNumber, "Leading + disallowed in number");
        return false;
    default:
        addErrorWithCode(JSONErrorCode::BadStructure, "Unrecognised leading character");
        return false;
    }
}

[[gnu::noinline]] bool JsonParser::scanLiteral(std::string_view rest, const char* failure) {
    if (static_cast<size_t>(end_ - c_) >= rest.size() && std::memcmp(c_, rest.data(), rest.size()) == 0) {
        c_ += rest.size();
        return true;
    }
    addErrorWithCode(JSONErrorCode::BadStructure, failure);
    return false;
}

[[gnu::noinline]] bool JsonParser::scanNumber(Bits& value) {
    const char* start = c_;
    if (at('-')) ++c_;
    if (at('0')) {
        ++c_;
        if (isDigit(c_, end_)) {
            addErrorWithCode(JSONErrorCode::BadNumber, "Leading 0 disallowed in number");
            return false;
        }
    } else {
        if (!isDigit(c_, end_)) {
            addErrorWithCode(JSONErrorCode::BadNumber, "No digits after initial minus");
            return false;
        }
        while (isDigit(c_, end_)) ++c_;
    }
    if (at('.')) {
        ++c_;
        if (!isDigit(c_, end_)) {
            addErrorWithCode(JSONErrorCode::BadNumber, "No digits after decimal point");
            return false;
        }
        while (isDigit(c_, end_)) ++c_;
    }
    if (at('e') || at('E')) {
        ++c_;
        if (at('+') || at('-')) ++c_;
        if (!isDigit(c_, end_)) {
            addErrorWithCode(JSONErrorCode::BadNumber, "No digits after exponent");
            return false;
        }
        while (isDigit(c_, end_)) ++c_;
    }
    if (!skipping_)
        value = detail::ValueBuilder::decimal(*arena_, std::string_view(start, static_cast<size_t>(c_ - start)));
    return true;
}

// ---------------------------------------------------------------- strings

// Answers a view of the string's text: of the input itself when the string
// is one plain run, else of scratch_, valid until the next string is scanned.
[[gnu::noinline]] bool JsonParser::scanRestOfString(std::string_view& text) {
    base64_ = false;
    // Text is collected in scratch_ only once the string turns out to need
    // more than one plain run.
    bool collecting = false;
    bool markerCheck = true; // at the start of an unescaped run
    const char* run = c_;

    auto flushRun = [&] {
        if (!collecting) {
            scratch_.clear();
            collecting = true;
        }
        scratch_.append(run, c_);
    };

    for (;;) {
        if (markerCheck) {
            markerCheck = false;
            if (static_cast<size_t>(end_ - c_) >= kBase64Marker.size() &&
                std::memcmp(c_, kBase64Marker.data(), kBase64Marker.size()) == 0) {
                base64_ = true;
                c_ += kBase64Marker.size();
                run = c_;
            }
        }
        c_ = detail::findStringSpecial(c_, end_);
        if (c_ == end_) {
            addErrorWithCode(JSONErrorCode::UnexpectedEnd, "Unexpected EOF while parsing string");
            return false;
        }
        auto byte = static_cast<unsigned char>(*c_);
        if (byte >= 0x80) {
            size_t length = detail::validSequenceLength(reinterpret_cast<const unsigned char*>(c_),
                                                        reinterpret_cast<const unsigned char*>(end_));
            if (length > 0) {
                c_ += length;
                continue;
            }
            // Bytes that are no UTF-8 become U+FFFD, one per byte, so every
            // string the parser hands out is well formed.
            flushRun();
            detail::appendUTF8(scratch_, detail::kReplacementCharacter);
            run = ++c_;
            continue;
        }
        if (byte == '"') {
            if (collecting) {
                scratch_.append(run, c_);
                text = scratch_;
            } else {
                text = std::string_view(run, static_cast<size_t>(c_ - run));
            }
            ++c_;
            return true;
        }
        if (byte != '\\') {
            addErrorWithCode(JSONErrorCode::ControlCharacter, format("Unescaped control character '0x%x'", byte));
            return false;
        }

        flushRun();
        if (++c_ == end_) {
            addErrorWithCode(JSONErrorCode::UnexpectedEnd, "Unexpected EOF while parsing string");
            return false;
        }
        auto escape = static_cast<unsigned char>(*c_++);
        switch (escape) {
        case '"':
        case '/':
        case '\\': scratch_ += static_cast<char>(escape); break;
        case 'b': scratch_ += '\b'; break;
        case 'f': scratch_ += '\f'; break;
        case 'n': scratch_ += '\n'; break;
        case 'r': scratch_ += '\r'; break;
        case 't': scratch_ += '\t'; break;
        case 'u': {
            char32_t character = 0;
            UnicodeEscape escaped = scanUnicodeChar(character);
            if (escaped != UnicodeEscape::Broken) {
                if (escaped == UnicodeEscape::LoneSurrogate)
                    addErrorWithCode(JSONErrorCode::BadUnicode, "Broken unicode character");
                detail::appendUTF8(scratch_, character);
                break;
            }
            addErrorWithCode(JSONErrorCode::BadUnicode, "Broken unicode character");
            // The parse goes on: the byte the failed escape stopped on is
            // read again as plain text, without a marker test.
            --c_;
            run = c_;
            continue;
        }
        default: {
            // A byte of 0x80 and above prints as a sign-extended 16-bit unit.
            unsigned shown = escape >= 0x80 ? 0xFF00u | escape : escape;
            addErrorWithCode(JSONErrorCode::IllegalEscape, format("Illegal escape sequence '0x%x'", shown));
            return false;
        }
        }
        run = c_;
        markerCheck = true;
    }
}

bool JsonParser::scanHexQuad(char32_t& quad) {
    quad = 0;
    for (int i = 0; i < 4; ++i) {
        // The end of the text is never stepped over.
        int digit = c_ < end_ ? hexDigitValue(static_cast<unsigned char>(*c_)) : -1;
        if (c_ < end_) ++c_;
        if (digit < 0) {
            addErrorWithCode(JSONErrorCode::BadUnicode, "Missing hex digit in quad");
            return false;
        }
        quad = quad * 16 + static_cast<char32_t>(digit);
    }
    return true;
}

namespace {

// Four hex digits at p, read without recording anything: the low half of a
// surrogate pair is only looked at, so that whatever follows a lone high
// half is read again as usual.
bool peekHexQuad(const char* p, const char* end, char32_t& quad) {
    if (end - p < 4) return false;
    quad = 0;
    for (int i = 0; i < 4; ++i) {
        int digit = hexDigitValue(static_cast<unsigned char>(p[i]));
        if (digit < 0) return false;
        quad = quad * 16 + static_cast<char32_t>(digit);
    }
    return true;
}

} // namespace

JsonParser::UnicodeEscape JsonParser::scanUnicodeChar(char32_t& character) {
    char32_t high = 0;
    if (!scanHexQuad(high)) {
        addErrorWithCode(JSONErrorCode::BadUnicode, "Missing hex quad");
        return UnicodeEscape::Broken;
    }
    // A lone surrogate stands for no character: it becomes U+FFFD and the
    // text after it is read on from the end of its own escape.
    character = detail::kReplacementCharacter;
    if (high >= 0xD800 && high <= 0xDBFF) {
        char32_t low = 0;
        if (!(end_ - c_ >= 2 && c_[0] == '\\' && c_[1] == 'u' && peekHexQuad(c_ + 2, end_, low))) {
            addErrorWithCode(JSONErrorCode::BadUnicode, "Missing low character in surrogate pair");
            return UnicodeEscape::LoneSurrogate;
        }
        if (low < 0xDC00 || low > 0xDFFF) {
            addErrorWithCode(JSONErrorCode::BadUnicode, "Invalid low surrogate char");
            return UnicodeEscape::LoneSurrogate;
        }
        c_ += 6;
        character = 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
        return UnicodeEscape::Character;
    }
    if (high >= 0xDC00 && high <= 0xDFFF) {
        addErrorWithCode(JSONErrorCode::BadUnicode, "Invalid high character in surrogate pair");
        return UnicodeEscape::LoneSurrogate;
    }
    character = high;
    return UnicodeEscape::Character;
}

[[gnu::noinline]] void JsonParser::decodeBase64(Bits& string) {
    std::string_view text = detail::ValueBuilder::stringView(string);
    size_t length = EstimateBas64DecodedDataSize(text.size()) + 1;
    std::string decoded(length, '\0');
    if (!Base64DecodeData(text.data(), text.size(), decoded.data(), &length)) return;
    decoded.resize(length);
    if (detail::isValidUTF8(decoded)) string = detail::ValueBuilder::string(*arena_, decoded);
}

// ---------------------------------------------------------------- containers

// Elements are collected on items_ and stored together once the array
// closes; nested containers use the stack above them meanwhile.
bool JsonParser::scanRestOfArray(Bits& value) {
    if (!enterContainer()) return false;
    size_t base = items_.size();
    for (;;) {
        if (c_ == end_) {
            addErrorWithCode(JSONErrorCode::UnexpectedEnd, "End of input while parsing array");
            return false;
        }
        skipWhitespace();
        if (at(']')) {
            ++c_;
            if (!skipping_) value = detail::ValueBuilder::array(*arena_, items_.data() + base, items_.size() - base);
            items_.resize(base);
            leaveContainer();
            return true;
        }
        if (++elements_ > maxElements_) {
            addErrorWithCode(JSONErrorCode::TooManyElements, format("More than %zu array elements", maxElements_));
            return false;
        }
        Bits element;
        const bool kept = !skipping_ && items_.size() - base < maxArrayElements_;
        if (!kept) ++skipping_;
        const bool scanned = scanValue(element);
        if (!kept) --skipping_;
        if (!scanned) {
            addErrorWithCode(JSONErrorCode::BadStructure, "Expected value while parsing array");
            return false;
        }
        if (kept) items_.push_back(element);
        if (!scanSeparator(']', "Trailing comma disallowed in array")) return false;
    }
}

[[gnu::noinline]] void JsonParser::addMemberValueError(std::string_view key) {
    addErrorWithCode(JSONErrorCode::BadStructure,
                     format("Object value expected for key: %.*s", static_cast<int>(key.size()), key.data()));
}

namespace {

// A 64-bit filter of the keys met so far in one object: a key whose bit is
// not yet set can't be a repeat, so most members skip the lookup.
class KeyFilter {
public:
    bool mayContain(std::string_view key) const { return (bits_ & bitOf(key)) != 0; }
    void add(std::string_view key) { bits_ |= bitOf(key); }

private:
    static std::uint64_t bitOf(std::string_view key) {
        if (key.empty()) return 1;
        size_t mix = key.size() * 7 + static_cast<unsigned char>(key.front()) + static_cast<unsigned char>(key.back());
        return std::uint64_t{1} << (mix & 63);
    }
    std::uint64_t bits_ = 0;
};

} // namespace

// Members are collected on members_ as elements are on items_. A repeated
// key keeps its first place and takes the last value.
bool JsonParser::scanRestOfDictionary(Bits& value) {
    if (!enterContainer()) return false;
    size_t base = members_.size();
    KeyFilter keys;
    for (;;) {
        if (c_ == end_) {
            addErrorWithCode(JSONErrorCode::UnexpectedEnd, "End of input while parsing object");
            return false;
        }
        skipWhitespace();
        if (at('}')) {
            ++c_;
            if (!skipping_)
                value = detail::ValueBuilder::dictionary(*arena_, members_.data() + base, members_.size() - base);
            members_.resize(base);
            leaveContainer();
            return true;
        }
        std::string_view keyText;
        if (!at('"') || (++c_, !scanRestOfString(keyText))) {
            addErrorWithCode(JSONErrorCode::BadStructure, "Object key string expected");
            return false;
        }
        // The key's text may be in scratch_, which the value's scan reuses.
        // A skipped member's key is built nowhere; its text is kept only to
        // name it in the error trace.
        detail::EntryBits member{skipping_ ? Bits{} : detail::ValueBuilder::key(*arena_, keyText), {}};
        std::string skippedKey(skipping_ ? keyText : std::string_view());
        skipWhitespace();
        if (!at(':')) {
            addErrorWithCode(JSONErrorCode::BadStructure, "Expected ':' separating key and value");
            return false;
        }
        ++c_;
        std::string_view key = skipping_ ? std::string_view(skippedKey) : detail::ValueBuilder::keyView(member.key);
        if (!scanValue(member.value)) {
            addMemberValueError(key);
            return false;
        }
        if (skipping_) {
            base64_ = false;
            if (!scanSeparator('}', "Trailing comma disallowed in object")) return false;
            continue;
        }
        // Only a member whose own string carried the marker is decoded; a
        // marker met in a key or inside a nested value is just dropped.
        if (base64_ && detail::ValueBuilder::isString(member.value)) decodeBase64(member.value);
        base64_ = false;

        detail::EntryBits* repeated = nullptr;
        if (keys.mayContain(key)) {
            for (size_t i = base; i < members_.size() && !repeated; ++i)
                if (detail::ValueBuilder::keyView(members_[i].key) == key) repeated = &members_[i];
        }
        if (repeated) {
            repeated->value = member.value;
        } else {
            keys.add(key);
            members_.push_back(member);
        }
        if (!scanSeparator('}', "Trailing comma disallowed in object")) return false;
    }
}

// After a container's element: the comma before the next one, which the
// container's end may not follow.
bool JsonParser::scanSeparator(char close, const char* trailingCommaMessage) {
    skipWhitespace();
    if (!at(',')) return true;
    ++c_;
    skipWhitespace();
    if (!at(close)) return true;
    addErrorWithCode(JSONErrorCode::TrailingComma, trailingCommaMessage);
    return false;
}

} // namespace zd
