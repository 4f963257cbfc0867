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
// width. Sizes are in points; a height is that of the lines as they draw
// (a line set in a fallback font, for a script the font lacks, may be
// taller or lower than the font's lineHeight), and a box holds the lines
// whose bottoms it reaches, one at least. Nothing is drawn above a box nor
// below its last line. Drawing uses the current context (UIGraphics.h) and its fill
// colour; a null font measures and draws nothing.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

#include <string_view>
#include <vector>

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
// So too in `mode`, and lines past `maxLines` when it is above 0 (a label of
// so many lines: a line set taller than the font's lineHeight is still one).
CGSize sizeWithFontConstrainedToSizeLineBreakMode(std::string_view text, const Ref<UIFont>& font,
                                                   CGSize constrainedToSize, UILineBreakMode mode, int maxLines = 0);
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
                  UILineBreakMode mode = UILineBreakMode::WordWrap, UITextAlignment alignment = UITextAlignment::Left,
                  int maxLines = 0);

// A text wrapped in `width` with no height limit, cut into parts of about
// `lines` lines, for text too long to lay out whole at every draw: kept as
// parts, it is drawn a part at a time. Each part starts at the start of a
// line, at a paragraph's start or, in plain text (Latin letters and
// characters of no script, set left to right), at a Latin letter or inside
// a word cut between characters, so that laid out alone (drawInRect in the
// text's widest line) it has the lines it has in the whole, in the same
// places and as tall; only its last line may measure the white space it
// ends with. Text that is not valid UTF-8 is one part.
struct UITextPart {
    size_t start = 0; // byte offset into the text
    int lines = 0;
    CGFloat width = 0;  // of its widest line
    CGFloat top = 0;    // where its first line lies below the text's first
    CGFloat height = 0; // of its lines, as drawn
};
std::vector<UITextPart> partsOfWrappedText(std::string_view text, const Ref<UIFont>& font, CGFloat width,
                                           UILineBreakMode mode, int lines);

} // namespace zd
