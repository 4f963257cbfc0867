/*
 * Turns character references in HTML text into the characters they stand for. One shared instance
 * is made on first request, and its table of names is built from the codec's full escape table on
 * first lookup. referenceAt parses a reference at the start of a text and asks replacementFor
 * about names, while numeric references are worked out without the table.
 */
#include "lattice/core/LTEntityTables.h"

#include "core/codecs/HTMLEntityTables.h"
#include "core/codecs/detail/UTF8.h"

namespace zd {

namespace {

std::mutex sharedMutex;
Ref<LTEntityTables> sharedTables;

// "&eacute;" -> "eacute".
std::string_view nameOf(const HTMLEscapeMap& entry) {
    std::string_view entity = entry.entity;
    return entity.substr(1, entity.size() - 2);
}

} // namespace

Ref<LTEntityTables> LTEntityTables::sharedInstance() {
    std::lock_guard lock(sharedMutex);
    if (!sharedTables) sharedTables = make<LTEntityTables>(Token{});
    return sharedTables;
}

// Drops only the reference kept here: holders keep their instance alive, and the next
// sharedInstance call makes a new one.
void LTEntityTables::releaseSharedInstance() {
    std::lock_guard lock(sharedMutex);
    sharedTables.reset();
}

const LTEntityTables::Table& LTEntityTables::iso88591() const {
    // Lookups may come from several threads, so the table is filled exactly once and only read
    // afterwards.
    std::call_once(built_, [this] {
        for (const HTMLEscapeMap& entry : htmlFullEscapeTable()) {
            char32_t c = entry.codePoint;
            std::string replacement;
            if (c == 0xA0) {
                // Plain text has no use for a space that does not break.
                replacement = " ";
            } else if (c == '"' || c == '\'' || c == '&' || c == '<' || c == '>' ||
                       (c >= 0xA1 && c <= 0xFF && c != 0xAD)) {
                detail::appendUTF8(replacement, c);
            } else {
                continue;
            }
            table_.emplace(nameOf(entry), std::move(replacement));
        }
    });
    return table_;
}

// The pointer leads into this object's table, so it must not outlive the object.
const std::string* LTEntityTables::replacementFor(std::string_view name) const {
    const Table& table = iso88591();
    auto found = table.find(name);
    return found == table.end() ? nullptr : &found->second;
}

// A numeric reference answers its length and code point, a named one its length and replacement
// text. Anything else answers an empty Reference.
LTEntityTables::Reference LTEntityTables::referenceAt(std::string_view text) const {
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto isHexDigit = [&](char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (text.empty() || text[0] != '&') return {};
    size_t p = 1;
    if (p < text.size() && text[p] == '#') {
        bool hex = p + 1 < text.size() && (text[p + 1] == 'x' || text[p + 1] == 'X');
        size_t start = p + (hex ? 2 : 1), q = start;
        char32_t value = 0;
        // Eight digits at most keep the value within 32 bits, even for "FFFFFFFF". A ninth digit
        // stops the loop short of the semicolon, so the reference is refused.
        while (q < text.size() && q - start < 8 && (hex ? isHexDigit(text[q]) : isDigit(text[q]))) {
            char d = text[q++];
            int digit = isDigit(d) ? d - '0' : (d | 0x20) - 'a' + 10;
            value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
        }
        // For "&#x41;" q stops at 5, giving length 6 and value 65.
        if (q > start && q < text.size() && text[q] == ';' && isDocumentCharacter(value)) return {q + 1, value, nullptr};
    } else if (p < text.size() && isLetter(text[p])) {
        size_t q = p;
        while (q < text.size() && q - p < 32 && (isLetter(text[q]) || isDigit(text[q]))) ++q;
        if (q < text.size() && text[q] == ';')
            if (const std::string* replacement = replacementFor(text.substr(p, q - p))) return {q + 1, 0, replacement};
    }
    return {};
}

} // namespace zd
