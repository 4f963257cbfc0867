// Measuring and drawing strings, laid out with Pango.
//
// These are the platform's string drawing additions as free functions taking
// the text first: [text sizeWithFont:font] is sizeWithFont(text, font).
// Measuring in a width wraps lines by the line-break mode: word wrap breaks
// between words (and inside a word longer than the line), character wrap
// anywhere, and the clip and truncation modes wrap like word wrap but treat
// the last line that fits as the platform does (clipped, or shortened with
// "…" at its head, middle or tail). The single-line forms ("forWidth") never
// wrap: truncation modes shorten the line with "…", word wrap keeps the
// words that fit, character wrap the characters that fit, clip cuts at the
// width. Sizes are in points. Every line stands at the font's lineHeight,
// in every script, whatever fallback font draws its glyphs: a text of N
// lines measures N line heights, and a box holds the lines whose bottoms
// it reaches, one at least. A paragraph (ended by a hard line break) whose
// first letter of a direction is right-to-left is set right to left and
// aligned to its start, the right, when it is aligned "left". A box limits
// which lines show, never the ink of those it shows: no line after its
// last is drawn, and each line it shows is drawn whole, its marks reaching
// above the first line and below the last as far as they need, as a
// phone's label draws them, up to the ink reach (kInkReachInLines); only a
// line wider than its box (clipped, or a glyph wider than the box) stops
// at the box's side. A reported width is
// in whole points up and never wider than a box that has a width. Drawing
// uses the current context (UIGraphics.h) and its fill colour; a null font
// measures and draws nothing.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

#include <string_view>

namespace zd {

class UIFont;

enum class UILineBreakMode {
    WordWrap = 0,
    CharacterWrap = 1,
    Clip = 2,
    HeadTruncation = 3,
    TailTruncation = 4,
    MiddleTruncation = 5
};
enum class UITextAlignment { Left = 0, Center = 1, Right = 2 };
enum class UIBaselineAdjustment { AlignBaselines = 0, AlignCenters = 1, None = 2 };

// One line, no width limit.
CGSize sizeWithFont(std::string_view text, const Ref<UIFont>& font);
// Wrapped in size.width by word; lines past size.height are left out.
CGSize sizeWithFont(std::string_view text, const Ref<UIFont>& font, CGSize constrainedToSize);
// So too in `mode`.
CGSize sizeWithFontConstrainedToSizeLineBreakMode(std::string_view text, const Ref<UIFont>& font,
                                                   CGSize constrainedToSize, UILineBreakMode mode);
// One line in `width`.
CGSize sizeWithFontForWidthLineBreakMode(std::string_view text, const Ref<UIFont>& font, CGFloat width,
                                         UILineBreakMode mode);
// One line in `width`, shrinking the font (not below minFontSize) before
// the mode applies; *actualFontSize receives the size used.
CGSize sizeWithFont(std::string_view text, const Ref<UIFont>& font, CGFloat minFontSize, CGFloat* actualFontSize,
                    CGFloat width, UILineBreakMode mode);

// The top left of the line's box at `point`. Each returns the drawn size.
CGSize drawAtPoint(std::string_view text, CGPoint point, const Ref<UIFont>& font);
CGSize drawAtPoint(std::string_view text, CGPoint point, CGFloat width, const Ref<UIFont>& font,
                   UILineBreakMode mode);
// Shrinks as the sizeWithFont form above does; `adjustment` says how a
// shrunk line sits against the line of the original size.
CGSize drawAtPoint(std::string_view text, CGPoint point, CGFloat width, const Ref<UIFont>& font,
                   CGFloat minFontSize, CGFloat* actualFontSize, UILineBreakMode mode,
                   UIBaselineAdjustment adjustment);
CGSize drawInRect(std::string_view text, CGRect rect, const Ref<UIFont>& font,
                  UILineBreakMode mode = UILineBreakMode::WordWrap, UITextAlignment alignment = UITextAlignment::Left);

// The ink that drawInRect with the same arguments paints, in the same
// coordinates: the union of its lines' ink as Pango sets their glyphs, in
// whatever font draws them, each line's cut where drawing cuts it (at its
// ink reach above and below, at the box's side where it runs past it).
// CGRectNull where it paints nothing. A line the box shows in pieces (one
// too long for one layout) is taken as its line height and all its reach.
CGRect inkInRect(std::string_view text, CGRect rect, const Ref<UIFont>& font,
                 UILineBreakMode mode = UILineBreakMode::WordWrap, UITextAlignment alignment = UITextAlignment::Left);

// How far the ink of a line may reach out of its line height, above and
// below (and out of its ends), in line heights: as far as the marks of
// the scripts the fonts here draw reach, at every size the interface
// uses, with a fifth to spare (an alef with a hamza and a damma over it
// reaches 0.49 above; Thai tone marks over vowels, Vietnamese capitals
// with two marks, the accents of Latin capitals 0.36 at most; the dots
// under Arabic letters and a Thai letter's foot 0.31 below; Hebrew points
// 0.09). Marks stacked further, as only a hostile text stacks them (a
// letter under thirty marks), are cut there: a line never paints further
// from its line height than this, so a row's text never paints over the
// rows beside it.
inline constexpr CGFloat kInkReachInLines = 0.6;
inline constexpr CGFloat inkReach(CGFloat lineHeight) { return kInkReachInLines * lineHeight; }
// The tallest line the interface sets (its largest type is 22 points, a
// line as tall), twice over: what decides which views near a change are
// drawn again, knowing no font, takes the reach of such a line.
inline constexpr CGFloat kTallestInterfaceLine = 44;

// Whether the text's first paragraph is set right to left: the first
// letter of the text that has a direction is of a right-to-left script.
// Text laid out by hand, a run at a time, asks it to know which way its
// runs follow one another.
bool startsRightToLeft(std::string_view text);

} // namespace zd
