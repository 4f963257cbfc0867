// LTEntityTables: the names of the character entities that markup in posts
// may use beyond XML's own, with the text each stands for.
//
// The table holds XML's five ("quot", "apos", "amp", "lt", "gt"), "nbsp" as
// an ordinary space, and the HTML names of the Latin-1 characters U+00A1 to
// U+00FF but the soft hyphen "shy": 100 names in all. It is taken from the
// program's one HTML entity table (core/codecs/HTMLEntityTables.h), built on
// first use and shared by the whole process.
#pragma once

#include "platform/foundation/Object.h"

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zd {

class LTEntityTables : public Object {
    struct Token {
        explicit Token() = default;
    };

public:
    // Made by sharedInstance() only.
    explicit LTEntityTables(Token) {}

    // The one instance, made on the first call.
    static Ref<LTEntityTables> sharedInstance();
    // Forgets the instance; the next sharedInstance() makes a fresh one.
    static void releaseSharedInstance();

    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
    };
    using Table = std::unordered_map<std::string, std::string, NameHash, std::equal_to<>>;

    // Entity name (without "&" and ";") to its replacement as UTF-8.
    const Table& iso88591() const;
    // The replacement for a name, or nullptr when the table lacks it.
    const std::string* replacementFor(std::string_view name) const;

    // A reference at the start of text, read as the post reader reads one:
    // "&#38;" or "&#x26;" (at most eight digits, a character a document
    // may hold) or "&name;" with a name in this table. `length` is 0 when
    // the "&" starts none and stays as text.
    struct Reference {
        size_t length = 0;
        char32_t code = 0;                   // a numeric reference's character
        const std::string* named = nullptr;  // a named one's text
    };
    Reference referenceAt(std::string_view text) const;

    // Whether a document may hold the character.
    static bool isDocumentCharacter(char32_t c) {
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
               (c >= 0x10000 && c <= 0x10FFFF);
    }

private:
    mutable std::once_flag built_;
    mutable Table table_;
};

} // namespace zd
