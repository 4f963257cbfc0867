// What Pango alone makes of a text, for tests to hold the text engine to.
//
// The engine lays text out a paragraph, a window or a piece at a time and
// places, aligns and cuts its lines itself; a reference made through it
// would share its faults. This one is one Pango layout of the whole text,
// with the width, wrap and base direction given and Pango's own alignment,
// in a Pango context set as the engine's is (unhinted metrics, unrounded
// positions), so its lines are Pango's breaking and shaping and nothing
// else. Tests of any layer read its lines (start, length, width, resolved
// direction, runs), or draw them one per `pitch` (the font's line height,
// as the engine sets every line) to compare pixels. Tests of what edits
// text read where Pango lets a cursor stand, where its strong cursor
// shows, where a character's edges are and which place a point hits.
//
//     test::ReferenceLayout reference(text, *font, {.width = 230});
//     for (const test::ReferenceLine& line : reference.lines()) ...
//     reference.draw(*context, CGPointMake(12, 12), font->lineHeight(), box);
//     for (size_t place : reference.cursorPositions()) reference.strongCursorX(place) ...
#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/graphics/StringDrawing.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace zd {
class CGContext;
class UIFont;
} // namespace zd

namespace zd::test {

// A paragraph's base direction: found from its first letter that has one
// (a paragraph with none takes the one before it's, as Pango sets a text),
// or given to every paragraph.
enum class ReferenceDirection { Found, LeftToRight, RightToLeft };

struct ReferenceShape {
    CGFloat width = -1;          // points; below 0, no width: a line per paragraph
    bool wrapCharacters = false; // cut anywhere, rather than between words first
    ReferenceDirection direction = ReferenceDirection::Found;
    // "Left" is a line's start: the right of a right-to-left paragraph.
    UITextAlignment alignment = UITextAlignment::Left;
    // The whole text one paragraph, its line breaks shown as glyphs, as a
    // one-line field sets what it holds.
    bool singleParagraph = false;
};

// One stretch of a line in one direction and font, as Pango shaped it.
struct ReferenceRun {
    size_t start = 0, length = 0; // bytes of the text
    double x = 0;                 // of its left end, from the line's, in points
    double width = 0;
    bool rightToLeft = false;
};

struct ReferenceLine {
    size_t start = 0, length = 0; // bytes of the text
    double x = 0;                 // of its left end in the layout's width, as aligned
    double width = 0;             // logical, in points
    bool rightToLeft = false;     // its resolved direction
    std::vector<ReferenceRun> runs; // left to right
};

class ReferenceLayout {
public:
    ReferenceLayout(std::string_view text, const UIFont& font, ReferenceShape shape = {});
    ~ReferenceLayout();
    ReferenceLayout(const ReferenceLayout&) = delete;
    ReferenceLayout& operator=(const ReferenceLayout&) = delete;

    const std::vector<ReferenceLine>& lines() const { return lines_; }

    // Places and characters, as bytes of the text; x from the layout's
    // left, where its lines stand as aligned, in points.
    //
    // Every place Pango lets a cursor stand, in the text's order, its end
    // among them (never inside a letter with its marks, nor between CR
    // and LF).
    std::vector<size_t> cursorPositions() const;
    // The line a cursor at `byte` stands on: the one that starts there
    // where a line wraps.
    int lineOf(size_t byte) const;
    // A character's line and its leading and trailing edges (the trailing
    // left of the leading where it runs right to left).
    struct CharacterEdges {
        int line = 0;
        double leading = 0, trailing = 0;
    };
    // Where Pango's strong cursor for a cursor at `byte` shows.
    double strongCursorX(size_t byte) const;
    // The same for every place of a layout of one line, in one pass over
    // it (Pango reckons each from the line's start): by its rule, the
    // trailing edge of the character before the place where that one runs
    // the line's way and is not embedded deeper than the one after it
    // (unless that one runs against the line), else the leading edge of
    // the one after; the line's start and end stand in for the characters
    // before its first place and after its last.
    std::vector<double> strongCursorXs(const std::vector<size_t>& places) const;
    // Every character's edges on a layout of one line, by its first byte
    // (the entries of other bytes unused), in one pass over it.
    std::vector<CharacterEdges> charactersOfLine() const;
    // The character at `byte`.
    CharacterEdges characterAt(size_t byte) const;
    // The spans of line `line` that show the bytes [from, to), left to
    // right, each as (left, right).
    std::vector<std::pair<double, double>> spansOf(int line, size_t from, size_t to) const;
    // The place a point on the line at `x` hits, as Pango finds it, and
    // whether it fell on the trailing half of the character before it.
    struct Hit {
        size_t place = 0;
        bool trailingHalf = false;
    };
    Hit hitOnLine(int line, double x) const;

    // Draws `count` lines from `first` (all after it when negative) with
    // the context's fill colour: each line's logical box centred in a
    // height of `pitch`, the first at `origin` (the layout's top left),
    // clipped to `clip` widened to whole pixels, when it is not null.
    void draw(CGContext& context, CGPoint origin, double pitch, CGRect clip = CGRectNull, int first = 0,
              int count = -1) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<ReferenceLine> lines_;
};

} // namespace zd::test
