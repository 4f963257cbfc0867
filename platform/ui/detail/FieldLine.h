// The line of a one-line text field while it edits (private).
//
// The field lays its line out as one paragraph on one line (a line break
// in the text shown as a glyph), in the direction of its first letter that
// has one (left to right when none has), and draws it, shows its caret,
// hits taps and steps the arrow keys in that very layout (LayoutCarets.h):
// the caret stands beside the letters of its place however the line runs.
// A line that fits stands as the field aligns it. A wider one scrolls as a
// text field does: its start (the left of a left-to-right line, the right
// of a right-to-left one) stays where it is until the caret would leave
// the field, then moves just far enough to keep the caret in, and no
// further than leaves the field empty beside the line's end; the field
// cuts it at its edges.
//
// A text longer than WindowRule::kWholeBytes (a megabyte pasted into a
// search field, a reply's subject of a pasted paragraph) is laid out only
// where the whole line shows it around the caret (FieldWindow), by the
// levels of the whole paragraph (LineLevels): what the field shows, where
// its caret stands and the order the arrows walk are the whole line's, and
// a key costs a window, however long the text. The window is laid out
// again around the caret once the caret comes within kMarginBytes of an
// edge of it that is not the line's end, and after an edit; what both
// windows show stays where it stood.
//
// Indexes are bytes of the text the field shows; x is in points from the
// left of the field's text area.
#pragma once

#include "platform/graphics/StringDrawing.h"
#include "platform/ui/detail/FieldWindow.h"
#include "platform/ui/detail/LineLevels.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zd {
class CGContext;
class UIFont;
} // namespace zd

namespace zd::detail {

class FieldLine {
public:
    // Within this many bytes of a window's edge the caret brings a new
    // window around it.
    static constexpr size_t kMarginBytes = FieldWindow::kReachBytes / 2;
    // The caret's bar stands this far right of its place: kept inside.
    static constexpr double kCaretRoom = 3;

    struct Caret {
        size_t index = 0;
        bool leansBack = false;
    };
    struct Look {
        const UIFont* font;
        double width; // of the text area
        UITextAlignment alignment;
    };
    // The bytes [from, oldTo) of the text became [from, newTo).
    struct Change {
        size_t from = std::string::npos, oldTo = 0, newTo = 0;
        bool none() const { return from == std::string::npos; }
    };
    static constexpr Change kUnchanged{std::string::npos, 0, 0};

    // Makes the line show `text` (changed since the last call as `change`
    // says) with the caret at `caret`, laid out again only where that needs
    // it, and scrolled to show the caret.
    void update(std::string_view text, Change change, Caret caret, Look look);
    // A new text, font or field: the next update places the line afresh,
    // as it stands when it fits, then scrolled to the caret.
    void reset();

    // Where the caret shows.
    double caretX() const { return caretX_; }
    // The caret place one to the left or right of the caret on screen, or
    // npos at the line's end that way (the window moved, if need be).
    size_t step(std::string_view text, bool right, Look look);
    // The caret place under x, and whether it leans back.
    Caret hit(double x) const;
    // Paints the line with its text area's left at `areaLeft`, in the line
    // height that starts at `top`.
    void paint(CGContext& context, double areaLeft, double top, double lineHeight) const;

private:
    // Whether the window shows what the caret at `anchor` needs: the line
    // as far as kMarginBytes either side of it, or to the line's end.
    bool keepsInSight(std::string_view text, FieldWindow::Anchor anchor) const;
    // Where the window just laid out stands, so that what `old` showed and
    // it shows stays where it stood: the line's start, else a character no
    // edit touched, else the caret.
    double placedLeft(std::string_view text, const FieldWindow& old, Change change, Caret caret) const;
    size_t stepInWindow(std::string_view text, bool right) const;

    FieldWindow window_;
    LineLevels levels_; // of a long text
    PangoDirection direction_ = PANGO_DIRECTION_LTR;
    size_t strongAt_ = std::string::npos; // the letter that gives it
    bool directionKnown_ = false;
    bool placed_ = false;
    bool recentre_ = false; // the next window stands around the caret
    double left_ = 0; // where the window's left edge stands, from the area's left
    Caret caret_;
    double caretX_ = 0;
};

} // namespace zd::detail
