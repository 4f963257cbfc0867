#include "platform/ui/detail/TextViewLayout.h"

#include "platform/graphics/UIFont.h"
#include "platform/graphics/detail/EditorLines.h"
#include "platform/ui/detail/LayoutCarets.h"
#include "platform/ui/detail/Utf8.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace zd::detail {

namespace {

// Windows that may end at the start of a window after an edit reach this
// far past it, so that the line starting there is seen whole enough to be
// known as a line start.
constexpr size_t kReachPastWindow = 128;

size_t characterStart(const std::string& text, size_t at, size_t floor) {
    while (at > floor && at < text.size() && isUtf8Continuation(static_cast<unsigned char>(text[at]))) --at;
    return at;
}

size_t previousCharacter(const std::string& text, size_t at) {
    if (at == 0) return 0;
    return characterStart(text, at - 1, 0);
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

// Whether [from, to) of the text holds a run of more than `longest` bytes
// with no space in it.
bool holdsLongRun(const std::string& text, size_t from, size_t to, size_t longest) {
    size_t run = 0;
    for (size_t i = from; i < to; ++i) {
        run = text[i] == ' ' || text[i] == '\t' ? 0 : run + 1;
        if (run > longest) return true;
    }
    return false;
}

bool holdsBreak(std::string_view text) {
    return text.find_first_of("\n\r") != std::string_view::npos || text.find("\xE2\x80\xA9") != std::string_view::npos;
}

// What a window's layout is kept under: its direction and its text.
std::string keptKey(PangoDirection direction, std::string_view text) {
    std::string key(1, char('0' + int(direction)));
    key += text;
    return key;
}

size_t nextCharacter(const std::string& text, size_t at) {
    if (at >= text.size()) return text.size();
    ++at;
    while (at < text.size() && isUtf8Continuation(static_cast<unsigned char>(text[at]))) ++at;
    return at;
}

} // namespace

// The layouts last used, by direction and text (the font and width are
// the view's, and a change of either starts afresh).
struct TextViewLayout::Kept {
    static constexpr size_t kMaxEntries = 96;
    static constexpr size_t kMaxBytes = 256 * 1024;

    struct Entry {
        std::string key;
        LayoutRef layout;
    };

    PangoLayout* find(const std::string& key) {
        auto found = index.find(key);
        if (found == index.end()) return nullptr;
        order.splice(order.begin(), order, found->second);
        return found->second->layout.get();
    }
    PangoLayout* keep(std::string key, PangoLayout* layout) {
        if (auto found = index.find(key); found != index.end()) {
            order.splice(order.begin(), order, found->second);
            found->second->layout.reset(layout);
            return layout;
        }
        bytes += key.size();
        order.push_front({std::move(key), LayoutRef(layout)});
        index.emplace(order.front().key, order.begin());
        while (order.size() > 1 && (order.size() > kMaxEntries || bytes > kMaxBytes)) {
            bytes -= order.back().key.size();
            index.erase(order.back().key);
            order.pop_back();
        }
        return layout;
    }
    void clear() {
        index.clear();
        order.clear();
        bytes = 0;
    }

