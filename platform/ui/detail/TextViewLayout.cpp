#include "platform/ui/detail/TextViewLayout.h"

#include "platform/graphics/UIFont.h"
#include "platform/graphics/detail/EditorLines.h"
#include "platform/graphics/detail/PreparedText.h" // firstStrongLetter
#include "platform/ui/detail/KeptLayouts.h"
#include "platform/ui/detail/Utf8.h"

#include <algorithm>
#include <cassert>
#include <cstring>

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

size_t nextCharacter(const std::string& text, size_t at) {
    if (at >= text.size()) return text.size();
    ++at;
    while (at < text.size() && isUtf8Continuation(static_cast<unsigned char>(text[at]))) ++at;
    return at;
}

// A hard line break as labels read one: LF, CR LF, CR or U+2029, from
// `at` on; its start and end, or the text's end twice.
std::pair<size_t, size_t> nextBreak(const std::string& text, size_t at) {
    for (size_t i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') return {i, i + 1};
        if (c == '\r') return {i, i + 1 < text.size() && text[i + 1] == '\n' ? i + 2 : i + 1};
        if (c == '\xE2' && text.compare(i, 3, "\xE2\x80\xA9") == 0) return {i, i + 3};
    }
    return {text.size(), text.size()};
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Whether [from, to) of the text holds a run of more than `longest` bytes
// with no space in it.
bool holdsLongRun(std::string_view text, size_t from, size_t to, size_t longest) {
    size_t run = 0;
    for (size_t i = from; i < to; ++i) {
        run = isBlank(text[i]) ? 0 : run + 1;
        if (run > longest) return true;
    }
    return false;
}

// Whether [from, to) of the text holds a run of more than `longest` spaces
// and tabs: Pango lets them all hang past a line's end, however many.
bool holdsLongBlanks(std::string_view text, size_t from, size_t to, size_t longest) {
    size_t run = 0;
    for (size_t i = from; i < to; ++i) {
        run = isBlank(text[i]) ? run + 1 : 0;
        if (run > longest) return true;
    }
    return false;
}

bool holdsBreak(std::string_view text) {
    return text.find_first_of("\n\r") != std::string_view::npos || text.find("\xE2\x80\xA9") != std::string_view::npos;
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
    return p.end - p.begin <= kWholeBytes && !holdsLongRun(text_, p.begin, p.end, kLongRun);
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

const KeptLayout& TextViewLayout::layoutOf(const Paragraph& p, const Window& w) {
    const std::string_view text = std::string_view(text_).substr(p.begin + w.begin, w.end - w.begin);
    if (const KeptLayout* kept = kept_->find(p.direction, text)) return *kept;
    return kept_->keep(p.direction, text, paragraphLayout(text, *font_, p.direction, width_));
}

size_t TextViewLayout::windowEnd(const Paragraph& p, size_t at) const {
    const size_t length = p.end - p.begin;
    if (p.whole) return length;
    const std::string_view text = std::string_view(text_).substr(p.begin, length);
    // Narrow where a run no line may break in lies ahead, as Pango's time
    // grows with the square of one; and where a long run of blanks does,
    // which Pango hangs on one line, all of whose glyphs a frame paints.
    const size_t ahead = std::min(length, at + kWindowBytes + kLongRun);
    const size_t size = holdsLongRun(text, at, ahead, kLongRun) || holdsLongBlanks(text, at, ahead, kLongRun)
                            ? kRunWindowBytes
                            : kWindowBytes;
    const size_t end = at + size;
    if (end >= length) return length;
    // Cut after a space in its second half where there is one: a piece of
    // a word at the end could fit a line the whole word does not.
    const size_t half = at + (end - at) / 2;
    if (const size_t space = text.substr(half, end - half).rfind(' '); space != npos) return half + space + 1;
    return characterStart(text, end, at + 1);
}

void TextViewLayout::layWhole(Paragraph& p) {
    p.windows.clear();
    p.lineStarts.clear();
    layWindows(p, 0, 0, 0, npos);
}

void TextViewLayout::layWindows(Paragraph& p, size_t from, size_t firstTail, size_t editEnd, size_t reach) {
    const size_t length = p.end - p.begin;
    if (!laidOut()) {
        p.lineStarts = {0};
        p.windows = {{0, length, 0}};
        return;
    }
    std::vector<Window>& windows = p.windows;
    const size_t firstLine = from < windows.size() ? windows[from].firstLine : 0;
    std::vector<Window> made;
    std::vector<size_t> lines;
    size_t at = from < windows.size() ? windows[from].begin : 0;
    size_t t = firstTail;         // the first window left after the edit not yet passed
    size_t past = 0;              // lines laid out that start after the edit
    bool takesTail = false;       // whether the windows from t on stay
    while (true) {
        while (t < windows.size() && windows[t].begin < at) ++t;
        if (t < windows.size() && windows[t].begin == at) {
            takesTail = true;
            break;
        }
        const size_t resync = t < windows.size() ? windows[t].begin : npos;
        // Far enough past the edit, the window ends where the next one
        // starts, its last line however short.
        const bool cut = resync != npos && past >= reach;
        const size_t end = cut ? resync : windowEnd(p, at);
        const KeptLayout& kept = layoutOf(p, {at, end, 0});
        std::vector<size_t> starts;
        starts.reserve(kept.lines.size());
        for (const LineExtent& line : kept.lines) starts.push_back(at + size_t(line.line->start_index));
        made.push_back({at, end, firstLine + lines.size()});
        if (end == length || cut) {
            lines.insert(lines.end(), starts.begin(), starts.end());
            takesTail = cut;
            break;
        }
        if (resync != npos) {
            if (auto reached = std::find(starts.begin() + 1, starts.end(), resync); reached != starts.end()) {
                lines.insert(lines.end(), starts.begin(), reached);
                takesTail = true;
                break;
            }
        }
        // The window's last line may be cut by its end: the next starts there.
        const size_t whole = starts.size() > 1 ? starts.size() - 1 : starts.size();
        lines.insert(lines.end(), starts.begin(), starts.begin() + ptrdiff_t(whole));
        past += size_t(std::count_if(starts.begin(), starts.begin() + ptrdiff_t(whole), [&](size_t s) { return s > editEnd; }));
        at = whole < starts.size() ? starts.back() : end;
    }
    // The new windows and lines replace those from `from` up to the tail kept.
    const size_t tailFrom = takesTail ? t : windows.size();
    const size_t tailLine = tailFrom < windows.size() ? windows[tailFrom].firstLine : p.lineStarts.size();
    const ptrdiff_t moreLines = ptrdiff_t(firstLine + lines.size()) - ptrdiff_t(tailLine);
    for (size_t w = tailFrom; w < windows.size(); ++w) windows[w].firstLine = moved(windows[w].firstLine, moreLines);
    p.lineStarts.erase(p.lineStarts.begin() + ptrdiff_t(firstLine), p.lineStarts.begin() + ptrdiff_t(tailLine));
    p.lineStarts.insert(p.lineStarts.begin() + ptrdiff_t(firstLine), lines.begin(), lines.end());
    const size_t replaced = std::min(from, windows.size());
    windows.erase(windows.begin() + ptrdiff_t(replaced), windows.begin() + ptrdiff_t(tailFrom));
    windows.insert(windows.begin() + ptrdiff_t(replaced), made.begin(), made.end());
}

void TextViewLayout::reset(const Ref<UIFont>& font, double width) {
    font_ = font;
    width_ = std::max(width, 0.0);
    kept_->clear();
    paragraphs_.clear();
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
    const bool joinsBreak = from > 0 && text_[from - 1] == '\r' && newTo < text_.size() && text_[newTo] == '\n';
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
            // The windows from the one holding the start of the line before
            // the edit's (a shorter first word may move up to it); those
            // wholly after the edit are kept, moved to the new text, where
            // the new lines reach them.
            const size_t line = size_t(std::upper_bound(p.lineStarts.begin(), p.lineStarts.end(), rel) - p.lineStarts.begin()) - 1;
            const size_t before = p.lineStarts[line > 0 ? line - 1 : 0];
            size_t window = 0;
            while (window + 1 < p.windows.size() && p.windows[window + 1].begin <= before) ++window;
            size_t firstTail = window + 1;
            while (firstTail < p.windows.size() && p.windows[firstTail].begin < relOldTo) ++firstTail;
            if (firstTail < p.windows.size()) {
                for (size_t w = firstTail; w < p.windows.size(); ++w) {
                    p.windows[w].begin = moved(p.windows[w].begin, grown);
                    p.windows[w].end = moved(p.windows[w].end, grown);
                }
                for (size_t l = p.windows[firstTail].firstLine; l < p.lineStarts.size(); ++l)
                    p.lineStarts[l] = moved(p.lineStarts[l], grown);
            }
            layWindows(p, window, firstTail, relNewTo, linesShown);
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

std::pair<size_t, size_t> TextViewLayout::paragraphOfLine(size_t line) const {
    const size_t p = size_t(std::upper_bound(firstLines_.begin(), firstLines_.end(), line) - firstLines_.begin()) - 1;
    return {p, std::min(line - firstLines_[p], paragraphs_[p].lineStarts.size() - 1)};
}

size_t TextViewLayout::lineOfByte(size_t byte) const {
    const size_t index = paragraphAt(byte);
    const Paragraph& p = paragraphs_[index];
    const size_t rel = byte > p.begin ? byte - p.begin : 0;
    const auto after = std::upper_bound(p.lineStarts.begin(), p.lineStarts.end(), rel);
    return firstLines_[index] + size_t(after - p.lineStarts.begin()) - 1;
}

size_t TextViewLayout::lineBegin(size_t line) const {
    const auto [index, inParagraph] = paragraphOfLine(line);
    return paragraphs_[index].begin + paragraphs_[index].lineStarts[inParagraph];
}

size_t TextViewLayout::lineEnd(size_t line) const {
    const auto [index, inParagraph] = paragraphOfLine(line);
    const Paragraph& p = paragraphs_[index];
    return inParagraph + 1 < p.lineStarts.size() ? p.begin + p.lineStarts[inParagraph + 1] : p.end;
}

bool TextViewLayout::lineWraps(size_t line) const {
    const auto [index, inParagraph] = paragraphOfLine(line);
    return inParagraph + 1 < paragraphs_[index].lineStarts.size();
}

TextViewLayout::Placed TextViewLayout::place(size_t line) {
    const auto [index, inParagraph] = paragraphOfLine(line);
    const Paragraph& p = paragraphs_[index];
    const auto after = std::upper_bound(p.windows.begin(), p.windows.end(), inParagraph,
                                        [](size_t line, const Window& w) { return line < w.firstLine; });
    const Window& w = *(after - 1);
    const KeptLayout& kept = layoutOf(p, w);
    const size_t lineInLayout = std::min(inParagraph - w.firstLine, kept.lines.size() - 1);
    const LineExtent& extent = kept.lines[lineInLayout];
    return {kept.layout.get(), extent, p.begin + w.begin, w.end - w.begin, int(lineInLayout),
            alignedX(alignment_, p.direction, width_, extent.width)};
}

int TextViewLayout::indexIn(const Placed& placed, size_t byte) {
    // Pango reads an index past its text as garbage, after a warning: none
    // is ever asked, and the layout holds all of its window's text (no NUL
    // ends it early, as the view holds none).
    assert(byte >= placed.layoutBegin && byte - placed.layoutBegin <= placed.layoutLength);
    assert(std::strlen(pango_layout_get_text(placed.layout)) == placed.layoutLength);
    return int(byte - placed.layoutBegin);
}

// --- Carets ----------------------------------------------------------------------------

double TextViewLayout::caretX(size_t byte, bool leansBack) {
    if (!laidOut()) return 0;
    const Placed placed = place(lineOfByte(byte));
    return placed.x + detail::caretX(placed.layout, placed.line, indexIn(placed, byte), leansBack) - placed.line.left;
}

TextViewLayout::Hit TextViewLayout::byteAtX(size_t line, double x) {
    if (!laidOut()) return {lineBegin(line), false};
    const Placed placed = place(line);
    const CaretHit hit = caretAtX(placed.layout, placed.line, placed.line.left + x - placed.x);
    size_t byte = placed.layoutBegin + size_t(hit.index);
    // Past a wrapped line's end is its last place that still shows on it,
    // before the character that ends it.
    const size_t begin = lineBegin(line), end = lineEnd(line);
    if (lineWraps(line) && byte >= end) return {std::max(begin, previousCharacter(text_, end)), false};
    return {std::clamp(byte, begin, end), hit.leansBack};
}

std::vector<CaretPlace> TextViewLayout::placesOf(size_t line) {
    const Placed placed = place(line);
    // A wrapped line's end is the next line's start, which is a place of that line.
    const size_t begin = lineBegin(line), end = lineEnd(line);
    const size_t last = lineWraps(line) && end > begin ? end - 1 : end;
    std::vector<CaretPlace> places =
        visualPlaces(placed.layout, placed.lineInLayout, indexIn(placed, begin), indexIn(placed, last));
    for (CaretPlace& p : places) p.index += int(placed.layoutBegin);
    return places;
}

size_t TextViewLayout::movedVisually(size_t byte, bool leansBack, bool right) {
    if (!laidOut()) {
        if (right) return byte >= text_.size() ? npos : nextCharacter(text_, byte);
        return byte == 0 ? npos : previousCharacter(text_, byte);
    }
    // Along the line, place by place as their carets show; past its edge,
    // to the next line in the text's reading order when the key points
    // that way, else the one before, entered at the edge the key comes in
    // by. Every line is crossed whole, so a walk from either end of the
    // text meets every place and stops at the other end, whatever the
    // directions of its paragraphs.
    size_t line = lineOfByte(byte);
    const Placed placed = place(line);
    const double shownX = detail::caretX(placed.layout, placed.line, indexIn(placed, byte), leansBack) - placed.line.left;
    const int moved = visualStep(placesOf(line), int(byte), shownX, right);
    if (moved >= 0) return size_t(moved);
    const bool forward = right == (textDirection_ == PANGO_DIRECTION_LTR);
    if (forward ? line + 1 >= lineCount_ : line == 0) return npos;
    line = forward ? line + 1 : line - 1;
    const std::vector<CaretPlace> places = placesOf(line);
    if (places.empty()) return lineBegin(line);
    return size_t(right ? places.front().index : places.back().index);
}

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
    for (size_t line = first; line < end; ++line) {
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
