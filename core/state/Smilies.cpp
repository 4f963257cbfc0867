#include "core/state/Smilies.h"

#include <algorithm>
#include <array>
#include <vector>

namespace zd {
namespace {

constexpr std::array<Smiley, 20> kSmilies = {{
    {":)", "smile.gif"},      {":(", "frown.gif"},     {";)", "wink.gif"},     {":P", "tongue.gif"},
    {":p", "tongue.gif"},     {":o", "surprised.gif"}, {"8)", "cool.gif"},     {":D", "bigsmile.gif"},
    {":-)", "smile.gif"},     {":-(", "frown.gif"},    {":-D", "bigsmile.gif"}, {";-)", "wink.gif"},
    {":-P", "tongue.gif"},    {"8-)", "cool.gif"},     {":'(", "cry.gif"},     {":-o", "surprised.gif"},
    {":O", "surprised.gif"},  {":drool:", "drool.gif"}, {">:/", "mad.gif"},     {">:(", "mad.gif"},
}};

// A run of the markup: text that rows may still match, or something that
// must come out as it is (a tag, a character reference, or a smiley that an
// earlier row put there).
struct Piece {
    std::string_view text;
    const Smiley* smiley = nullptr;
    bool open = true;
};

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Length of the character reference at the start of `text` ("&quot;",
// "&#39;", "&#x27;"), or 0 when there is none.
size_t referenceLength(std::string_view text) {
    if (text.size() < 3 || text[0] != '&') return 0;
    size_t i = 1;
    if (text[i] == '#') {
        ++i;
        bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
        if (hex) ++i;
        size_t digits = i;
        while (i < text.size() && (hex ? isHexDigit(text[i]) : isDigit(text[i]))) ++i;
        if (i == digits) return 0;
    } else {
        if (!isAlpha(text[i])) return 0;
        while (i < text.size() && (isAlpha(text[i]) || isDigit(text[i]))) ++i;
    }
    return i < text.size() && text[i] == ';' ? i + 1 : 0;
}

// A "<" starts a tag only before a name, an end tag's "/" or a "!" (comment,
// doctype); any other "<" is text, as in "3 < 4".
bool opensTag(std::string_view markup, size_t at) {
    if (markup[at] != '<' || at + 1 >= markup.size()) return false;
    char next = markup[at + 1];
    return isAlpha(next) || next == '/' || next == '!';
}

// Splits the markup into open text and closed tags and references.
std::vector<Piece> tokenize(std::string_view markup) {
    std::vector<Piece> pieces;
    size_t textStart = 0;
    auto closeAt = [&](size_t start, size_t length) {
        if (start > textStart) pieces.push_back({markup.substr(textStart, start - textStart)});
        pieces.push_back({markup.substr(start, length), nullptr, false});
        textStart = start + length;
    };
    for (size_t i = 0; i < markup.size();) {
        if (opensTag(markup, i)) {
            size_t end = markup.find('>', i);
            if (end == std::string_view::npos) break;
            closeAt(i, end + 1 - i);
            i = end + 1;
        } else if (size_t length = markup[i] == '&' ? referenceLength(markup.substr(i)) : 0) {
            closeAt(i, length);
            i += length;
        } else {
            ++i;
        }
    }
    if (textStart < markup.size()) pieces.push_back({markup.substr(textStart)});
    return pieces;
}

void replaceRow(const Smiley& smiley, std::vector<Piece>& pieces, std::vector<Piece>& scratch) {
    auto holdsSmiley = [&](const Piece& piece) {
        return piece.open && piece.text.find(smiley.text) != std::string_view::npos;
    };
    // Most rows match nowhere in a post; leave the pieces alone then.
    if (std::none_of(pieces.begin(), pieces.end(), holdsSmiley)) return;
    scratch.clear();
    for (const Piece& piece : pieces) {
        if (!piece.open) {
            scratch.push_back(piece);
            continue;
        }
        std::string_view rest = piece.text;
        for (size_t found; (found = rest.find(smiley.text)) != std::string_view::npos;) {
            if (found > 0) scratch.push_back({rest.substr(0, found)});
            scratch.push_back({{}, &smiley, false});
            rest.remove_prefix(found + smiley.text.size());
        }
        if (!rest.empty()) scratch.push_back({rest});
    }
    pieces.swap(scratch);
}

} // namespace

std::span<const Smiley> smileyTable() { return kSmilies; }

std::string parseSmilies(std::string_view markup) {
    std::vector<Piece> pieces = tokenize(markup);
    std::vector<Piece> scratch;
    for (const Smiley& smiley : kSmilies) replaceRow(smiley, pieces, scratch);

    std::string out;
    out.reserve(markup.size() + 32);
    for (const Piece& piece : pieces) {
        if (!piece.smiley) {
            out += piece.text;
            continue;
        }
        out += "<zdimg src=\"bundle://Smilies.bundle/";
        out += piece.smiley->image;
        out += "\"/>";
    }
    return out;
}

} // namespace zd
