#include "screens/thread/ThreadPostMarkup.h"

#include "core/codecs/TextCodecs.h"
#include "core/state/DataManager.h"
#include "platform/foundation/Locale.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

namespace zd {
namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Length of the entity at the start of text ("&amp;", "&#38;"), 0 when
// the "&" starts none.
size_t entityLength(std::string_view text) {
    constexpr size_t Longest = 12;
    for (size_t i = 1; i < std::min(text.size(), Longest); ++i) {
        char c = text[i];
        if (c == ';') return i > 1 ? i + 1 : 0;
        if (!std::isalnum(static_cast<unsigned char>(c)) && !(c == '#' && i == 1)) return 0;
    }
    return 0;
}

void appendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// What an entity shows. Numeric references cover all of Unicode, as the
// reader decodes them (an emoji's "&#128512;" is one character).
std::string entityText(std::string_view entity) {
    if (entity.size() > 3 && entity[1] == '#') {
        bool hex = entity[2] == 'x' || entity[2] == 'X';
        std::uint32_t value = 0;
        bool digits = false;
        for (size_t i = hex ? 3 : 2; i + 1 < entity.size(); ++i) {
            char c = lower(entity[i]);
            int digit = c >= '0' && c <= '9' ? c - '0' : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0 || value > 0x10FFFF) return std::string(entity);
            value = value * (hex ? 16 : 10) + std::uint32_t(digit);
            digits = true;
        }
        if (!digits || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::string(entity);
        std::string out;
        appendUTF8(out, value);
        return out;
    }
    return zd_stringByUnescapingFromHTML(entity);
}


bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Where the markup construct that starts with the "<" at i ends, read as
// the reader's well-formed pass reads it; i itself when the "<" is text.
// *unclosed tells of a start tag whose quotes never close: such a tag ends
// at the first ">" only because no quote later in the text closes them.
size_t constructEnd(std::string_view markup, size_t i, bool* unclosed = nullptr) {
    std::string_view rest = markup.substr(i);
    auto past = [&](size_t from, std::string_view end) {
        size_t found = markup.find(end, from);
        return found == std::string_view::npos ? markup.size() : found + end.size();
    };
    if (rest.starts_with("<!--")) return past(i + 4, "-->");
    if (rest.starts_with("<!") || rest.starts_with("<?")) return past(i + 2, ">");
    if (rest.size() > 2 && rest[1] == '/' && isAsciiLetter(rest[2])) return past(i + 2, ">");
    if (rest.size() > 1 && isAsciiLetter(rest[1])) {
        // A start tag ends at the first ">" outside quoted attribute values;
        // failing that, at the first ">" at all.
        char quote = 0;
        for (size_t p = i + 1; p < markup.size(); ++p) {
            char c = markup[p];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                return p + 1;
            }
        }
        if (unclosed) *unclosed = true;
        return past(i + 1, ">");
    }
    return i;
}

// One run of text between tags, its matches wrapped. The run is read as
// the characters it shows: an entity is one unit, matched as what it
// stands for, and a match must begin and end on whole units.
void highlightRun(std::string_view run, std::string_view needle, const std::string& replacement, std::string& out) {
    std::string shown;           // lower-cased text as shown
    std::vector<size_t> from;    // markup offset of the unit each shown byte belongs to
    std::vector<bool> unitStart; // the shown byte begins its unit
    for (size_t i = 0; i < run.size();) {
        size_t length = run[i] == '&' ? entityLength(run.substr(i)) : 0;
        std::string unit = length ? entityText(run.substr(i, length)) : std::string(1, run[i]);
        if (!length) length = 1;
        for (size_t k = 0; k < unit.size(); ++k) {
            shown += lower(unit[k]);
            from.push_back(i);
            unitStart.push_back(k == 0);
        }
        i += length;
    }
    from.push_back(run.size());
    unitStart.push_back(true);

    size_t copied = 0;
    for (size_t at = shown.find(needle); at != std::string::npos;) {
        size_t end = at + needle.size();
        if (unitStart[at] && unitStart[end]) {
            out.append(run.substr(copied, from[at] - copied));
            out += replacement;
            copied = from[end];
            at = shown.find(needle, end);
        } else {
            at = shown.find(needle, at + 1);
        }
    }
    out.append(run.substr(copied));
}

} // namespace

