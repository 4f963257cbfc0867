#include "screens/thread/ThreadPostMarkup.h"

#include "core/codecs/TextCodecs.h"
#include "core/state/DataManager.h"
#include "platform/foundation/Locale.h"

#include <algorithm>
#include <cctype>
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

// One run of text between tags, its matches wrapped. The run is read as
// the characters it shows: an entity is one unit, matched as what it
// stands for, and a match must begin and end on whole units.
void highlightRun(std::string_view run, std::string_view needle, const std::string& replacement, std::string& out) {
    std::string shown;           // lower-cased text as shown
    std::vector<size_t> from;    // markup offset of the unit each shown byte belongs to
    std::vector<bool> unitStart; // the shown byte begins its unit
    for (size_t i = 0; i < run.size();) {
        size_t length = run[i] == '&' ? entityLength(run.substr(i)) : 0;
        std::string unit = length ? zd_stringByUnescapingFromHTML(run.substr(i, length)) : std::string(1, run[i]);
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
    const std::string replacement = "<span class=\"searched\">" + zd_stringByEscapingForHTML(search) + "</span>";

    std::string out;
    out.reserve(markup.size() + 64);
    for (size_t i = 0; i < markup.size();) {
        if (markup[i] == '<') {
            size_t close = markup.find('>', i);
            size_t end = close == std::string_view::npos ? markup.size() : close + 1;
            out.append(markup.substr(i, end - i));
            i = end;
            continue;
        }
        size_t next = std::min(markup.find('<', i), markup.size());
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
    std::string name = zd_stringByEscapingForHTML(post["del_username"].stringValue());
    if (!post.isDictionary() || !post.dictionary().contains("del_reason"))
        return fill(localizedString("This message has been deleted by %@."), {name});
    return fill(localizedString("This message has been deleted by %@.  Reason: %@"),
                {name, zd_stringByEscapingForHTML(post["del_reason"].stringValue())});
}

} // namespace zd