    std::list<Entry> order;
    std::unordered_map<std::string, std::list<Entry>::iterator> index;
    size_t bytes = 0;
};

TextViewLayout::TextViewLayout(const std::string& text) : text_(text), kept_(std::make_unique<Kept>()) {}

TextViewLayout::~TextViewLayout() = default;

// --- Laying out --------------------------------------------------------------------

TextViewLayout::Paragraph TextViewLayout::makeParagraph(size_t begin, size_t end) const {
    Paragraph p;
    p.begin = begin;
    p.end = end;
    p.own = firstStrongDirection(std::string_view(text_).substr(begin, end - begin));
    p.longRun = holdsLongRun(text_, begin, end, kLongRun);
    return p;
}

PangoLayout* TextViewLayout::makeLayout(std::string_view text, PangoDirection direction) {
    return paragraphLayout(text, *font_, direction, width_).release();
}

PangoLayout* TextViewLayout::layoutOf(const Paragraph& p, const Window& w) {
    const std::string_view text = std::string_view(text_).substr(p.begin + w.begin, w.end - w.begin);
    std::string key = keptKey(p.direction, text);
    if (PangoLayout* layout = kept_->find(key)) return layout;
    return kept_->keep(std::move(key), makeLayout(text, p.direction));
}

void TextViewLayout::layWindows(Paragraph& p, size_t from, std::vector<Window> tail, std::vector<size_t> tailLines) {
    const size_t length = p.end - p.begin;
    if (!laidOut()) {
        p.lineStarts = {0};
        p.windows = {{0, length, 0}};
        return;
    }
    size_t at = 0;
    if (from < p.windows.size()) {
        at = p.windows[from].begin;
        p.lineStarts.resize(p.windows[from].firstLine);
        p.windows.resize(from);
    } else {
        p.lineStarts.clear();
        p.windows.clear();
    }
    // The tail's windows, with their lines, from the one starting at `t`.
    auto takeTail = [&](size_t t) {
        for (size_t i = t; i < tail.size(); ++i) {
            const size_t lineFrom = tail[i].firstLine;
            const size_t lineTo = i + 1 < tail.size() ? tail[i + 1].firstLine : tailLines.size();
            p.windows.push_back({tail[i].begin, tail[i].end, p.lineStarts.size()});
            p.lineStarts.insert(p.lineStarts.end(), tailLines.begin() + ptrdiff_t(lineFrom),
                                tailLines.begin() + ptrdiff_t(lineTo));
        }
    };
    size_t t = 0;
    while (true) {
        while (t < tail.size() && tail[t].begin < at) ++t;
        if (t < tail.size() && tail[t].begin == at) return takeTail(t);
        const size_t resync = t < tail.size() ? tail[t].begin : std::string::npos;
        size_t end = length;
        if (length > kWholeBytes || p.longRun) {
            const size_t size = p.longRun ? kRunWindowBytes : kWindowBytes;
            end = resync != std::string::npos && resync - at <= 2 * size ? resync + kReachPastWindow : at + size;
            end = std::min(end, length);
            if (end < length) {
                // Cut after a space where there is one: a piece of a word
                // at the end could fit a line the whole word does not.
                const size_t space = text_.rfind(' ', p.begin + end - 1);
                if (space != std::string::npos && space >= p.begin + at + (end - at) / 2) end = space + 1 - p.begin;
                else end = characterStart(text_, p.begin + end, p.begin + at + 1) - p.begin;
            }
        }
        const Window window{at, end, p.lineStarts.size()};
        const std::string_view windowText = std::string_view(text_).substr(p.begin + at, end - at);
        PangoLayout* layout = kept_->keep(keptKey(p.direction, windowText), makeLayout(windowText, p.direction));
        std::vector<size_t> starts;
        for (GSList* line = pango_layout_get_lines_readonly(layout); line; line = line->next)
            starts.push_back(at + size_t(static_cast<PangoLayoutLine*>(line->data)->start_index));
        p.windows.push_back(window);
        if (end == length) {
            p.lineStarts.insert(p.lineStarts.end(), starts.begin(), starts.end());
            return;
        }
        if (resync != std::string::npos) {
            auto reached = std::find(starts.begin() + 1, starts.end(), resync);
            if (reached != starts.end()) {
                p.lineStarts.insert(p.lineStarts.end(), starts.begin(), reached);
                return takeTail(t);
            }
        }
        // The window's last line may be cut by its end: the next starts there.
        const size_t whole = starts.size() > 1 ? starts.size() - 1 : starts.size();
        p.lineStarts.insert(p.lineStarts.end(), starts.begin(), starts.begin() + ptrdiff_t(whole));
        at = whole < starts.size() ? starts.back() : end;
    }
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
        layWindows(p, 0, {}, {});
    }
    textDirection_ = first;
    countLines(0);
}

PangoDirection TextViewLayout::textDirection() const {
    for (const Paragraph& p : paragraphs_)
        if (p.own != PANGO_DIRECTION_NEUTRAL) return p.own;
    return PANGO_DIRECTION_LTR;
}

