#include "platform/graphics/detail/WindowRule.h"

#include "platform/graphics/TextBoundaries.h"

#include <pango/pango.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zd::detail {

namespace {

// Around a place, how much of the text is read to find where a character
// as a reader sees it ends: more than any letter with the marks a script
// sets on it.
constexpr size_t kEdgeReach = 64;

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

size_t codePointStart(std::string_view text, size_t at) {
    at = std::min(at, text.size());
    while (at > 0 && at < text.size() && isContinuation(text[at])) --at;
    return at;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Where a line may break but between two characters: at a blank or a line
// break, and around the letters of the scripts that break between any two
// (ideographs, kana and Hangul, from U+3000 to U+D7FF, whose UTF-8 starts
// with these bytes).
bool breaksLines(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || (byte >= 0xE3 && byte <= 0xED);
}

template <typename Counts>
bool holdsRunLongerThan(std::string_view text, size_t longest, Counts counts) {
    size_t run = 0;
    for (const char c : text) {
        run = counts(c) ? run + 1 : 0;
        if (run > longest) return true;
    }
    return false;
}

} // namespace

bool WindowRule::fitsWhole(std::string_view text, bool wrapped) {
    return text.size() <= kWholeBytes && (!wrapped || !holdsLongRun(text));
}

bool WindowRule::holdsLongRun(std::string_view text) {
    return holdsRunLongerThan(text, kLongRun, [](char c) { return !breaksLines(c); });
}

bool WindowRule::holdsLongBlanks(std::string_view text) { return holdsRunLongerThan(text, kLongRun, isBlank); }

size_t WindowRule::boxWindowBytes(double width, double pointSize) {
    const double narrowest = std::max(pointSize, 1.0) * 0.25;
    const size_t bytesPerLine = size_t(std::clamp(std::ceil(std::max(width, 0.0) / narrowest), 8.0, 1e5));
    return std::max(kRunWindowBytes, bytesPerLine * 4);
}

size_t WindowRule::windowBytes(std::string_view ahead) {
    // Narrow where a run no line may break lies ahead, as Pango's time
    // grows with the square of one; and where a long run of blanks does,
    // which Pango hangs on one line, all of whose glyphs a frame paints.
    const std::string_view reach = ahead.substr(0, kWindowBytes + kLongRun);
    return holdsLongRun(reach) || holdsLongBlanks(reach) ? kRunWindowBytes : kWindowBytes;
}

size_t WindowRule::windowEnd(std::string_view text, size_t at, size_t bytes) {
    const size_t end = at + std::max<size_t>(bytes, 1);
    if (end >= text.size()) return text.size();
    // After a space in its second half: a piece of a word at the end could
    // fit a line the whole word does not.
    const size_t half = at + (end - at) / 2;
    for (size_t space = text.substr(half, end - half).rfind(' '); space != std::string_view::npos;) {
        const size_t after = half + space + 1;
        if (isCharacterEdge(text, after)) return after;
        // A space with a mark on it is a character of its own.
        space = space == 0 ? std::string_view::npos : text.substr(half, space).rfind(' ');
    }
    // After a tab that a Latin letter or a digit follows, where a line
    // may break as after a space, without asking Pango.
    const auto alphanumeric = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    for (size_t after = end; after > half; --after)
        if (text[after - 1] == '\t' && alphanumeric(text[after])) return after;
    if (const size_t found = lineBreakIn(text, std::max(half, at + 1), end, /*last=*/true); found != std::string_view::npos)
        return found;
    const size_t before = characterEdge(text, end, /*forward=*/false);
    return before > at ? before : characterEdge(text, end, /*forward=*/true);
}

size_t WindowRule::cutNear(std::string_view text, size_t from, size_t at) {
    at = std::min(at, text.size());
    const bool forward = at > from;
    // After a space: the place and the character before it, a space.
    auto afterSpace = [&](size_t place) { return place > 0 && text[place - 1] == ' ' && isCharacterEdge(text, place); };
    if (forward) {
        for (size_t place = at; place > from; --place)
            if (afterSpace(place)) return place;
        for (size_t place = at + 1; place <= std::min(text.size(), at + kCutReach); ++place)
            if (afterSpace(place)) return place;
        const size_t earliest = std::max(from + 1, at > kCutReach ? at - kCutReach : 0);
        if (earliest <= at)
            if (const size_t found = lineBreakIn(text, earliest, at, /*last=*/true); found != std::string_view::npos)
                return found;
        const size_t before = characterEdge(text, at, /*forward=*/false);
        return before > from ? before : characterEdge(text, at, /*forward=*/true);
    }
    for (size_t place = at; place < from; ++place)
        if (afterSpace(place)) return place;
    for (size_t place = at; place-- > (at > kCutReach ? at - kCutReach : 0);)
        if (afterSpace(place)) return place;
    if (from > 0) {
        const size_t latest = std::min(from - 1, at + kCutReach);
        if (at <= latest)
            if (const size_t found = lineBreakIn(text, at, latest, /*last=*/false); found != std::string_view::npos)
                return found;
    }
    const size_t after = characterEdge(text, at, /*forward=*/true);
    return after < from ? after : characterEdge(text, at, /*forward=*/false);
}

size_t WindowRule::lineBreakIn(std::string_view text, size_t earliest, size_t latest, bool last) {
    latest = std::min(latest, text.size());
    if (earliest > latest) return std::string_view::npos;
    // No line breaks between two blanks (a space or a tab), so none inside
    // a run of them: a long run is not handed to Pango to learn that.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    if (earliest > 0 && latest < text.size() &&
        std::all_of(text.begin() + std::ptrdiff_t(earliest - 1), text.begin() + std::ptrdiff_t(latest + 1), blank))
        return std::string_view::npos;
    const size_t sliceFrom = codePointStart(text, earliest > kBreakContext ? earliest - kBreakContext : 0);
    const size_t sliceTo = codePointStart(text, std::min(text.size(), latest + kBreakContext));
    const std::string_view slice = text.substr(sliceFrom, sliceTo - sliceFrom);
    std::vector<size_t> starts; // of the slice's characters, and its end
    for (size_t i = 0; i < slice.size(); ++i)
        if (!isContinuation(slice[i])) starts.push_back(sliceFrom + i);
    starts.push_back(sliceTo);
    std::vector<PangoLogAttr> attributes(starts.size());
    pango_get_log_attrs(slice.data(), int(slice.size()), -1, pango_language_get_default(), attributes.data(),
                        int(attributes.size()));
    // The slice's own ends are its start and end, not the text's breaks.
    auto breaks = [&](size_t i) {
        const size_t at = starts[i];
        return at >= earliest && at <= latest && attributes[i].is_line_break && (at > sliceFrom || at == 0) &&
               (at < sliceTo || at == text.size());
    };
    if (last) {
        for (size_t i = starts.size(); i-- > 0;)
            if (breaks(i)) return starts[i];
    } else {
        for (size_t i = 0; i < starts.size(); ++i)
            if (breaks(i)) return starts[i];
    }
    return std::string_view::npos;
}

size_t WindowRule::characterEdge(std::string_view text, size_t at, bool forward) {
    at = std::min(at, text.size());
    if (forward)
        while (at < text.size() && isContinuation(text[at])) ++at;
    at = codePointStart(text, at);
    if (at == 0 || at == text.size()) return at;
    // Two ASCII characters are two characters to a reader, but for CR LF:
    // no mark or joiner is ASCII. Most cuts fall there, without asking Pango.
    const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    if (ascii(text[at - 1]) && ascii(text[at]) && !(text[at - 1] == '\r' && text[at] == '\n')) return at;
    const size_t from = codePointStart(text, at > kEdgeReach ? at - kEdgeReach : 0);
    const size_t to = codePointStart(text, std::min(text.size(), at + kEdgeReach));
    // The slice's own ends are edges of the slice, not of the text.
    const std::vector<size_t> edges = graphemeBoundaries(text.substr(from, to - from));
    if (forward) {
        for (const size_t e : edges)
            if (from + e >= at && (from + e < to || to == text.size())) return from + e;
    } else {
        for (auto e = edges.rbegin(); e != edges.rend(); ++e)
            if (from + *e <= at && (*e > 0 || from == 0)) return from + *e;
    }
    return at;
}

} // namespace zd::detail
