// The lines of a paragraph that sets some of its text right to left,
// ordered as the bidirectional algorithm orders them (private to the
// layout).
//
// The layout sets a paragraph's runs on its lines left to right, as it
// reads them; a paragraph with letters of a right-to-left script hands
// each run here as it sets it, with its place in the paragraph's text
// (ParagraphText, which worked out the levels when the paragraph started),
// and each line's end. At the paragraph's end each run is cut where the
// level changes, the white space that ends a line the paragraph goes on
// after takes no room (as Pango sets a wrapped line), and the runs of
// each line are placed in the order the levels give them (rule L2 over
// the runs), a right-to-left paragraph's lines from the right edge of
// their box, and drawn on one baseline, as Pango sets a whole line. An
// inline element's frame follows its runs; where they no longer stand
// side by side (a link that ends inside a run of the other direction), it
// is cut into pieces that each cover runs side by side, so a highlight
// covers the link and a tap beside it opens nothing.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/TextRuns.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zd {
class LTStyledFrame;
class LTStyledInlineFrame;
} // namespace zd

namespace zd::detail {

class ParagraphText;

class BidiParagraph {
public:
    // A run set on the current line: a text frame or an inline picture,
    // from `at` in the paragraph's text, in the inline frame `inner` (and
    // those round it; none when null), on a line whose box runs from
    // `left` to `right` as the run is set.
    void addRun(LTStyledFrame& frame, size_t at, LTStyledInlineFrame* inner, CGFloat left, CGFloat right);
    // The current line ends at `end`, past any padding that closes it;
    // `wrapped` when the paragraph goes on on the next line.
    void endLine(CGFloat end, bool wrapped);
    // Orders every line. `last` is the frame the layout adds the next one
    // after; it follows an inline frame that is cut into pieces.
    void finish(const ParagraphText& text, Ref<LTStyledFrame>& last);

private:
    struct Run {
        LTStyledFrame* frame = nullptr;
        LTStyledInlineFrame* inner = nullptr;
        size_t at = 0, size = 0; // in the paragraph's text
        CGFloat gap = 0;         // before it on its line, as it was set
        std::uint8_t level = 0;
        // The inline frames round it, innermost first, in chains_.
        size_t chainFrom = 0, chainTo = 0;
    };
    struct Line {
        size_t firstRun = 0, endRun = 0;
        CGFloat left = 0, right = 0, end = 0;
        bool wrapped = false;
    };
    // An inline frame round runs of a line, and the room it keeps round them.
    struct Piece {
        LTStyledInlineFrame* frame = nullptr;
        int depth = 0;
        CGFloat before = 0, after = 0;
    };

    void orderLine(const Line& line, const ParagraphText& text, Ref<LTStyledFrame>& last);
    // Has the text runs of the line cut_ holds drawn on one baseline.
    void setOnOneBaseline(const ParagraphText& text);
    bool encloses(const Run& run, const LTStyledInlineFrame* frame) const;
    void cutIntoPieces(const Piece& piece, Ref<LTStyledFrame>& last);

    std::vector<Run> runs_;
    std::vector<Line> lines_;
    size_t lineStart_ = 0;
    CGFloat lineLeft_ = 0, lineRight_ = 0;
    // A line's work, kept from line to line.
    std::vector<Run> cut_;
    std::vector<LTStyledInlineFrame*> chains_;
    std::vector<Piece> pieces_;
    std::vector<std::uint8_t> levels_;
    std::vector<size_t> order_, place_;
    std::vector<RunExtent> extents_;
};

} // namespace zd::detail
