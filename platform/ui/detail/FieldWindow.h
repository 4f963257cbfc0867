// The part of a field's one line that it lays out (private).
//
// A text of up to WindowRule::kWholeBytes is laid out whole, in one Pango
// layout. Of a longer one, only what the whole line shows within
// kReachBytes of the caret on either side is laid out, and that may come
// from far apart in the text: in a left-to-right line a right-to-left run
// shows its last words beside the text before it, and its first words at
// its far end. So the window follows the whole line's order from the
// caret's character outwards, by the levels of the whole paragraph
// (LineLevels) as rule L2 orders it: a stretch of characters at one level
// shows in one direction, and a stretch at a level or above shows as a
// block among its neighbours, in the direction of that level (a tree of
// stretches, walked from one leaf to the next on screen). The stretches of
// the text it meets that show side by side as they stand in the text, each
// a piece, are laid out each in a layout of its own, between what the
// bidirectional algorithm carries to its start and what follows it
// (BidiState), which stand on its line as glyphs of no width, since a line
// laid out as one paragraph has no line of their own for them; and the
// pieces stand side by side in the order the line shows them. So every
// character of the window stands beside the neighbours the whole line
// gives it, and every place the window holds shows its caret where Pango's
// strong cursor would in the whole line: within a piece as its layout puts
// it, at a piece's edge from the levels and edges of the characters on
// either side.
//
// Places are bytes of the text; x is in points from the window's left edge.
#pragma once

#include "platform/graphics/detail/LayoutCache.h"
#include "platform/graphics/detail/WindowRule.h"
#include "platform/ui/detail/LayoutCarets.h"

#include <pango/pango.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zd {
class CGContext;
class UIFont;
} // namespace zd

namespace zd::detail {

class LineLevels;

class FieldWindow {
public:
    // What a long line's window shows of it on either side of its caret,
    // at most: more than a tablet's field shows in any script but one of
    // marks or invisible characters.
    static constexpr size_t kReachBytes = WindowRule::kWindowBytes;

    // Where a window stands: around a character, or from an end of the line
    // (its left or its right end on screen).
    struct Anchor {
        enum Kind { Character, LeftEnd, RightEnd };
        Kind kind = Character;
        size_t at = 0;
    };
    // Where the caret at `index` shows in the whole line: beside which
    // character, or at which end.
    static Anchor anchorOf(std::string_view text, LineLevels& levels, size_t index, bool leansBack);

    // All of `text`.
    void layWhole(std::string_view text, const UIFont& font, PangoDirection direction);
    // What the whole line of long `text`, whose levels are given, shows
    // around `anchor`.
    void layAround(std::string_view text, LineLevels& levels, Anchor anchor, const UIFont& font,
                   PangoDirection direction);
    void clear() { *this = FieldWindow(); }

    bool laidOut() const { return !pieces_.empty(); }
    bool whole() const { return whole_; }
    double width() const { return width_; }
    // Whether it reaches the line's left or right end on screen.
    bool reachesLeftEnd() const { return reachesLeft_; }
    bool reachesRightEnd() const { return reachesRight_; }
    bool reachesEnd(bool right) const { return right ? reachesRight_ : reachesLeft_; }

    // Every place it shows, in the order their carets show, left to right.
    const std::vector<CaretPlace>& places() const { return places_; }
    // Where the caret at `index` shows (LayoutCarets.h: leaning back or not).
    double caretX(std::string_view text, size_t index, bool leansBack) const;
    // The place under x, and whether it leans back.
    CaretHit hit(double x) const;
    // Where the character at `at` shows its left edge, if the window shows it.
    std::optional<double> leftEdgeOf(size_t at) const;
    // The bytes the window shows left of the character at `at`, or right of
    // it, where it shows that character.
    std::optional<size_t> bytesBeside(std::string_view text, size_t at, bool right) const;
    // The characters at its pieces' ends, from its left: for placing a new
    // window where this one stood.
    std::vector<size_t> pieceEnds(std::string_view text) const;

    // Paints it with its left edge at `left`, in the line height from `top`.
    void paint(CGContext& context, double left, double top, double lineHeight) const;

private:
    // Text that shows in one direction, side by side as it stands in the text.
    struct Segment {
        size_t begin, end;
        bool reversed; // shows right to left
        size_t shownBefore = 0; // bytes of the window left of it
    };
    struct Piece {
        size_t begin = 0, end = 0; // of the text
        size_t prefix = 0; // bytes of its layout's text before its own
        LayoutRef layout;
        LineExtent extent{};
        double x = 0; // of its left edge
    };
    class Walk;

    void layPieces(std::string_view text, LineLevels* levels, const UIFont& font, PangoDirection direction);
    void findPlaces(std::string_view text, LineLevels* levels, bool rightToLeft);
    const Piece* pieceOf(size_t at) const;
    // The x of a character's leading or trailing edge, where it shows.
    std::optional<double> edgeOf(size_t at, bool trailing) const;

    std::vector<Segment> segments_; // left to right
    std::vector<Piece> pieces_;     // left to right
    std::vector<CaretPlace> places_;
    size_t shownBytes_ = 0;
    double width_ = 0;
    bool whole_ = false, reachesLeft_ = false, reachesRight_ = false;
};

} // namespace zd::detail
