#include "platform/ui/detail/TextViewLayout.h"

#include "platform/graphics/UIFont.h"
#include "platform/graphics/detail/EditorLines.h"
#include "platform/graphics/HardBreak.h"
#include "platform/graphics/detail/PreparedText.h" // firstStrongLetter
#include "platform/ui/detail/KeptLayouts.h"
#include "platform/ui/detail/Utf8.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <optional>

namespace zd::detail {

namespace {

constexpr size_t npos = std::string::npos;

size_t characterStart(std::string_view text, size_t at, size_t floor) {
    while (at > floor && at < text.size() && isUtf8Continuation(static_cast<unsigned char>(text[at]))) --at;
    return at;
}

size_t previousCharacter(const std::string& text, size_t at) {
    if (at == 0) return 0;
    return characterStart(text, at - 1, 0);
}

// The paragraph break at or after `at`, as the string drawing reads one:
// its start and end, or the text's end twice.
std::pair<size_t, size_t> nextBreak(std::string_view text, size_t at) {
    const BreakPlace found = nextHardBreak(text, at);
    return found.found() ? std::pair{found.at, found.next} : std::pair{text.size(), text.size()};
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Whether the place `at` of the text lies inside a run of more than
// `longest` spaces and tabs.
bool inLongBlanks(std::string_view text, size_t at, size_t longest) {
    size_t run = 0;
    for (size_t i = at; i-- > 0 && isBlank(text[i]) && run <= longest;) ++run;
    for (size_t i = at; i < text.size() && isBlank(text[i]) && run <= longest; ++i) ++run;
    return run > longest;
}

// The text Pango is given for the view's `text`, from `from` on (what
// comes before, a window's prefix, is handed as it is): every hard break
// inside a paragraph (HardBreak.h) as a paragraph break of the same
// length, so every index stays: VT and FF as LF, NEL as CR LF (one break,
// inside which Pango lets no cursor stand, as the view's NEL is one
// character), U+2028 as U+2029. Pango's layout runs past the first three,
// and makes no line after a U+2028 at the end, where the caret after a
// break typed last must stand. The layout sets each paragraph of it in
// the view paragraph's direction, so its lines stand as a label's stand
// at those breaks. To the bidirectional algorithm a paragraph break and
// the line's end there reset the break, and the white space before it,
// to the paragraph's level (L1) as VT, FF and U+2028 are reset; NEL is a
// paragraph separator to it already. What differs from the label, which
// reads each as U+2028, white space: neutrals just before the break take
// the paragraph's direction rather than that of the letters after it,
// and an embedding or isolate open there ends at it.
std::string_view withBreaksPangoEnds(std::string_view text, size_t from, std::string& rewritten) {
    size_t at = findBreakStart(text, from);
    if (at == npos) return text;
    rewritten.clear();
    for (; at != npos; at = findBreakStart(text, at + 1)) {
        const HardBreak found = hardBreakAt(text, at);
        if (!found || found.endsParagraph) continue;
        if (rewritten.empty()) rewritten.assign(text);
        switch (found.length) {
        case 1: rewritten[at] = '\n'; break;                       // VT, FF
        case 2: rewritten.replace(at, 2, "\r\n"); break;          // NEL
        default: rewritten.replace(at, 3, "\xE2\x80\xA9"); break; // U+2028
        }
        at += found.length - 1;
    }
    return rewritten.empty() ? text : std::string_view(rewritten);
}

bool holdsBreak(std::string_view text) {
    return findBreakStart(text, 0, BreakKinds::Paragraph) != std::string_view::npos && nextHardBreak(text, 0).found();
}

// What follows `end` in the paragraph, for a BidiState reading up to it.
BidiState::Following following(std::string_view paragraph, size_t end) {
    return [paragraph, end](size_t offset) {
        return end + offset < paragraph.size() ? paragraph.substr(end + offset, 4096) : std::string_view();
    };
}

size_t moved(size_t at, ptrdiff_t by) { return size_t(ptrdiff_t(at) + by); }

} // namespace

TextViewLayout::TextViewLayout(const std::string& text) : text_(text), kept_(std::make_unique<KeptLayouts>()) {}

TextViewLayout::~TextViewLayout() = default;

// --- Laying out --------------------------------------------------------------------

TextViewLayout::Paragraph TextViewLayout::makeParagraph(size_t begin, size_t end) const {
    Paragraph p;
    p.begin = begin;
    p.end = end;
    const FirstStrongLetter letter = firstStrongLetter(std::string_view(text_).substr(begin, end - begin));
    p.own = letter.direction;
    p.ownAt = letter.at;
    p.whole = fitsWhole(p);
    return p;
}

bool TextViewLayout::fitsWhole(const Paragraph& p) const {
    return WindowRule::fitsWhole(std::string_view(text_).substr(p.begin, p.end - p.begin), /*wrapped=*/true);
}

void TextViewLayout::findOwnAgain(Paragraph& p, size_t from, size_t oldTo, size_t newTo) const {
    // Nothing before the letter has a direction, so only what the edit put
    // in is read, unless it took the letter away: then what follows it.
    const std::string_view paragraph = std::string_view(text_).substr(p.begin, p.end - p.begin);
    if (p.ownAt != npos && from > p.ownAt) return; // the edit lies after it
    const bool lost = p.ownAt != npos && oldTo > p.ownAt;
    const FirstStrongLetter letter =
        firstStrongLetter(lost ? paragraph.substr(from) : paragraph.substr(from, newTo - from));
    if (letter.direction != PANGO_DIRECTION_NEUTRAL) {
        p.own = letter.direction;
        p.ownAt = from + letter.at;
    } else if (lost || p.ownAt == npos) {
        p.own = PANGO_DIRECTION_NEUTRAL;
        p.ownAt = npos;
    } else {
        p.ownAt = moved(p.ownAt, ptrdiff_t(newTo) - ptrdiff_t(oldTo));
    }
}

std::string TextViewLayout::laidOutText(const Paragraph& p, const Window& w) const {
    std::string text = w.prefix;
    text.append(text_, p.begin + w.begin, w.end - w.begin);
    text += w.suffix;
    return text;
}

const KeptLayout& TextViewLayout::layoutOf(const Paragraph& p, const Window& w) {
    std::string rewritten;
    if (w.prefix.empty() && w.suffix.empty()) {
        const std::string_view text = std::string_view(text_).substr(p.begin + w.begin, w.end - w.begin);
        if (const KeptLayout* kept = kept_->find(p.direction, text)) return *kept;
        return kept_->keep(p.direction, text,
                           paragraphLayout(withBreaksPangoEnds(text, 0, rewritten), *font_, p.direction, width_));
    }
    const std::string text = laidOutText(p, w);
    if (const KeptLayout* kept = kept_->find(p.direction, text)) return *kept;
    return kept_->keep(p.direction, text,
                       paragraphLayout(withBreaksPangoEnds(text, w.prefix.size(), rewritten), *font_, p.direction, width_));
}

size_t TextViewLayout::windowBytes(const Paragraph& p, size_t at) const {
    const size_t length = p.end - p.begin;
    if (p.whole) return length;
    const std::string_view text = std::string_view(text_).substr(p.begin, length);
    return WindowRule::windowBytes(text.substr(at));
}

size_t TextViewLayout::windowEnd(const Paragraph& p, size_t at, size_t size) const {
    const std::string_view text = std::string_view(text_).substr(p.begin, p.end - p.begin);
    return WindowRule::windowEnd(text, at, size);
}

TextViewLayout::Laid TextViewLayout::layWindow(const Paragraph& p, size_t at, const BidiState& bidi) {
    const std::string_view paragraph = std::string_view(text_).substr(p.begin, p.end - p.begin);
    for (size_t size = windowBytes(p, at);; size *= 2) {
        Laid laid = laySized(p, at, bidi, size);
        if (laid.last) return laid;
        // Its last line may be cut by its end: the next window starts there.
        // A window of one line would end that line where the window ends,
        // not where the paragraph's does: a longer one finds where (a line
        // longer than a window of Thai or Chinese, in a wide view). But a
        // line that ends in a long run of blanks, which Pango lets hang
        // however many there are, ends where the window does: the rest of
        // the run would never show.
        if (laid.starts.size() > 1) {
            laid.next = laid.starts.back();
            laid.starts.pop_back();
        } else if (inLongBlanks(paragraph, laid.window.end, kLongRun)) {
            laid.next = laid.window.end;
        } else {
            continue;
        }
        laid.nextBidi = bidi;
        laid.nextBidi.read(paragraph.substr(at, laid.next - at), following(paragraph, laid.next));
        return laid;
    }
}

TextViewLayout::Laid TextViewLayout::laySized(const Paragraph& p, size_t at, const BidiState& bidi, size_t size) {
    const std::string_view paragraph = std::string_view(text_).substr(p.begin, p.end - p.begin);
    const size_t end = windowEnd(p, at, size);
    const std::string_view window = paragraph.substr(at, end - at);
    Laid laid{{at, end, bidi, at == 0 ? std::string() : bidi.prefix(window), {}}, {}, end == paragraph.size(), 0, {}};
    if (!laid.last) {
        BidiState atEnd = bidi;
        atEnd.read(window, following(paragraph, end));
        if (atEnd.mayNeedSuffix())
            laid.window.suffix = atEnd.suffix(window, paragraph.substr(end, BidiState::kSuffixReach));
    }
    const KeptLayout& kept = layoutOf(p, laid.window);
    // The window's own lines: after the prefix's, before the suffix's.
    const size_t prefix = laid.window.prefix.size();
    for (const LineExtent& line : kept.lines) {
        const size_t start = size_t(line.line->start_index);
        if (start < prefix) continue;
        if (start - prefix > window.size() || (!laid.last && start - prefix == window.size())) break;
        laid.starts.push_back(at + start - prefix);
    }
    return laid;
}

void TextViewLayout::markSettled(Paragraph& p, bool settled) {
    if (settled) p.fresh = p.windows.size();
    if (p.settled == settled) return;
    p.settled = settled;
    if (settled) --unsettled_;
    else ++unsettled_;
}

void TextViewLayout::layWhole(Paragraph& p) {
    const size_t length = p.end - p.begin;
    p.windows.clear();
    p.lineStarts.clear();
    p.fresh = 0;
    p.longestWindow = 0;
    if (!laidOut()) {
        p.lineStarts = {0};
        p.windows = {{0, length, BidiState(), {}, {}}};
        markSettled(p, true);
        return;
    }
    markSettled(p, false);
    p.frontier = 0;
    p.frontierBidi = BidiState(p.direction);
    advance(p, {});
}

void TextViewLayout::advance(Paragraph& p, const std::function<bool(size_t, size_t)>& enough) {
    std::vector<size_t>& starts = p.lineStarts;
    std::vector<Window>& windows = p.windows;
    size_t at = p.frontier;
    BidiState bidi = p.frontierBidi;
    const size_t firstLine = size_t(std::lower_bound(starts.begin(), starts.end(), at) - starts.begin());
    std::vector<size_t> lines;
    std::vector<Window> made;
    size_t old = p.fresh; // the first old window not passed
    bool met = false, ended = false;
    for (;;) {
        while (old < windows.size() && windows[old].begin < at) ++old;
        // From an old window's start in the state it was laid out in, its
        // lines and all after it are what they were.
        if (old < windows.size() && windows[old].begin == at && windows[old].bidi == bidi) {
            met = true;
            break;
        }
        if (enough && enough(at, firstLine + lines.size())) break;
        Laid laid = layWindow(p, at, bidi);
        p.longestWindow = std::max(p.longestWindow, laid.window.end - laid.window.begin);
        lines.insert(lines.end(), laid.starts.begin(), laid.starts.end());
        made.push_back(std::move(laid.window));
        if (laid.last) {
            ended = true;
            break;
        }
        at = laid.next;
        bidi = std::move(laid.nextBidi);
    }
    // The new lines replace the old ones before `at`; the old ones from it
    // on stay, those of a window met as its own, else standing in. A line
    // starts at `at` either way, though the old ones may not hold it: a
    // letter typed at an old window's start moved the window, while the
    // line that started there kept its place, and now the letter ends the
    // line before (a Thai letter, or a word that fits there).
    const auto oldFrom = ended ? starts.end() : std::lower_bound(starts.begin() + ptrdiff_t(firstLine), starts.end(), at);
    const bool startsThere = oldFrom != starts.end() && *oldFrom == at;
    if (!ended && !startsThere) lines.push_back(at);
    const auto inserted = starts.erase(starts.begin() + ptrdiff_t(firstLine), oldFrom);
    starts.insert(inserted, lines.begin(), lines.end());
    if (!met && !ended)
        while (old < windows.size() && windows[old].begin <= at) ++old;
    if (ended) old = windows.size();
    windows.erase(windows.begin() + ptrdiff_t(p.fresh), windows.begin() + ptrdiff_t(old));
    windows.insert(windows.begin() + ptrdiff_t(p.fresh), std::make_move_iterator(made.begin()),
                   std::make_move_iterator(made.end()));
    p.fresh += made.size();
    if (met || ended) {
        markSettled(p, true);
    } else {
        p.frontier = at;
        p.frontierBidi = std::move(bidi);
    }
}

void TextViewLayout::changeWindows(Paragraph& p, size_t from, size_t oldTo, size_t newTo, size_t linesShown) {
    const ptrdiff_t grown = ptrdiff_t(newTo) - ptrdiff_t(oldTo);
    const std::string_view paragraph = std::string_view(text_).substr(p.begin, p.end - p.begin);
    std::vector<size_t>& starts = p.lineStarts;
    std::vector<Window>& windows = p.windows;
    // The first fresh window whose lines the edit may change: the one
    // holding the start of the line before the edit's (a shorter first
    // word may move up to it), or one before whose text, or whose suffix
    // (what follows it that its neutrals and isolates read), the edit
    // changed.
    size_t first = npos;
    const size_t line = size_t(std::upper_bound(starts.begin(), starts.end(), from) - starts.begin()) - 1;
    const size_t before = starts[line > 0 ? line - 1 : 0];
    const auto byBegin = [](size_t at, const Window& w) { return at < w.begin; };
    const auto freshEnd = windows.begin() + ptrdiff_t(p.fresh);
    if (p.settled || before < p.frontier)
        first = size_t(std::upper_bound(windows.begin(), freshEnd, before, byBegin) - windows.begin()) - 1;
    for (size_t w = size_t(std::upper_bound(windows.begin(), freshEnd, from, byBegin) - windows.begin()); w-- > 0;) {
        const Window& window = windows[w];
        if (window.begin + p.longestWindow + BidiState::kSuffixReach <= from) break;
        if (window.end > from) {
            first = std::min(first, w);
        } else if (window.end + BidiState::kSuffixReach > from) {
            BidiState atEnd = window.bidi;
            const std::string_view text = paragraph.substr(window.begin, window.end - window.begin);
            atEnd.read(text, following(paragraph, window.end));
            if (atEnd.mayNeedSuffix() &&
                atEnd.suffix(text, paragraph.substr(window.end, BidiState::kSuffixReach)) != window.suffix)
                first = std::min(first, w);
        }
    }
    if (first == npos && !p.settled && from < p.frontier) first = 0;
    // Old windows that may be taken up again: those after the edit and
    // after the frontier (the old lines between them only stand in), their
    // bidi state compared where the new lines reach one. Those kept after
    // the frontier always run on from one to the next, to the end.
    const size_t keepFrom = first == npos ? 0 : windows[first].begin;
    const BidiState keepBidi = first == npos ? BidiState() : windows[first].bidi;
    const size_t takenFrom = p.settled ? oldTo : std::max(oldTo, p.frontier + 1);
    p.fresh = first == npos ? p.fresh : first;
    const auto taken = std::lower_bound(windows.begin() + ptrdiff_t(p.fresh), windows.end(), takenFrom,
                                        [](const Window& w, size_t at) { return w.begin < at; });
    for (auto w = windows.erase(windows.begin() + ptrdiff_t(p.fresh), taken); w != windows.end(); ++w) {
        w->begin = moved(w->begin, grown);
        w->end = moved(w->end, grown);
    }
    // The lines after the edit move with it; those it took away go.
    auto edited = std::upper_bound(starts.begin(), starts.end(), std::max(from, keepFrom));
    auto past = std::lower_bound(edited, starts.end(), oldTo);
    for (auto s = past; s != starts.end(); ++s) *s = moved(*s, grown);
    const size_t unmoved = size_t(edited - starts.begin());
    starts.erase(edited, past);
    // (A deletion from one line's start to another's leaves one.)
    starts.erase(std::unique(starts.begin() + ptrdiff_t(unmoved > 0 ? unmoved - 1 : 0), starts.end()), starts.end());
    if (first == npos) return; // only lines that stand in moved
    markSettled(p, false);
    p.frontier = keepFrom;
    p.frontierBidi = keepBidi;
    // A screenful past the edit: the view shows the caret's lines.
    size_t pastAt = npos;
    advance(p, [&](size_t at, size_t line) {
        if (at <= newTo) return false;
        if (pastAt == npos) pastAt = line;
        return line - pastAt >= linesShown;
    });
}

void TextViewLayout::reset(const Ref<UIFont>& font, double width) {
    font_ = font;
    width_ = std::max(width, 0.0);
    kept_->clear();
    paragraphs_.clear();
    unsettled_ = 0;
    for (size_t begin = 0;;) {
        const auto [end, next] = nextBreak(text_, begin);
        paragraphs_.push_back(makeParagraph(begin, end));
        if (end == text_.size()) break;
        begin = next;
    }
    const PangoDirection first = textDirection();
    for (size_t i = 0; i < paragraphs_.size(); ++i) {
        Paragraph& p = paragraphs_[i];
        p.direction = p.own != PANGO_DIRECTION_NEUTRAL ? p.own : i == 0 ? first : paragraphs_[i - 1].direction;
        layWhole(p);
    }
    textDirection_ = first;
    countLines(0);
}

PangoDirection TextViewLayout::textDirection() const {
    for (const Paragraph& p : paragraphs_)
        if (p.own != PANGO_DIRECTION_NEUTRAL) return p.own;
    return PANGO_DIRECTION_LTR;
}

void TextViewLayout::change(size_t from, size_t oldTo, size_t newTo, size_t linesShown) {
    if (paragraphs_.empty()) return reset(font_, width_);
    const ptrdiff_t grown = ptrdiff_t(newTo) - ptrdiff_t(oldTo);
    size_t first = paragraphAt(from), last = paragraphAt(oldTo);
    // One paragraph stays one when the edit took no break away and put none
    // in, nor left a CR before an LF (what stood between them removed).
    const bool joinsBreak = newTo == from && standsInsideBreak(text_, from);
    const bool alone = first == last && !joinsBreak && !holdsBreak(std::string_view(text_).substr(from, newTo - from));
    if (!alone) {
        // A break put beside another may join it (CR then LF): the
        // paragraphs beside the edit are read again with it.
        if (first > 0 && from == paragraphs_[first].begin) --first;
        if (last + 1 < paragraphs_.size() && oldTo == paragraphs_[last].end) ++last;
    }
    size_t made = 0; // paragraphs made anew, from `first`
    if (alone) {
        Paragraph& p = paragraphs_[first];
        p.end = moved(p.end, grown);
        const size_t rel = from - p.begin, relOldTo = oldTo - p.begin, relNewTo = newTo - p.begin;
        findOwnAgain(p, rel, relOldTo, relNewTo);
        const bool whole = fitsWhole(p);
        const PangoDirection direction = p.own != PANGO_DIRECTION_NEUTRAL ? p.own
                                         : first > 0                      ? paragraphs_[first - 1].direction
                                                                          : textDirection();
        if (!laidOut() || whole || whole != p.whole || direction != p.direction) {
            p.whole = whole;
            made = 1;
        } else {
            changeWindows(p, rel, relOldTo, relNewTo, linesShown);
        }
    } else {
        const size_t begin = paragraphs_[first].begin;
        const size_t end = moved(paragraphs_[last].end, grown);
        std::vector<Paragraph> fresh;
        for (size_t at = begin;;) {
            auto [stop, next] = nextBreak(text_, at);
            if (stop > end) stop = end;
            fresh.push_back(makeParagraph(at, stop));
            if (stop >= end) break;
            at = next;
        }
        made = fresh.size();
        for (size_t i = first; i <= last; ++i) markSettled(paragraphs_[i], true);
        paragraphs_.erase(paragraphs_.begin() + ptrdiff_t(first), paragraphs_.begin() + ptrdiff_t(last) + 1);
        paragraphs_.insert(paragraphs_.begin() + ptrdiff_t(first), std::make_move_iterator(fresh.begin()),
                           std::make_move_iterator(fresh.end()));
    }
    const size_t after = first + std::max<size_t>(made, 1);
    for (size_t i = after; i < paragraphs_.size(); ++i) {
        paragraphs_[i].begin = moved(paragraphs_[i].begin, grown);
        paragraphs_[i].end = moved(paragraphs_[i].end, grown);
    }
    // Directions, in order, from the first paragraph that may take another:
    // those made anew are laid out, and those after them whose direction
    // was taken from one that changed.
    const PangoDirection textFirst = textDirection();
    const bool textTurned = textFirst != textDirection_;
    textDirection_ = textFirst;
    const size_t start = textTurned ? 0 : first;
    for (size_t i = start; i < paragraphs_.size(); ++i) {
        Paragraph& p = paragraphs_[i];
        const PangoDirection want =
            p.own != PANGO_DIRECTION_NEUTRAL ? p.own : i == 0 ? textFirst : paragraphs_[i - 1].direction;
        const bool isNew = i >= first && i < first + made;
        if (!isNew && want == p.direction) {
            if (i >= after) break;
            continue;
        }
        p.direction = want;
        layWhole(p);
    }
    countLines(start);
}

void TextViewLayout::countLines(size_t from) {
    firstLines_.resize(paragraphs_.size());
    for (size_t i = from; i < paragraphs_.size(); ++i)
        firstLines_[i] = i == 0 ? 0 : firstLines_[i - 1] + paragraphs_[i - 1].lineStarts.size();
    lineCount_ = paragraphs_.empty() ? 0 : firstLines_.back() + paragraphs_.back().lineStarts.size();
}

// --- Lines ---------------------------------------------------------------------------

size_t TextViewLayout::paragraphAt(size_t byte) const {
    auto after = std::upper_bound(paragraphs_.begin(), paragraphs_.end(), byte,
                                  [](size_t at, const Paragraph& p) { return at < p.begin; });
    return after == paragraphs_.begin() ? 0 : size_t(after - paragraphs_.begin()) - 1;
}

// --- Settling ----------------------------------------------------------------------

void TextViewLayout::settleParagraph(size_t index, size_t upTo) {
    Paragraph& p = paragraphs_[index];
    if (p.settled) return;
    advance(p, [&](size_t at, size_t) { return upTo != npos && at > upTo; });
    countLines(index);
}

void TextViewLayout::settleLine(size_t line) {
    for (size_t i = 0; unsettled_ > 0 && i < paragraphs_.size() && firstLines_[i] <= line; ++i) {
        Paragraph& p = paragraphs_[i];
        if (p.settled) continue;
        // Its lines before the frontier are fresh, and so are their numbers.
        const size_t firstLine = firstLines_[i];
        advance(p, [&](size_t, size_t at) { return firstLine + at > line; });
        countLines(i);
        if (!p.settled) return;
    }
}

void TextViewLayout::settleByte(size_t byte) {
    if (unsettled_ == 0) return;
    const size_t index = paragraphAt(byte);
    for (size_t i = 0; unsettled_ > 0 && i <= index; ++i)
        settleParagraph(i, i < index ? npos : byte - std::min(byte, paragraphs_[i].begin));
}

bool TextViewLayout::settle(std::chrono::steady_clock::duration budget, const Clock& clock) {
    const auto deadline = clock() + budget;
    // Windows differ in cost (a suffix, Arabic shaping), and one the piece
    // starts runs to its end: the next is expected to cost what the
    // dearest so far did, and is left to the next piece when that would
    // take it past the deadline.
    std::chrono::steady_clock::duration dearest{};
    std::optional<std::chrono::steady_clock::time_point> last; // when the last window began
    const auto enough = [&](size_t, size_t) {
        const auto now = clock();
        if (last) dearest = std::max(dearest, now - *last);
        const bool stop = last && now + dearest > deadline;
        last = now;
        return stop;
    };
    for (size_t i = 0; unsettled_ > 0 && i < paragraphs_.size(); ++i) {
        Paragraph& p = paragraphs_[i];
        if (p.settled) continue;
        advance(p, enough);
        countLines(i);
        if (!p.settled) break; // out of time
    }
    return unsettled_ == 0;
}

// --- Lines ---------------------------------------------------------------------------

std::pair<size_t, size_t> TextViewLayout::paragraphOfLine(size_t line) {
    settleLine(line);
    const size_t p = size_t(std::upper_bound(firstLines_.begin(), firstLines_.end(), line) - firstLines_.begin()) - 1;
    return {p, std::min(line - firstLines_[p], paragraphs_[p].lineStarts.size() - 1)};
}

size_t TextViewLayout::lineOfByte(size_t byte) {
    settleByte(byte);
    const size_t index = paragraphAt(byte);
    const Paragraph& p = paragraphs_[index];
    const size_t rel = byte > p.begin ? byte - p.begin : 0;
    const auto after = std::upper_bound(p.lineStarts.begin(), p.lineStarts.end(), rel);
    return firstLines_[index] + size_t(after - p.lineStarts.begin()) - 1;
}

size_t TextViewLayout::lineBegin(size_t line) {
    const auto [index, inParagraph] = paragraphOfLine(line);
    return paragraphs_[index].begin + paragraphs_[index].lineStarts[inParagraph];
}

size_t TextViewLayout::lineEnd(size_t line) {
    const auto [index, inParagraph] = paragraphOfLine(line);
    const Paragraph& p = paragraphs_[index];
    return inParagraph + 1 < p.lineStarts.size() ? p.begin + p.lineStarts[inParagraph + 1] : p.end;
}

bool TextViewLayout::lineWraps(size_t line) {
    const auto [index, inParagraph] = paragraphOfLine(line);
    return inParagraph + 1 < paragraphs_[index].lineStarts.size();
}

TextViewLayout::Placed TextViewLayout::place(size_t line) {
    const auto [index, inParagraph] = paragraphOfLine(line);
    const Paragraph& p = paragraphs_[index];
    const size_t start = p.lineStarts[inParagraph];
    const auto after = std::upper_bound(p.windows.begin(), p.windows.begin() + ptrdiff_t(p.fresh), start,
                                        [](size_t at, const Window& w) { return at < w.begin; });
    const Window& w = *(after - 1);
    const KeptLayout& kept = layoutOf(p, w);
    // Its line in the layout, after the prefix's.
    const int startIndex = int(w.prefix.size() + start - w.begin);
    const auto found = std::lower_bound(kept.lines.begin(), kept.lines.end(), startIndex,
                                        [](const LineExtent& l, int at) { return l.line->start_index < at; });
    const size_t lineInLayout = std::min(size_t(found - kept.lines.begin()), kept.lines.size() - 1);
    const LineExtent& extent = kept.lines[lineInLayout];
    return {kept.layout.get(),
            extent,
            p.begin + w.begin,
            w.prefix.size(),
            w.prefix.size() + (w.end - w.begin) + w.suffix.size(),
            int(lineInLayout),
            alignedX(alignment_, p.direction, width_, extent.width)};
}

int TextViewLayout::indexIn(const Placed& placed, size_t byte) {
    // Pango reads an index past its text as garbage, after a warning: none
    // is ever asked, and the layout holds all of its window's text (no NUL
    // ends it early, as the view holds none).
    assert(byte >= placed.layoutBegin && placed.prefix + byte - placed.layoutBegin <= placed.layoutLength);
    assert(std::strlen(pango_layout_get_text(placed.layout)) == placed.layoutLength);
    return int(placed.prefix + byte - placed.layoutBegin);
}

// --- Carets ----------------------------------------------------------------------------

size_t TextViewLayout::lineOfCaret(size_t byte, bool leansBack) {
    const size_t line = lineOfByte(byte);
    // Where a line wraps inside a word, its end is the next line's start:
    // a caret there leaning back on its last letter shows after it.
    if (leansBack && line > 0 && byte == lineBegin(line) && lineWraps(line - 1)) return line - 1;
    return line;
}

double TextViewLayout::caretX(size_t byte, bool leansBack) {
    if (!laidOut()) return 0;
    const Placed placed = place(lineOfCaret(byte, leansBack));
    return placed.x + detail::caretX(placed.layout, placed.line, indexIn(placed, byte), leansBack) - placed.line.left;
}

TextViewLayout::Hit TextViewLayout::lineEndCaret(size_t line) {
    const size_t begin = lineBegin(line), end = lineEnd(line);
    if (!lineWraps(line) || end == begin) return {end, false};
    // A line that wraps after a blank, or ends at a hard break, ends before
    // it, the blank hanging past the text's edge; one that wraps inside a
    // word (a web address, Thai) ends after its last letter, the caret
    // leaning back on it.
    const size_t last = std::max(begin, previousCharacter(text_, end));
    if (hardBreakAt(text_, last) || g_unichar_isspace(g_utf8_get_char(text_.data() + last))) return {last, false};
    return {end, true};
}

TextViewLayout::Hit TextViewLayout::byteAtX(size_t line, double x) {
    if (!laidOut()) return {lineBegin(line), false};
    const Placed placed = place(line);
    const CaretHit hit = caretAtX(placed.layout, placed.line, placed.line.left + x - placed.x);
    size_t byte = placed.layoutBegin + size_t(std::max(hit.index, int(placed.prefix))) - placed.prefix;
    // Past a wrapped line's end is the line's last caret.
    const size_t begin = lineBegin(line), end = lineEnd(line);
    if (lineWraps(line) && byte >= end) return lineEndCaret(line);
    return {std::clamp(byte, begin, end), hit.leansBack};
}

std::vector<CaretPlace> TextViewLayout::placesOf(size_t line) {
    const Placed placed = place(line);
    // A wrapped line's end is the next line's start, which is a place of that line.
    const size_t begin = lineBegin(line), end = lineEnd(line);
    const size_t last = lineWraps(line) && end > begin ? end - 1 : end;
    std::vector<CaretPlace> places =
        visualPlaces(placed.layout, placed.line, indexIn(placed, begin), indexIn(placed, last));
    for (CaretPlace& p : places) p.index = int(placed.layoutBegin + size_t(p.index) - placed.prefix);
    return places;
}

size_t TextViewLayout::movedVisually(size_t byte, bool leansBack, bool right) {
    if (!laidOut()) return movedWithoutLayout(byte, right);
    // Along the line, place by place as their carets show. Past its edge,
    // on through the line's paragraph the way the key reads it: the key
    // that reads it forward goes to the next line, entered at its start
    // side, and from the paragraph's last line to the next paragraph's
    // start; the other key goes back to the line before, entered at its
    // end side, and from the paragraph's first line to the end of the one
    // before. Each line is crossed whole, so from either end of a
    // paragraph a key meets every place of it once, whatever the
    // directions of the paragraphs around it.
    size_t line = lineOfCaret(byte, leansBack);
    const Placed placed = place(line);
    const double shownX = detail::caretX(placed.layout, placed.line, indexIn(placed, byte), leansBack) - placed.line.left;
    const int moved = visualStep(placesOf(line), int(byte), shownX, leansBack, right);
    if (moved >= 0) return size_t(moved);
    const bool forward = right == (directionOfLine(line) == PANGO_DIRECTION_LTR);
    if (forward ? line + 1 >= lineCount_ : line == 0) return npos;
    line = forward ? line + 1 : line - 1;
    const std::vector<CaretPlace> places = placesOf(line);
    if (places.empty()) return lineBegin(line);
    // A line's start side is its left when it runs left to right.
    const bool leftSide = forward == (directionOfLine(line) == PANGO_DIRECTION_LTR);
    return size_t(leftSide ? places.front().index : places.back().index);
}

size_t TextViewLayout::movedWithoutLayout(size_t byte, bool right) const {
    // Each paragraph is one line with every place at its start: the key
    // that reads it forward steps to the next character as a reader sees
    // it (never between a letter and its marks), and from its end to the
    // next paragraph's start, as across lines that are laid out.
    const size_t index = paragraphAt(byte);
    const Paragraph& p = paragraphs_[index];
    const bool forward = right == (p.direction == PANGO_DIRECTION_LTR);
    if (forward ? byte >= p.end : byte <= p.begin) {
        if (forward ? index + 1 >= paragraphs_.size() : index == 0) return npos;
        return forward ? paragraphs_[index + 1].begin : paragraphs_[index - 1].end;
    }
    // Read about the caret only, so a walk through a long paragraph costs
    // a step a key, not the paragraph.
    const std::string_view paragraph = std::string_view(text_).substr(p.begin, p.end - p.begin);
    const size_t at = byte - p.begin;
    if (forward) {
        size_t after = at + 1;
        while (after < paragraph.size() && isUtf8Continuation(static_cast<unsigned char>(paragraph[after]))) ++after;
        return p.begin + WindowRule::characterEdge(paragraph, after, /*forward=*/true);
    }
    return p.begin + WindowRule::characterEdge(paragraph, characterStart(paragraph, at - 1, 0), /*forward=*/false);
}

PangoDirection TextViewLayout::directionOfLine(size_t line) { return paragraphs_[paragraphOfLine(line).first].direction; }

std::vector<std::pair<double, double>> TextViewLayout::selection(size_t line, size_t from, size_t to) {
    std::vector<std::pair<double, double>> spans;
    if (!laidOut()) return spans;
    const size_t begin = std::max(from, lineBegin(line)), end = std::min(to, lineEnd(line));
    if (begin >= end) return spans;
    const Placed placed = place(line);
    spans = visualRanges(placed.line, indexIn(placed, begin), indexIn(placed, end));
    for (auto& [left, right] : spans) {
        left += placed.x - placed.line.left;
        right += placed.x - placed.line.left;
    }
    return spans;
}

void TextViewLayout::draw(CGContext& context, size_t first, size_t end, CGPoint origin, double lineHeight) {
    if (!laidOut()) return;
    end = std::min(end, lineCount_);
    std::vector<EditorLine> lines;
    // Held while its lines wait to be painted: the next line's layout may
    // push it out of those kept.
    LayoutRef layout;
    auto paint = [&] {
        if (!lines.empty()) paintEditorLines(context, layout.get(), lines, lineHeight);
        lines.clear();
    };
    // (Settling a line may change how many there are.)
    for (size_t line = first; line < std::min(end, lineCount_); ++line) {
        const Placed placed = place(line);
        if (placed.layout != layout.get()) {
            paint();
            layout = shareLayout(placed.layout);
        }
        lines.push_back({placed.line.line, origin.x + placed.x, origin.y + lineHeight * double(line)});
    }
    paint();
}

} // namespace zd::detail
