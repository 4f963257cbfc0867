#include "platform/graphics/detail/Paragraph.h"

#include "platform/graphics/UIFont.h"
#include "platform/graphics/detail/KeptByKey.h"
#include "platform/graphics/detail/LinePieces.h"

#include <algorithm>
#include <iterator>

namespace zd::detail {

namespace {

// What measuring found costs some 100 bytes beside its text: a thread's
// worth of paragraphs, and a megabyte draft's, fit many times over.
constexpr size_t kMaxKeptParagraphs = 64 * 1024;
constexpr size_t kMaxKeptParagraphCost = 8 << 20;

KeptByKey<MetricsRef>& keptMetrics() {
    thread_local KeptByKey<MetricsRef> kept(kMaxKeptParagraphs, kMaxKeptParagraphCost);
    return kept;
}

size_t costOf(const std::string& key, const ParagraphMetrics& metrics) {
    size_t cost = key.size() + sizeof(ParagraphMetrics) + 64 + metrics.marks.size() * sizeof(LineMark);
    for (const LineMark& mark : metrics.marks) cost += mark.bidi.heapBytes();
    return cost;
}

double logicalWidth(PangoLayoutLine* line) {
    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    return pango_units_to_double(logical.width);
}

// Whether the hard break that ends before `at` breaks a line inside its
// paragraph, as the U+2028 prepared text holds for each such break does.
bool followsLineSeparator(PreparedText& text, size_t at) {
    return at >= kLineSeparator.size() && text.read(at - kLineSeparator.size(), kLineSeparator.size()) == kLineSeparator;
}

} // namespace

PangoDirection firstStrongDirection(std::string_view text) { return firstStrongLetter(text).direction; }

bool hasLongBlankRun(std::string_view text) {
    size_t run = 0;
    for (const char c : text) {
        run = c == ' ' || c == '\t' ? run + 1 : 0;
        if (run > kLongBlankRun) return true;
    }
    return false;
}

PangoDirection firstStrongDirectionFrom(PreparedText& text, size_t from) {
    return text.firstStrongDirection(from, /*withinParagraph=*/false);
}

Paragraph::Paragraph(PreparedText& text, size_t start, const UIFont& font, LayoutShape shape,
                     const std::function<PangoDirection()>& inherited, bool keep)
    : text_(text), start_(start), font_(font), shape_(shape), keep_(keep) {
    // Its length, as far as the most laid out whole (read no further than
    // its break: a box of two lines prepares little more than they show).
    const PreparedText::Break found = text.nextBreak(start, kMaxWholeBytes + 1);
    if (found.found()) {
        endKnown_ = true;
        end_ = found.at;
        next_ = found.next;
    } else if (const size_t head = text.read(start, kMaxWholeBytes + 1).size(); text.endsAt(start + head)) {
        endKnown_ = true;
        end_ = start + head;
    }
    const bool isLong = !endKnown_ || end_ - start > kMaxWholeBytes;

    // Its direction: its first letter that has one, however far into it,
    // as Pango sets the whole paragraph.
    const PangoDirection own = text.firstStrongDirection(start, /*withinParagraph=*/true);
    if (own == PANGO_DIRECTION_LTR || own == PANGO_DIRECTION_RTL) {
        direction_ = own;
    } else {
        direction_ = inherited() == PANGO_DIRECTION_RTL ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR;
        // Left to right is what a paragraph with nothing to go by finds alone.
        if (direction_ == PANGO_DIRECTION_RTL) given_ = PANGO_DIRECTION_RTL;
    }

    // Laid out whole only where Pango takes time near its length over it.
    using Way = ParagraphMetrics::Way;
    if (shape.width < 0) {
        way_ = isLong || !LinePieces::setsQuickly(text.read(start, end_ - start)) ? Way::Pieces : Way::Whole;
    } else if (isLong) {
        way_ = Way::LongWindows;
    } else {
        // Read from its text only if it was not measured before (way()):
        // measuring a kept paragraph again reads it no more than its key.
        wayKnown_ = false;
    }
}

ParagraphMetrics::Way Paragraph::way() {
    using Way = ParagraphMetrics::Way;
    if (wayKnown_) return way_;
    wayKnown_ = true;
    if (kept()) {
        way_ = metrics_->way;
    } else {
        const std::string_view whole = wholeText();
        way_ = hasLongBlankRun(whole)                    ? Way::LongWindows
               : LineWindows::hasUnbrokenRun(whole) ? Way::Windows
                                                    : Way::Whole;
    }
    return way_;
}

Paragraph::Paragraph(PreparedText& text, size_t start, size_t end, size_t next, const UIFont& font, LayoutShape shape,
                     PangoDirection given, MetricsRef metrics, bool keep)
    : text_(text), start_(start), font_(font), shape_(shape), keep_(keep), given_(given),
      direction_(metrics->direction), way_(metrics->way), endKnown_(true), end_(end), next_(next),
      metrics_(std::move(metrics)) {}

LayoutShape Paragraph::shapeGiven() const { return {shape_.width, shape_.wrap, given_}; }

std::string_view Paragraph::wholeText() {
    if (!endKnown_) {
        const PreparedText::Break found = text_.nextBreak(start_);
        endKnown_ = true;
        if (found.found()) {
            end_ = found.at;
            next_ = found.next;
        } else {
            end_ = start_ + text_.rest(start_).size();
        }
    }
    return text_.read(start_, end_ - start_);
}

size_t Paragraph::end() {
    if (!endKnown_) wholeText();
    return end_;
}

size_t Paragraph::next() {
    if (!endKnown_) wholeText();
    return next_;
}

const MetricsRef& Paragraph::kept() {
    // Once: choosing its way and measuring it both ask.
    if (!metrics_ && !lookedUp_) {
        lookedUp_ = true;
        layoutKey(key_, wholeText(), font_, shapeGiven());
        if (const MetricsRef* found = keptMetrics().find(key_)) metrics_ = *found;
    }
    return metrics_;
}

const MetricsRef& Paragraph::metrics() {
    if (kept()) return metrics_;
    // (kept() left the paragraph's key in key_.)
    metrics_ = measure();
    keptMetrics().keep(key_, metrics_, costOf(key_, *metrics_));
    return metrics_;
}

const MetricsRef& Paragraph::cheapMetrics() {
    using Way = ParagraphMetrics::Way;
    if (metrics_ || (way() != Way::LongWindows && way() != Way::Pieces)) return metrics();
    return metrics_;
}

MetricsRef Paragraph::measure() {
    auto measured = std::make_shared<ParagraphMetrics>();
    measured->way = way();
    measured->direction = direction_;
    measured->lines = 0;
    visitLines(0, [&](const ParagraphLine& line) {
        ++measured->lines;
        measured->width = std::max(measured->width, line.width);
        return true;
    }, &measured->marks);
    return measured;
}

LayoutRef Paragraph::fittingLine() {
    if (shape_.width < 0) return nullptr;
    LayoutRef natural = layoutCache().find(wholeText(), font_, {-1, shape_.wrap, given_});
    if (!natural || pango_layout_get_line_count(natural.get()) != 1) return nullptr;
    PangoRectangle logical;
    pango_layout_line_get_extents(pango_layout_get_line_readonly(natural.get(), 0), nullptr, &logical);
    return logical.width <= shape_.width ? std::move(natural) : nullptr;
}

bool Paragraph::visit(int first, const std::function<bool(const ParagraphLine&)>& visit) {
    return visitLines(first, visit, nullptr);
}

bool Paragraph::visitLines(int first, const std::function<bool(const ParagraphLine&)>& visit,
                           std::vector<LineMark>* marks) {
    using Way = ParagraphMetrics::Way;
    first = std::max(first, 0);
    const Way laidOut = way();
    if (laidOut == Way::Whole) {
        LayoutRef layout = fittingLine();
        if (!layout) layout = layoutCache().layout(wholeText(), font_, shapeGiven(), keep_);
        const int count = pango_layout_get_line_count(layout.get());
        for (int i = first; i < count; ++i) {
            PangoLayoutLine* line = pango_layout_get_line_readonly(layout.get(), i);
            const ParagraphLine seen{i, start_ + size_t(line->start_index), layout.get(), line, logicalWidth(line),
                                     PangoDirection(line->resolved_dir)};
            if (!visit(seen)) return i + 1 < count;
        }
        return false;
    }

    // The mark at or before `first`, where the walk may start: the windows
    // from there are those measuring met, as each is cut by its start.
    LineMark from;
    if (metrics_ && !metrics_->marks.empty()) {
        const std::vector<LineMark>& known = metrics_->marks;
        auto after = std::upper_bound(known.begin(), known.end(), first,
                                      [](int line, const LineMark& mark) { return line < mark.line; });
        if (after != known.begin()) from = *std::prev(after);
    }

    if (laidOut == Way::Pieces) {
        size_t at = start_ + from.offset;
        for (int index = from.line;; ++index) {
            if (marks) marks->push_back({at - start_, index, {}});
            LinePieces pieces(text_, font_, at);
            const CGFloat width = pieces.lineWidth();
            const size_t following = pieces.following();
            const bool lastLine = following == LinePieces::kNoLine || !followsLineSeparator(text_, following);
            if (lastLine) {
                endKnown_ = true;
                next_ = following == LinePieces::kNoLine ? std::string::npos : following;
                end_ = pieces.lineEnd();
            }
            if (index >= first && !visit({index, at, nullptr, nullptr, width, direction_})) return !lastLine;
            if (lastLine) return false;
            at = following;
        }
    }

    LineWindows windows(text_, start_, font_, {shape_.width, shape_.wrap, direction_}, laidOut == Way::LongWindows, keep_,
                        from);
    while (windows.next()) {
        if (marks) marks->push_back(windows.mark());
        if (windows.last()) {
            const PreparedText::Break end = windows.end();
            endKnown_ = true;
            next_ = end.found() ? end.next : std::string::npos;
            end_ = end.found() ? end.at : start_ + text_.rest(start_).size();
        }
        PangoLayout* layout = windows.layout();
        for (int i = 0; i < windows.lines(); ++i) {
            const int index = windows.mark().line + i;
            if (index < first) continue;
            PangoLayoutLine* line = windows.line(i);
            const ParagraphLine shown{index, windows.lineStart(i), layout, line, logicalWidth(line),
                                      PangoDirection(line->resolved_dir)};
            if (!visit(shown)) return i + 1 < windows.lines() || !windows.last();
        }
    }
    return false;
}

} // namespace zd::detail
