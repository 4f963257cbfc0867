#include "screens/thread/ThreadPostMarkup.h"

#include "core/codecs/detail/UTF8.h"
#include "core/state/DataManager.h"
#include "lattice/core/LTEntityTables.h"
#include "platform/foundation/Locale.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

namespace zd {
namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The reference at the start of text ("&amp;", "&#38;", "&#x26;") and what
// it shows, read exactly as the post reader reads one: a match that took
// anything else for a reference would put a character in place of text the
// reader shows as written. Answers 0 when the "&" starts none.
size_t referenceAt(const LTEntityTables& entities, std::string_view text, std::string& shown) {
    const LTEntityTables::Reference found = entities.referenceAt(text);
    if (found.length) {
        shown.clear();
        if (found.named) shown = *found.named;
        else detail::appendUTF8(shown, found.code);
    }
    return found.length;
}

// Text as the reader shows it, lower-cased, read in whole units: a
// reference (where references are read) or one character, a well-formed
// UTF-8 sequence or a byte that starts none. A match must begin and end on
// whole units, so it never cuts a character in two: what the reader makes
// of bytes depends on the bytes around them. References are read where
// `entities` is given (the shared table, taken once per highlight).
struct ShownText {
    std::string text;
    std::vector<size_t> from;    // offset of the unit each shown byte belongs to
    std::vector<bool> unitStart; // the shown byte begins its unit

    ShownText(std::string_view run, const LTEntityTables* entities) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(run.data());
        std::string unit;
        for (size_t i = 0; i < run.size();) {
            size_t length = entities && run[i] == '&' ? referenceAt(*entities, run.substr(i), unit) : 0;
            if (!length) {
                length = std::max<size_t>(1, detail::validSequenceLength(bytes + i, bytes + run.size()));
                unit = run.substr(i, length);
            }
            for (size_t k = 0; k < unit.size(); ++k) {
                text += lower(unit[k]);
                from.push_back(i);
                unitStart.push_back(k == 0);
            }
            i += length;
        }
        from.push_back(run.size());
        unitStart.push_back(true);
    }
};

// Calls found(from, to) for each match of needle in text, in turn, none
// overlapping. A match stays within a line: the reader reads a written
// line end by what comes next ("\r\n" and a lone "\r" both as "\n", even
// across a dropped comment), so one next to a highlight could read anew.
template <typename Found>
void eachMatch(std::string_view text, const LTEntityTables* entities, const std::string& needle, Found found) {
    for (size_t line = 0; line < text.size();) {
        size_t stop = std::min(text.find_first_of("\r\n", line), text.size());
        ShownText shown(text.substr(line, stop - line), entities);
        for (size_t at = shown.text.find(needle); at != std::string::npos;) {
            size_t end = at + needle.size();
            if (shown.unitStart[at] && shown.unitStart[end]) {
                found(line + shown.from[at], line + shown.from[end]);
                at = shown.text.find(needle, end);
            } else {
                at = shown.text.find(needle, at + 1);
            }
        }
        line = stop + 1;
    }
}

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

// One run of text between tags, its matches wrapped. An entity is matched
// as what it stands for.
void highlightRun(std::string_view run, const LTEntityTables& entities, const std::string& needle,
                  const std::string& replacement, std::string& out) {
    size_t copied = 0;
    eachMatch(run, &entities, needle, [&](size_t from, size_t to) {
        out.append(run.substr(copied, from - copied));
        out += replacement;
        copied = to;
    });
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
    // A carriage return in the search can only have matched one the post
    // wrote as a reference (matches stay within a line); written out as
    // itself it would read as a line feed.
    std::string typed;
    for (char c : escapeMarkupCharacters(search)) typed += c == '\r' ? std::string("&#13;") : std::string(1, c);
    const std::string replacement = "<span class=\"searched\">" + typed + "</span>";

    const Ref<LTEntityTables> entities = LTEntityTables::sharedInstance();
    std::string out;
    out.reserve(markup.size() + 64);
    for (size_t i = 0; i < markup.size();) {
        if (markup[i] == '<' && markup.substr(i).starts_with("<![CDATA[")) {
            // The section's text is read as written, and markup inside it
            // would show as text: each match closes the section around it.
            size_t from = i + 9, close = markup.find("]]>", from);
            size_t stop = close == std::string_view::npos ? markup.size() : close;
            std::string_view section = markup.substr(from, stop - from);
            out += "<![CDATA[";
            size_t copied = 0;
            eachMatch(section, nullptr, needle, [&](size_t at, size_t end) {
                out.append(section.substr(copied, at - copied));
                out += "]]>" + replacement + "<![CDATA[";
                copied = end;
            });
            out.append(section.substr(copied));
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
        highlightRun(markup.substr(i, next - i), *entities, needle, replacement, out);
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
