// One paragraph of a text, laid out alone (private).
//
// A paragraph ends at a hard line break (PreparedText::nextBreak). The
// direction algorithm and line breaking start again there, so a paragraph
// laid out alone has exactly the lines it has in the whole text; one with
// no letter of a direction takes the direction of the paragraph before it
// (the first such takes the text's first direction), as in the whole. It is
// laid out in one Pango layout unless Pango would take too long over it:
//  - a paragraph longer than kMaxWholeBytes, or one with a run of blanks
//    longer than two windows (hasLongBlankRun), is laid out in windows
//    that may start at any line (LineWindows: its lines may differ from a
//    whole layout's there, and only there), or, with no width to wrap in,
//    each of its lines in pieces (LinePieces), as is one with more tabs
//    than Pango sets quickly on a line;
//  - one with a run longer than two windows where no line may break is
//    laid out in windows that start inside such runs, which show the
//    whole layout's lines.
// What laying it out found (its lines, its widest line, its direction and
// where its windows start) is kept per paragraph text, font and shape, for
// any number of texts that hold it: a text measured again, or with one of
// its paragraphs changed, lays out only the paragraphs it has not seen.
#pragma once

#include "platform/graphics/detail/LayoutCache.h"
#include "platform/graphics/detail/LineWindows.h"
#include "platform/graphics/detail/PreparedText.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zd {
class UIFont;
}

namespace zd::detail {

// What a paragraph's lines are, found by laying all of it out.
struct ParagraphMetrics {
    // In one layout; in windows that start inside unbroken runs; in
    // windows that start at any line (a long paragraph); each line in
    // pieces (a long one with no width).
    enum class Way { Whole, Windows, LongWindows, Pieces };
    Way way = Way::Whole;
    int lines = 1;
    double width = 0; // of its widest line, in points
    PangoDirection direction = PANGO_DIRECTION_LTR;
    // Windows: where each starts; pieces: where each line does.
    std::vector<LineMark> marks;
};
using MetricsRef = std::shared_ptr<const ParagraphMetrics>;

// One of a paragraph's lines, while it is visited.
struct ParagraphLine {
    int index = 0;              // in the paragraph
    size_t start = 0;           // in the prepared text
    PangoLayout* layout = nullptr;
    PangoLayoutLine* line = nullptr; // null for a line in pieces, drawn from `start`
    double width = 0;           // logical, in points
    PangoDirection direction = PANGO_DIRECTION_LTR;
};

// The direction of the first letter that has one in `text`, or NEUTRAL.
PangoDirection firstStrongDirection(std::string_view text);

// Whether `text` holds a run of spaces and tabs longer than two windows.
// Pango lets blanks hang past the width, so a line that reaches such a run
// ends only after it, and Pango wraps it in time that grows with the
// square of the run: 16 KB of spaces take it a third of a second. A
// paragraph with one is laid out in windows that pass over the run.
inline constexpr size_t kLongBlankRun = 2 * LineWindows::kMaxWindowBytes;
bool hasLongBlankRun(std::string_view text);

// The direction of the first letter that has one in `text` from `from` to
// its end, across paragraphs; NEUTRAL if none has
// (PreparedText::firstStrongDirection: what is not prepared is not).
PangoDirection firstStrongDirectionFrom(PreparedText& text, size_t from);

class Paragraph {
public:
    static constexpr size_t kMaxWholeBytes = 16 * 1024;

    // The paragraph at `start` of `text`, in `shape` (its width and wrap;
    // its direction is found here). `inherited` gives the direction of a
    // paragraph with no letter of its own (asked only for such a one).
    // Layouts are kept in the layout cache when `keep`.
    Paragraph(PreparedText& text, size_t start, const UIFont& font, LayoutShape shape,
              const std::function<PangoDirection()>& inherited, bool keep);
    // One measured before, as a text's kept record holds it: where it
    // starts and ends and where the next starts (npos: none).
    Paragraph(PreparedText& text, size_t start, size_t end, size_t next, const UIFont& font, LayoutShape shape,
              PangoDirection given, MetricsRef metrics, bool keep);

    size_t start() const { return start_; }
    // Where it ends: the start of its break, or of the text's end.
    size_t end();
    // Its direction as given to Pango: NEUTRAL when it finds its own.
    PangoDirection given() const { return given_; }
    // Its direction as it is set (LTR or RTL), for a paragraph after it
    // with none of its own.
    PangoDirection direction() const { return direction_; }
    // Where the next paragraph starts (npos: none), once the paragraph's
    // end is known: after metrics() or a visit to its last line.
    size_t next();

    // Its metrics, from those kept or by laying out all of it.
    const MetricsRef& metrics();
    // Its metrics if they cost no more than laying out a paragraph of up
    // to kMaxWholeBytes; null for a long one not measured before.
    const MetricsRef& cheapMetrics();

    // Visits its lines from `first` on, in order, while `visit` answers
    // true: the lines measuring found, whatever was asked before. Answers
    // whether there are lines after the last visited.
    bool visit(int first, const std::function<bool(const ParagraphLine&)>& visit);

private:
    LayoutShape shapeGiven() const;
    // The paragraph's layout on one line with no width, when it is kept
    // and fits the width: wrapped, it would be that one line, so a label
    // measured on one line is drawn from the layout its measure made.
    LayoutRef fittingLine();
    std::string_view wholeText();
    const MetricsRef& kept();
    // How it is laid out: found with its metrics, or as the constructor
    // found it, or for a paragraph short enough to be laid out whole,
    // from its text, read for that only where no metrics are kept.
    ParagraphMetrics::Way way();
    MetricsRef measure();
    bool visitLines(int first, const std::function<bool(const ParagraphLine&)>& visit, std::vector<LineMark>* marks);

    PreparedText& text_;
    size_t start_;
    const UIFont& font_;
    LayoutShape shape_;
    bool keep_;
    PangoDirection given_ = PANGO_DIRECTION_NEUTRAL;
    PangoDirection direction_ = PANGO_DIRECTION_LTR; // as set
    ParagraphMetrics::Way way_ = ParagraphMetrics::Way::Whole;
    bool wayKnown_ = true;
    bool endKnown_ = false;
    size_t end_ = 0;           // once known: where its break (or the text) starts
    size_t next_ = std::string::npos;
    MetricsRef metrics_;
    std::string key_;
    bool lookedUp_ = false; // key_ made and the kept metrics looked for
};

} // namespace zd::detail
