// A text wrapped in a box, laid out a paragraph at a time (private).
//
// Every line of a text stands at its font's line height, whatever fallback
// font draws its glyphs, so a box N line heights tall shows N lines in
// every script, and a text measures N line heights for N lines. A line's
// own extents are centred in its line height, as a line of CSS is (a line
// of the font's own letters fills it exactly); the ink of a taller script,
// and of marks above and below letters, reaches into the lines beside it
// and out of the box, and is drawn whole as far as the ink reach
// (inkReach, StringDrawing.h). A box shows the lines it holds and none
// after them.
//
// A box lays out only the paragraphs it shows, from the first: a two-line
// box of a megabyte lays out its first paragraph. Paragraphs are measured
// once (Paragraph keeps what it found), and a text longer than
// kRecordBytes whose paragraphs have all been measured is kept as a record
// of where each starts, so that measuring it again is one lookup and
// drawing it lays out only the paragraphs in sight.
#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/detail/LayoutCache.h"
#include "platform/graphics/detail/PreparedText.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zd {
class UIFont;
}

namespace zd::detail {

struct TextRecord;
struct ParagraphLine;
class Paragraph;

// Where drawing shows, in the block's coordinates: the box's lines there
// are drawn, and those near it whose ink reaches in.
struct Sight {
    double top, bottom, left, right;
    bool seesRows(double from, double to) const { return to > top && from < bottom; }
};

// A line to draw: the line of a layout, or a line drawn in pieces from
// `start` (LinePieces) when `line` is null.
struct TextLine {
    LayoutRef layout;
    PangoLayoutLine* line = nullptr;
    size_t start = 0;  // in the prepared text
    double top = 0;    // of its line height, below the block's top
    double width = 0;  // logical, in points
    PangoDirection direction = PANGO_DIRECTION_LTR;
};

// Where a line's baseline lies below the top of its line height: its
// extents (how far it reaches above and below its baseline) centred in
// it, as a line of CSS is.
double baselineIn(double ascent, double descent, double lineHeight);
double baselineIn(PangoLayoutLine* line, double lineHeight);
// Where a line `width` wide starts in a box `boxWidth` wide, aligned as
// asked: "left" is the start of a line, which is the right for a
// right-to-left paragraph, as the platform aligns natural text.
double alignedX(UITextAlignment alignment, PangoDirection direction, double boxWidth, double width);

class TextBlock {
public:
    static constexpr size_t kRecordBytes = 4096;

    // Lays out `text` in `box` as `mode` says, and the lines in `sight`
    // when there is one. `box` is sane: no NaN, no negative side.
    TextBlock(PreparedText& text, const UIFont& font, CGSize box, UILineBreakMode mode, const Sight* sight = nullptr);
    ~TextBlock();
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;

    // The prepared text the lines' offsets are in.
    PreparedText& text() { return *text_; }
    double lineHeight() const { return lineHeight_; }
    int lines() const { return lines_; }
    double bottom() const { return lines_ * lineHeight_; }
    // The widest line shown, in points.
    double width() const { return width_; }
    // The lines in sight, in order.
    const std::vector<TextLine>& inSight() const { return inSight_; }
    // The last line shown, when a truncation mode cut the text there: the
    // rest of the text shortened on one line (in place of the line that
    // stood there), its top and width.
    PangoLayout* shortenedLast() const { return last_.get(); }
    double shortenedTop() const { return lastTop_; }
    double shortenedWidth() const { return lastWidth_; }

private:
    void walk(UILineBreakMode mode, const Sight* sight, std::string key);
    void layFromRecord(const TextRecord& record, UILineBreakMode mode, const Sight* sight);
    // The last line shown, from `start`, shortened in its paragraph's direction.
    void shortenAt(size_t start, UILineBreakMode mode, PangoDirection direction);
    // Whether a line whose line height starts at `top` shows in sight, or
    // its ink reaches into it.
    bool lineInSight(const ParagraphLine& line, double top, const Sight& sight) const;
    void keepInSight(const ParagraphLine& line, double top);
    // The lines in sight of a paragraph whose first line is the block's
    // `firstLine` and whose first `lines` lines are shown.
    void collect(Paragraph& paragraph, int firstLine, int lines, const Sight& sight);

    PreparedText* text_;
    std::optional<PreparedText> recorded_;
    std::shared_ptr<const TextRecord> record_;
    const UIFont& font_;
    double lineHeight_;
    double boxWidth_ = 0;
    bool unlimitedWidth_ = false;
    int maxLines_ = 1;
    LayoutShape shape_;
    int lines_ = 0;
    double width_ = 0;
    std::vector<TextLine> inSight_;
    LayoutRef last_;
    double lastTop_ = 0, lastWidth_ = 0;
};

// Boxes from here on are no limit: they take what the text needs.
inline constexpr CGFloat kNoLimit = 1e6;

} // namespace zd::detail
