// Any bytes as a post's markup (after the first line, the search typed).
// Highlighting only wraps text in markup of its own: the post made plain
// reads as before, apart from the case of the words found, which show as
// typed; every tag stands as it was, attributes and all; and in a post of
// plain text every place the search occurs within a line, in any case, is
// wrapped, as a plain search of the text finds them.
#include "core/codecs/detail/UTF8.h"
#include "lattice/core/LTMarkupStripper.h"
#include "screens/thread/ThreadPostMarkup.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return out;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The start tags of the markup, as written, in order, leaving out comments,
// declarations, end tags and CDATA sections. A start tag ends at the first
// ">" outside quoted attribute values, failing that at the first ">".
std::vector<std::string_view> startTags(std::string_view markup) {
    std::vector<std::string_view> tags;
    auto past = [&](size_t from, std::string_view end) {
        size_t found = markup.find(end, from);
        return found == std::string_view::npos ? markup.size() : found + end.size();
    };
    for (size_t i = markup.find('<'); i != std::string_view::npos; i = markup.find('<', i)) {
        std::string_view rest = markup.substr(i);
        if (rest.starts_with("<![CDATA[")) {
            i = past(i + 9, "]]>");
        } else if (rest.starts_with("<!--")) {
            i = past(i + 4, "-->");
        } else if (rest.starts_with("<!") || rest.starts_with("<?") ||
                   (rest.size() > 2 && rest[1] == '/' && isLetter(rest[2]))) {
            i = past(i + 2, ">");
        } else if (rest.size() > 1 && isLetter(rest[1])) {
            size_t end = std::string_view::npos;
            char quote = 0;
            for (size_t p = i + 1; p < markup.size() && end == std::string_view::npos; ++p) {
                if (quote) quote = markup[p] == quote ? 0 : quote;
                else if (markup[p] == '"' || markup[p] == '\'') quote = markup[p];
                else if (markup[p] == '>') end = p + 1;
            }
            if (end == std::string_view::npos) end = past(i + 1, ">");
            tags.push_back(markup.substr(i, end - i));
            i = end;
        } else {
            ++i;
        }
    }
    return tags;
}

bool isUTF8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        size_t length = *p < 0x80 ? 1 : zd::detail::validSequenceLength(p, end);
        if (length == 0) return false;
        p += length;
    }
    return true;
}

// A post of plain text with every occurrence of the search wrapped, found
// line by line, left to right, in any case.
std::string plainlyHighlighted(std::string_view text, std::string_view search) {
    if (search.empty()) return std::string(text);
    std::string typed;
    for (char c : search) {
        switch (c) {
        case '&': typed += "&amp;"; break;
        case '<': typed += "&lt;"; break;
        case '>': typed += "&gt;"; break;
        case '"': typed += "&quot;"; break;
        case '\r': typed += "&#13;"; break;
        default: typed += c;
        }
    }
    const std::string wrapped = "<span class=\"searched\">" + typed + "</span>", needle = lowered(search);
    std::string out;
    for (size_t line = 0; line <= text.size();) {
        size_t stop = std::min(text.find_first_of("\r\n", line), text.size());
        const std::string_view words = text.substr(line, stop - line);
        const std::string lower = lowered(words);
        size_t copied = 0;
        for (size_t at = lower.find(needle); at != std::string::npos; at = lower.find(needle, copied)) {
            out.append(words.substr(copied, at - copied));
            out += wrapped;
            copied = at + needle.size();
        }
        out.append(words.substr(copied));
        if (stop < text.size()) out += text[stop];
        line = stop + 1;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    if (newline == std::string_view::npos) return 0;
    const std::string_view search = input.substr(0, newline);
    const std::string_view markup = input.substr(newline + 1);
    const std::string highlighted = zd::highlightSearch(markup, search);
    zd::LTMarkupStripper stripper;
    if (lowered(stripper.parse(highlighted)) != lowered(stripper.parse(markup))) std::abort();

    // The tags it adds are its own spans; the post's stand as they were.
    std::vector<std::string_view> before = startTags(markup), after = startTags(highlighted);
    std::erase(before, "<span class=\"searched\">");
    std::erase(after, "<span class=\"searched\">");
    if (before != after) std::abort();

    if (markup.find_first_of("<&") == std::string_view::npos && isUTF8(markup) && isUTF8(search) &&
        highlighted != plainlyHighlighted(markup, search))
        std::abort();
    return 0;
}