std::string escapeMarkupCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string fillPlaceholders(std::string format, std::initializer_list<std::string_view> values) {
    size_t from = 0;
    for (std::string_view value : values) {
        size_t slot = format.find("%@", from);
        if (slot == std::string::npos) break;
        format.replace(slot, 2, value);
        from = slot + value.size();
    }
    return format;
}

std::string highlightSearch(std::string_view markup, std::string_view search) {
    if (search.empty()) return std::string(markup);
    std::string needle(search);
    std::transform(needle.begin(), needle.end(), needle.begin(), lower);
    const std::string replacement = "<span class=\"searched\">" + escapeMarkupCharacters(search) + "</span>";

    std::string out;
    out.reserve(markup.size() + 64);
    for (size_t i = 0; i < markup.size();) {
        if (markup[i] == '<' && markup.substr(i).starts_with("<![CDATA[")) {
            // The section's text is read as written, and markup inside it
            // would show as text: each match closes the section around it.
            size_t from = i + 9, close = markup.find("]]>", from);
            size_t stop = close == std::string_view::npos ? markup.size() : close;
            std::string shown(markup.substr(from, stop - from));
            std::transform(shown.begin(), shown.end(), shown.begin(), lower);
            out += "<![CDATA[";
            size_t copied = 0;
            for (size_t at = shown.find(needle); at != std::string::npos; at = shown.find(needle, copied)) {
                out.append(markup.substr(from + copied, at - copied));
                out += "]]>" + replacement + "<![CDATA[";
                copied = at + needle.size();
            }
            out.append(markup.substr(from + copied, stop - from - copied));
            if (close != std::string_view::npos) out += "]]>";
            i = close == std::string_view::npos ? markup.size() : close + 3;
            continue;
        }
        if (markup[i] == '<') {
            bool unclosed = false;
            size_t end = constructEnd(markup, i, &unclosed);
            if (unclosed) {
                // The quote a highlight's markup brings later would close
                // this tag's quotes and change where it ends, and with it
                // the text after it: what follows is left as written.
                out.append(markup.substr(i));
                break;
            }
            if (end > i) {
                out.append(markup.substr(i, end - i));
                i = end;
                continue;
            }
        }
        // Text runs to the next "<" that starts markup; a "<" that starts
        // none is text.
        size_t next = i + 1;
        while ((next = markup.find('<', next)) != std::string_view::npos && constructEnd(markup, next) == next &&
               !markup.substr(next).starts_with("<![CDATA["))
            ++next;
        if (next == std::string_view::npos) next = markup.size();
        highlightRun(markup.substr(i, next - i), needle, replacement, out);
        i = next;
    }
    return out;
}

std::string postMarkup(std::string_view text, const std::optional<std::string>& search, std::string_view signature) {
    std::string markup = search && !text.empty() ? highlightSearch(text, *search) : std::string(text);
    markup = DataManager::parseSmilies(markup);
    if (!signature.empty()) markup += "\n\n<span class=\"signature\">" + std::string(signature) + "</span>";
    return markup;
}

std::string deletedPostMarkup(const Value& post) {
    auto fill = fillPlaceholders;
    std::string name = escapeMarkupCharacters(post["del_username"].stringValue());
    if (!post.isDictionary() || !post.dictionary().contains("del_reason"))
        return fill(localizedString("This message has been deleted by %@."), {name});
    return fill(localizedString("This message has been deleted by %@.  Reason: %@"),
                {name, escapeMarkupCharacters(post["del_reason"].stringValue())});
}

} // namespace zd
