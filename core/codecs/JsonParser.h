// JsonParser: turns JSON text into a Value.
//
// A recursive-descent parser over the UTF-8 bytes of the text. Objects keep
// their members in text order (a repeated key keeps its first place and its
// last value), numbers become decimals that keep their exact text. Two
// leniencies are part of the format this client reads: array elements and
// object members may be separated by white space alone, and a broken \u
// escape is recorded in the trace while the parse goes on (a lone surrogate
// reads as U+FFFD). An object member's string that begins with "|B64|"
// arrives base64-decoded. The tree is built in one arena that the returned
// Value owns: each container is collected on a stack and then stored once,
// sized exactly.
//
//     JsonParser parser;
//     if (auto reply = parser.objectWithString(text)) use((*reply)["data"]);
//     else zlog("%s", JsonBase::describeErrorTrace(parser.errorTrace()).c_str());
#pragma once

#include "core/codecs/JsonBase.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/detail/ValueBuilder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

class JsonParser : public JsonBase {
public:
    // An object or an array; any other top-level value is refused with
    // code 4. A UTF-8 byte-order mark in front of the text is dropped.
    // Pass std::nullopt for a text that is missing altogether (code 12).
    std::optional<Value> objectWithString(std::optional<std::string_view> text);
    // Any single JSON value, scalars included.
    std::optional<Value> fragmentWithString(std::optional<std::string_view> text);
    // Reads the text as fragmentWithString does, with the same limits and
    // the same trace, but builds nothing: true when that would answer a
    // value. A check that costs a scan of the text, not a tree.
    bool scanString(std::optional<std::string_view> text);

    // Every array keeps at most this many elements; the rest are still read
    // (a broken one fails the parse) but build nothing, so a reply's
    // overlong list costs a scan of its text, not a tree. Unbounded unless set.
    void setMaxArrayElements(size_t count) { maxArrayElements_ = count; }
    // The text's arrays may hold at most this many elements in all, at any
    // depth (an array inside another is one of its elements, and its own
    // elements count too; an object's members do not). The next one fails
    // the parse there and then with code 13, so a text of millions of tiny
    // elements costs a scan of the first ones, not a tree of them all.
    // Unbounded unless set.
    void setMaxElements(size_t count) { maxElements_ = count; }

private:
    using Bits = detail::ValueBits;
    // The parse of the text into value, building it unless `build` is off.
    bool read(std::optional<std::string_view> text, Bits& value, bool build);
    bool scanValue(Bits& value);
    bool scanRestOfArray(Bits& value);
    bool scanRestOfDictionary(Bits& value);
    bool scanSeparator(char close, const char* trailingCommaMessage);
    bool scanRestOfString(std::string_view& text);
    enum class UnicodeEscape { Character, LoneSurrogate, Broken };
    UnicodeEscape scanUnicodeChar(char32_t& character);
    bool scanHexQuad(char32_t& quad);
    bool scanNumber(Bits& value);
    // Skips white space; true when the end of the text is reached.
    bool scanIsAtEnd();

    void skipWhitespace();
    bool at(char byte) const { return c_ < end_ && *c_ == byte; }
    bool scanLiteral(std::string_view rest, const char* failure);
    void decodeBase64(Bits& string);
    void addMemberValueError(std::string_view key);

    size_t maxArrayElements_ = SIZE_MAX;
    size_t maxElements_ = SIZE_MAX;
    // The array elements begun so far.
    size_t elements_ = 0;
    // Above 0 while elements past maxArrayElements_ are read: nothing is built.
    int skipping_ = 0;
    const char* c_ = nullptr;   // the read position
    const char* end_ = nullptr; // the end of the text, or its first NUL byte
    bool base64_ = false;       // the string scanned last carried the "|B64|" marker
    std::unique_ptr<detail::Arena> arena_;
    // The elements and members of the containers being read, innermost last.
    std::vector<detail::ValueBits> items_;
    std::vector<detail::EntryBits> members_;
    // The text of the last string that was more than one plain run.
    std::string scratch_;
};

} // namespace zd
