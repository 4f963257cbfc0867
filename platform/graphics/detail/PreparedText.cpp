#include "platform/graphics/detail/PreparedText.h"

#include <pango/pango.h> // brings the UTF-8 checks its text layout uses

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zd::detail {

namespace {

// Read at least this much of the string at a time.
constexpr size_t kChunkBytes = 4096;

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A place at or just before `at` where the string may be prepared apart
// from what comes before it: the start of a character. A byte that is not
// a continuation byte always starts one (or is broken on its own); a
// continuation byte with three more before it belongs to no character.
size_t characterStart(std::string_view text, size_t at) {
    if (at >= text.size()) return text.size();
    for (size_t back = 0; back <= 3 && back <= at; ++back)
        if (!isContinuation(text[at - back])) return at - back;
    return at;
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether `text` is ASCII with no NUL, eight bytes at a time: a megabyte
// of blanks is read as quickly as it is copied.
bool isAsciiWithoutNul(std::string_view text) {
    constexpr std::uint64_t ones = 0x0101010101010101, highs = ones * 0x80;
    size_t at = 0;
    for (std::uint64_t word; at + sizeof word <= text.size(); at += sizeof word) {
        std::memcpy(&word, text.data() + at, sizeof word);
        if ((word & highs) != 0 || ((word - ones) & ~word & highs) != 0) return false;
    }
    return std::all_of(text.begin() + ptrdiff_t(at), text.end(), [](char c) { return c > 0; });
}

bool isLatinLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// Whether any of eight bytes may end a search for a direction: one that is
// not ASCII, a Latin letter, or (with `breaks`) "\n" or "\r", the ASCII
// bytes a paragraph's break starts with (HardBreak.h). A text of digits or
// NUL is passed over eight bytes at a time.
bool mayEndSearch(std::uint64_t word, bool breaks) {
    constexpr std::uint64_t ones = 0x0101010101010101, highs = ones * 0x80, lows = ones * 0x7F;
    if (word & highs) return true;
    auto hasZero = [&](std::uint64_t v) { return ((v - ones) & ~v & highs) != 0; };
    // Every byte is under 0x80 here: one folded to lower case is a letter
    // when it lies strictly between 0x60 and 0x7B.
    const std::uint64_t folded = word | (ones * 0x20);
    if (((ones * (127 + 0x7B) - (folded & lows)) & ~folded & ((folded & lows) + ones * (127 - 0x60)) & highs) != 0)
        return true;
    return breaks && (hasZero(word ^ (ones * '\n')) || hasZero(word ^ (ones * '\r')));
}

// Where a search for a direction stopped: at the first letter of `text`
// that has one, as Pango finds a paragraph's (its direction and where it
// starts), at a paragraph's break (`ended`), or at the end (`at` is the
// text's size). `text` need not be prepared: a broken byte reads as the
// U+FFFD it would become, which has no direction.
struct Scan {
    PangoDirection direction = PANGO_DIRECTION_NEUTRAL;
    size_t at = 0;
    bool ended = false;
};

Scan scanDirection(std::string_view text, bool withinParagraph) {
    for (size_t i = 0; i < text.size();) {
        std::uint64_t word;
        while (i + sizeof word <= text.size()) {
            std::memcpy(&word, text.data() + i, sizeof word);
            if (mayEndSearch(word, withinParagraph)) break;
            i += sizeof word;
        }
        if (i >= text.size()) break;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            // Of ASCII only the Latin letters have a direction: digits,
            // punctuation, spaces and controls are passed over a byte at a time.
            if (isLatinLetter(c)) return {PANGO_DIRECTION_LTR, i};
            if (withinParagraph && hardBreakAt(text, i).endsParagraph) return {PANGO_DIRECTION_NEUTRAL, i, true};
            ++i;
            continue;
        }
        // U+FFFD, which every NUL and broken byte becomes, has none.
        if (text.substr(i, 3) == "\xEF\xBF\xBD") {
            i += 3;
            continue;
        }
        const gunichar ch = g_utf8_get_char_validated(text.data() + i, gssize(text.size() - i));
        if (ch > 0x10FFFF) { // broken
            ++i;
            continue;
        }
        if (withinParagraph && hardBreakAt(text, i).endsParagraph) return {PANGO_DIRECTION_NEUTRAL, i, true};
        // Pango's own rule for a paragraph that finds its direction.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        const PangoDirection direction = pango_unichar_direction(ch);
        G_GNUC_END_IGNORE_DEPRECATIONS
        if (direction == PANGO_DIRECTION_LTR || direction == PANGO_DIRECTION_RTL) return {direction, i};
        i += size_t(g_utf8_skip[c]);
    }
    return {PANGO_DIRECTION_NEUTRAL, text.size()};
}

} // namespace

FirstStrongLetter firstStrongLetter(std::string_view text) {
    const Scan scan = scanDirection(text, /*withinParagraph=*/false);
    if (scan.direction == PANGO_DIRECTION_NEUTRAL) return {};
    return {scan.direction, scan.at};
}

namespace {

// Whether preparing changes a hard break: on one line every one becomes a
// space; on several, every one inside a paragraph but U+2028, which Pango
// would run past, becomes U+2028.
bool changesBreak(std::string_view text, size_t at, HardBreak found, bool singleLine) {
    return singleLine || (!found.endsParagraph && text.substr(at, found.length) != kLineSeparator);
}

// Whether preparing changes any hard break of `text`.
bool changesAnyBreak(std::string_view text, bool singleLine) {
    const BreakKinds kinds = singleLine ? BreakKinds::Any : BreakKinds::RunPastByPango;
    for (size_t at = findBreakStart(text, 0, kinds); at != std::string_view::npos; at = findBreakStart(text, at + 1, kinds))
        if (const HardBreak found = hardBreakAt(text, at); found && changesBreak(text, at, found, singleLine))
            return true;
    return false;
}

} // namespace

PreparedText::PreparedText(std::string_view original, bool singleLine)
    : original_(original), singleLine_(singleLine) {}

PreparedText PreparedText::alreadyPrepared(std::string_view prepared) {
    PreparedText text(prepared, /*singleLine=*/false);
    text.adopted_ = true;
    text.read_ = prepared.size();
    return text;
}

void PreparedText::prepare(std::string_view part, std::string& out, size_t& marks, bool& afterReturn) const {
    const size_t from = out.size();
    // NUL is U+FFFD, as a broken byte is: set here, where the validator
    // would take each alone (a part of NUL cost it some hundred steps a byte).
    std::string withoutNul;
    if (part.find('\0') != std::string_view::npos) {
        withoutNul.reserve(part.size() + part.size() / 2);
        for (const char c : part) {
            if (c == '\0') withoutNul += "\xEF\xBF\xBD";
            else withoutNul += c;
        }
        part = withoutNul;
    }
    if (g_utf8_validate(part.data(), gssize(part.size()), nullptr)) {
        out.append(part);
    } else {
        gchar* valid = g_utf8_make_valid(part.data(), gssize(part.size()));
        out.append(valid);
        g_free(valid);
    }
    if (!singleLine_ && changesAnyBreak(std::string_view(out).substr(from), singleLine_)) {
        // A break Pango would run past, as the one it ends a line at: the
        // text grows, so it is rewritten apart.
        std::string rewritten;
        const std::string_view made = std::string_view(out).substr(from);
        for (size_t at = 0; at < made.size();) {
            const HardBreak found = hardBreakAt(made, at);
            if (found && changesBreak(made, at, found, singleLine_)) {
                rewritten += kLineSeparator;
                at += found.length;
            } else {
                rewritten += made[at++];
            }
        }
        out.replace(from, std::string::npos, rewritten);
    }
    const bool ascii = isAscii(std::string_view(out).substr(from));
    if (ascii && !singleLine_) {
        marks = 0;
        return;
    }
    // Marks beyond the most one letter keeps are left out, and on one line
    // every hard break is one space (a "\r\n" too, even split between two
    // parts), in place.
    size_t write = from;
    for (size_t read = from; read < out.size();) {
        const char* p = out.data() + read;
        const size_t length = ascii ? 1 : size_t(g_utf8_next_char(p) - p);
        const gunichar c = static_cast<unsigned char>(*p) < 0x80 ? gunichar(*p) : g_utf8_get_char(p);
        marks = c >= 0x80 && g_unichar_ismark(c) ? marks + 1 : 0;
        if (marks > kMaxMarksInARow) {
            read += length;
            continue;
        }
        if (singleLine_) {
            const bool secondHalf = c == '\n' && afterReturn;
            afterReturn = c == '\r';
            if (secondHalf) {
                read += length;
                continue;
            }
            if (const HardBreak found = mayStartBreak(*p) ? hardBreakAt(out, read) : HardBreak{}) {
                out[write++] = ' ';
                read += found.length;
                // A "\r\n" in this part is one break; one split from the next part is seen there.
                afterReturn = afterReturn && found.length == 1;
                continue;
            }
        }
        if (write != read) std::memmove(out.data() + write, p, length);
        write += length;
        read += length;
    }
    out.resize(write);
}

void PreparedText::readTo(size_t end) {
    if (allRead()) return;
    end = std::max(end, read_ + kChunkBytes);
    const size_t cut = end >= original_.size() ? original_.size() : characterStart(original_, end);
    const std::string_view part = original_.substr(read_, cut - read_);
    if (changed_) {
        prepare(part, buffer_, marks_, afterReturn_);
    } else if (isAsciiWithoutNul(part) &&
               !changesAnyBreak(part, singleLine_)) {
        // ASCII but NUL, and no break to change: nothing to change.
        marks_ = 0;
        afterReturn_ = false;
    } else {
        // A part that needs no change stays where it is; the first that
        // does starts the copy.
        scratch_.clear();
        prepare(part, scratch_, marks_, afterReturn_);
        if (scratch_ != part) {
            changed_ = true;
            buffer_.reserve(read_ + scratch_.size());
            buffer_.assign(original_.substr(0, read_));
            buffer_ += scratch_;
        }
    }
    read_ = cut;
}

std::string_view PreparedText::read(size_t from, size_t bytes) {
    if (bytes == 0) return {};
    const size_t want = bytes >= std::string::npos - from ? std::string::npos : from + bytes;
    // One byte past the end tells whether the end is a character's start.
    while (size() <= want && !allRead()) {
        const size_t more = want - size() + 1; // at least as many bytes of the string
        readTo(more >= original_.size() - read_ ? original_.size() : read_ + more);
    }
    const std::string_view text = prepared();
    from = std::min(from, text.size());
    size_t end = std::min(want, text.size());
    if (end < text.size()) {
        while (end > from && isContinuation(text[end])) --end;
        if (end == from) { // less than a character asked: one character
            ++end;
            while (end < text.size() && isContinuation(text[end])) ++end;
        }
        if (standsInsideBreak(text, end)) ++end;
    }
    return text.substr(from, end - from);
}

std::string_view PreparedText::rest(size_t from) {
    while (!allRead()) readTo(original_.size());
    const std::string_view text = prepared();
    return text.substr(std::min(from, text.size()));
}

PreparedText::Break PreparedText::nextBreak(size_t from, size_t limit) {
    size_t scanned = 0; // of the text from `from`, with no break in it
    for (size_t chunk = kChunkBytes; scanned < limit; chunk = std::min(chunk * 2, size_t(1) << 20)) {
        const size_t at = from + scanned;
        // A read ends on a character, and never between "\r" and "\n".
        const std::string_view view = read(at, std::min(chunk, limit - scanned));
        if (const BreakPlace found = nextHardBreak(view, 0); found.found()) return {at + found.at, at + found.next};
        scanned += view.size();
        if (view.empty() || endsAt(at + view.size())) break;
    }
    return {};
}

PreparedText::Ending PreparedText::ending(size_t from, size_t bytes) {
    if (allRead()) {
        // All of it prepared: its end, whatever was read to get there.
        const std::string_view text = prepared().substr(std::min(from, size()));
        if (text.size() <= bytes) return {std::string(text), true};
        return {std::string(text.substr(characterStart(text, text.size() - bytes))), false};
    }
    // Near what is read already, the two would meet: read to the end.
    if (read_ + bytes + 4 >= original_.size()) return {std::string(rest(from)), true};
    Ending ending;
    size_t marks = 0;
    bool afterReturn = false;
    prepare(original_.substr(characterStart(original_, original_.size() - bytes)), ending.text, marks, afterReturn);
    return ending;
}

PangoDirection PreparedText::firstStrongDirection(size_t from, bool withinParagraph) {
    // A paragraph with none and the text after it are asked in turn: the
    // end of the text is read once.
    if (from >= neutralFrom_) return PANGO_DIRECTION_NEUTRAL;
    // Offsets past what is prepared are known only once it is.
    if (from > size() && !allRead()) read(from, 1);
    const std::string_view done = prepared();
    Scan scan{PANGO_DIRECTION_NEUTRAL, 0, false};
    if (from < done.size()) {
        scan = scanDirection(done.substr(from), withinParagraph);
        DirectionReadCount::add(scan.at);
    }
    // The rest of the string, from where preparing stopped (on a character).
    if (scan.direction == PANGO_DIRECTION_NEUTRAL && !scan.ended && !allRead()) {
        scan = scanDirection(original_.substr(read_), withinParagraph);
        DirectionReadCount::add(scan.at);
    }
    if (scan.direction == PANGO_DIRECTION_NEUTRAL && !scan.ended) neutralFrom_ = from;
    return scan.direction;
}

} // namespace zd::detail
