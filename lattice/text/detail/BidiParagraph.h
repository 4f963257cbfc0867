// The lines of a paragraph that sets some of its text right to left,
// ordered as the bidirectional algorithm orders them (private to the
// layout).
//
// The layout sets a paragraph's runs on its lines left to right, as it
// reads them; a paragraph with letters of a right-to-left script hands
// each run here as it sets it, and each line's end. At the paragraph's end
// (a block, a line break, the end of the text) the whole paragraph's
// embedding levels are known: each run is cut where the level changes,
// white space at the end of a line takes the paragraph's level and no
// room (as the platform sets a wrapped line), and the runs of each line
// are placed in the order the levels give them (rule L2 over the runs),
// a right-to-left paragraph's lines from the right edge of their box. An
// inline element's frame follows its runs; where they no longer stand
// side by side (a link that ends inside a run of the other direction), it
// is cut into pieces that each cover runs side by side, so a highlight
// covers the link and a tap beside it opens nothing.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <vector>

namespace zd {
class LTStyledFrame;
class LTStyledInlineFrame;
} // namespace zd

namespace zd::detail {

class BidiParagraph {
public:
    // A run set on the current line: a text frame or an inline picture, in
    // the inline frames `enclosing` (innermost first), on a line whose box
    // runs from `left` to `right` as the run is set.
    void addRun(LTStyledFrame& frame, std::vector<LTStyledInlineFrame*> enclosing, CGFloat left, CGFloat right);
    // The current line ends at `end`, past any padding that closes it.
    void endLine(CGFloat end);
    // Orders every line. `last` is the frame the layout adds the next one
    // after; it follows an inline frame that is cut into pieces.
    void finish(Ref<LTStyledFrame>& last);

private:
    struct Run {
        LTStyledFrame* frame = nullptr;
        std::vector<LTStyledInlineFrame*> enclosing;
        CGFloat gap = 0; // before it on its line, as it was set
        std::uint8_t level = 0;
    };
    struct Line {
        std::vector<Run> runs;
        CGFloat left = 0, right = 0, end = 0;
    };

    void orderLine(Line& line, const std::vector<std::uint8_t>& levels, const std::vector<size_t>& starts,
                   bool rightToLeft, Ref<LTStyledFrame>& last);

    std::vector<Line> lines_;
    Line current_;
};

} // namespace zd::detail
