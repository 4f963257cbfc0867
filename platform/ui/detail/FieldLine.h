// The line of a one-line text field while it edits (private).
//
// The field lays its line out in one Pango layout (one line, a line break
// in the text shown as a glyph), in the direction of its first letter that
// has one (left to right when none has), and draws it,
// shows its caret, hits taps and steps the arrow keys in that very layout
// (LayoutCarets.h): the caret stands beside the letters of its place
// however the line runs. A line that fits stands as the field aligns it.
// A wider one scrolls as a text field does: its start (the left of a
// left-to-right line, the right of a right-to-left one) stays where it is
// until the caret would leave the field, then moves just far enough to
// keep the caret in, and no further than leaves the field empty beside
// the line's end; the field cuts it at its edges.
//
// A text of more than kWholeBytes is laid out in a window of about
// kWindowBytes around the caret, cut where a character as a reader sees it
// ends, that moves once the caret comes within kWindowMargin of an edge
// that is not the text's: a key costs a window, however long the text (a
// megabyte pasted into a search field). The window's lines are those of
// the whole line but near its ends, where its directions may differ.
//
// Indexes are bytes of the text the field shows; x is in points from the
// left of the field's text area.
#pragma once

#include "platform/graphics/StringDrawing.h"
#include "platform/ui/detail/LayoutCarets.h"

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
    static constexpr size_t kWholeBytes = 4096;
    // A window's margin holds more than a tablet's field shows in any
    // script but one of marks or invisible characters.
    static constexpr size_t kWindowBytes = 2048;
    static constexpr size_t kWindowMargin = 512;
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
    static constexpr size_t kUnchanged = std::string::npos;

    // Makes the line show `text` (changed from byte `changedFrom` on since
    // the last call, or kUnchanged) with the caret at `caret`, laid out
    // again only where that needs it, and scrolled to show the caret.
    void update(std::string_view text, size_t changedFrom, Caret caret, Look look);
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
    void chooseWindow(std::string_view text, size_t changedFrom, size_t caret, size_t& begin, size_t& end) const;
    size_t stepInWindow(bool right) const;
    // Where the line's start stands, from the area's left.
    double startX() const;
    double startInLayout() const;

    LayoutRef layout_;
    LineExtent extent_{};
    size_t begin_ = 0, end_ = 0; // the bytes laid out
    PangoDirection direction_ = PANGO_DIRECTION_LTR;
    size_t strongAt_ = std::string::npos; // the letter that gives it
    bool directionKnown_ = false;
    bool placed_ = false;
    bool recentre_ = false; // the next window stands around the caret
    double left_ = 0; // where the layout's x 0 stands, from the area's left
    Caret caret_;
    double caretX_ = 0;
};

} // namespace zd::detail