void TextViewLayout::change(size_t from, size_t oldTo, size_t newTo) {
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
        p.end = size_t(ptrdiff_t(p.end) + grown);
        const PangoDirection own = firstStrongDirection(std::string_view(text_).substr(p.begin, p.end - p.begin));
        // A run the edit made long lays out in narrower windows; one it
        // ended keeps them.
        const size_t around = std::min(kLongRun + 1, from - p.begin);
        const bool longRun =
            p.longRun || holdsLongRun(text_, from - around, std::min(p.end, newTo + kLongRun + 1), kLongRun);
        if (own != p.own || longRun != p.longRun || p.windows.size() <= 1 || !laidOut()) {
            p.longRun = longRun;
            p.own = own;
            made = 1;
        } else {
            // The windows from the one holding the start of the line before
            // the edit's (a shorter first word may move up to it); those
            // wholly after the edit are kept where the new lines reach them.
            const size_t rel = from - p.begin, relOldTo = oldTo - p.begin;
            const size_t line = size_t(std::upper_bound(p.lineStarts.begin(), p.lineStarts.end(), rel) - p.lineStarts.begin()) - 1;
            const size_t before = p.lineStarts[line > 0 ? line - 1 : 0];
            size_t window = 0;
            while (window + 1 < p.windows.size() && p.windows[window + 1].begin <= before) ++window;
            std::vector<Window> tail;
            std::vector<size_t> tailLines;
            size_t firstTail = window + 1;
            while (firstTail < p.windows.size() && p.windows[firstTail].begin < relOldTo) ++firstTail;
            if (firstTail < p.windows.size()) {
                const size_t base = p.windows[firstTail].firstLine;
                for (size_t l = base; l < p.lineStarts.size(); ++l)
                    tailLines.push_back(size_t(ptrdiff_t(p.lineStarts[l]) + grown));
                for (size_t w = firstTail; w < p.windows.size(); ++w)
                    tail.push_back({size_t(ptrdiff_t(p.windows[w].begin) + grown),
                                    size_t(ptrdiff_t(p.windows[w].end) + grown), p.windows[w].firstLine - base});
            }
            layWindows(p, window, std::move(tail), std::move(tailLines));
        }
    } else {
        const size_t begin = paragraphs_[first].begin;
        const size_t end = size_t(ptrdiff_t(paragraphs_[last].end) + grown);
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
        paragraphs_[i].begin = size_t(ptrdiff_t(paragraphs_[i].begin) + grown);
        paragraphs_[i].end = size_t(ptrdiff_t(paragraphs_[i].end) + grown);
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
        layWindows(p, 0, {}, {});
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
    const size_t w = size_t(after - p.windows.begin()) - 1;
    PangoLayout* layout = layoutOf(p, p.windows[w]);
    const int lineInLayout = int(inParagraph - p.windows[w].firstLine);
    const LineExtent extent = lineExtent(layout, lineInLayout);
    return {layout, extent.line, p.begin + p.windows[w].begin, p.windows[w].end - p.windows[w].begin, lineInLayout,
            alignedX(alignment_, p.direction, width_, extent.width), extent.left};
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
    return placed.x + detail::caretX(placed.layout, indexIn(placed, byte), leansBack) - placed.left;
}

TextViewLayout::Hit TextViewLayout::byteAtX(size_t line, double x) {
    if (!laidOut()) return {lineBegin(line), false};
    const Placed placed = place(line);
    const CaretHit hit = caretAtX(placed.layout, placed.lineInLayout, placed.left + x - placed.x);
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
        if (right) return byte >= text_.size() ? std::string::npos : nextCharacter(text_, byte);
        return byte == 0 ? std::string::npos : previousCharacter(text_, byte);
    }
    // Along the line, place by place as their carets show; past its edge,
    // to the next line in the text's reading order when the key points
    // that way, else the one before, entered at the edge the key comes in
    // by. Every line is crossed whole, so a walk from either end of the
    // text meets every place and stops at the other end, whatever the
    // directions of its paragraphs.
    size_t line = lineOfByte(byte);
    const Placed placed = place(line);
    const double shownX = detail::caretX(placed.layout, indexIn(placed, byte), leansBack) - placed.left;
    const int moved = visualStep(placesOf(line), int(byte), shownX, right);
    if (moved >= 0) return size_t(moved);
    const bool forward = right == (textDirection_ == PANGO_DIRECTION_LTR);
    if (forward ? line + 1 >= lineCount_ : line == 0) return std::string::npos;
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
    spans = visualRanges(placed.layout, placed.lineInLayout, indexIn(placed, begin), indexIn(placed, end));
    for (auto& [left, right] : spans) {
        left += placed.x - placed.left;
        right += placed.x - placed.left;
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
            layout.reset(PANGO_LAYOUT(g_object_ref(placed.layout)));
        }
        lines.push_back({placed.line, origin.x + placed.x, origin.y + lineHeight * double(line)});
    }
    paint();
}

} // namespace zd::detail
