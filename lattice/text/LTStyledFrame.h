// LTStyledFrame and its kinds: the laid-out form of styled text, a tree of
// positioned rectangles that draw themselves and answer taps.
//
// LTStyledLayout makes the tree; LTStyledText keeps it until the width or
// the font changes. Every frame's bounds are in the text's coordinates
// (not its parent's), y growing downwards. A box frame holds child frames
// and paints its element's style round them; an inline frame is a box that
// flows with the text and may be cut into pieces over several lines; a text
// frame is one run of words in one font; an image frame draws an image
// node's picture, scaled to fit. Frames point back to the nodes they show
// without owning them, and free long chains without recursion.
#pragma once

#include "lattice/style/LTStyle.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

#include <memory>
#include <string>

namespace zd::detail {
class FrameSight;
}

namespace zd {

class LTStyledElement;
class LTStyledImageNode;
class LTStyledTextNode;
class UIFont;

class LTStyledFrame : public Object {
public:
    explicit LTStyledFrame(const Ref<LTStyledElement>& element);
    ~LTStyledFrame() override;

    Ref<LTStyledElement> element() const { return element_.lock(); }
    const Ref<LTStyledFrame>& nextFrame() const { return next_; }
    void setNextFrame(Ref<LTStyledFrame> frame) { next_ = std::move(frame); }

    CGRect bounds() const { return bounds_; }
    void setBounds(CGRect bounds) { bounds_ = bounds; }
    CGFloat x() const { return bounds_.origin.x; }
    void setX(CGFloat x) { bounds_.origin.x = x; }
    CGFloat y() const { return bounds_.origin.y; }
    void setY(CGFloat y) { bounds_.origin.y = y; }
    CGFloat width() const { return bounds_.size.width; }
    void setWidth(CGFloat width) { bounds_.size.width = width; }
    CGFloat height() const { return bounds_.size.height; }
    void setHeight(CGFloat height) { bounds_.size.height = height; }

    // The font the frame's text is set in; none for frames without text.
    virtual Ref<UIFont> font() const { return nullptr; }
    // Draws into the current graphics context.
    virtual void drawInRect(CGRect) {}
    // The innermost frame under the point, from this frame along its
    // following frames; nullptr when none contains it.
    Ref<LTStyledFrame> hitTest(CGPoint point);
    // Draws `first` and the frames after it, each in its bounds, leaving
    // out those wholly outside the current clip: a long post draws what is
    // in sight, not all of its lines. The first drawing of a long chain
    // notes where its frames lie (a chain's frames do not move once laid
    // out), so that later ones go straight to the lines in sight.
    static void drawFrames(LTStyledFrame* first);

    // A box frame's first child; always empty for the other kinds.
    const Ref<LTStyledFrame>& firstChildFrame() const { return children_; }

protected:
    Ref<LTStyledFrame> children_;

private:
    Weak<LTStyledElement> element_;
    Ref<LTStyledFrame> next_;
    CGRect bounds_{};
    std::unique_ptr<detail::FrameSight> sight_; // of a long chain this frame starts
};

class LTStyledBoxFrame : public LTStyledFrame, public LTStyleDelegate {
public:
    using LTStyledFrame::LTStyledFrame;

    Ref<LTStyledBoxFrame> parentFrame() const { return parent_.lock(); }
    void setParentFrame(const Ref<LTStyledBoxFrame>& parent) { parent_ = parent; }
    void setFirstChildFrame(Ref<LTStyledFrame> frame) { children_ = std::move(frame); }
    const Ref<LTStyle>& style() const { return style_; }
    void setStyle(Ref<LTStyle> style) { style_ = std::move(style); }

    // The style round the children; the children alone without one, or
    // when the style draws no content.
    void drawInRect(CGRect rect) override;
    bool drawLayerWithStyle(LTStyleContext& context, LTStyle& style) override;

    void drawChildFrames() const;

private:
    Weak<LTStyledBoxFrame> parent_;
    Ref<LTStyle> style_;
};

class LTStyledInlineFrame : public LTStyledBoxFrame {
public:
    using LTStyledBoxFrame::LTStyledBoxFrame;

    // The pieces of one inline element cut over several lines.
    Ref<LTStyledInlineFrame> inlinePreviousFrame() const { return previous_.lock(); }
    void setInlinePreviousFrame(const Ref<LTStyledInlineFrame>& frame) { previous_ = frame; }
    Ref<LTStyledInlineFrame> inlineNextFrame() const { return nextPiece_.lock(); }
    void setInlineNextFrame(const Ref<LTStyledInlineFrame>& frame) { nextPiece_ = frame; }
    // The parent frame when that is inline too.
    Ref<LTStyledInlineFrame> inlineParentFrame() const;

private:
    Weak<LTStyledInlineFrame> previous_, nextPiece_;
};

class LTStyledTextFrame : public LTStyledFrame {
public:
    LTStyledTextFrame(std::string text, const Ref<LTStyledTextNode>& node, const Ref<LTStyledElement>& element);

    Ref<LTStyledTextNode> node() const { return node_.lock(); }
    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    Ref<UIFont> font() const override { return font_; }
    void setFont(Ref<UIFont> font) { font_ = std::move(font); }
    // A run of a paragraph that the layout ordered by direction is drawn on
    // one line in its level's direction, whatever letter it starts with (a
    // run of punctuation alone between right-to-left words reads right to
    // left); with a zero-width joiner on a side where its letters join the
    // run beside it, as they do in the paragraph; and past its frame by the
    // white space at its end that took no room at its line's end.
    void setOrdered(bool rightToLeft, bool joinsBefore, bool joinsAfter, CGFloat hiddenEnd);
    // An ordered run is drawn `down` below where its own letters would
    // stand in its line height, on the baseline of the whole line it is on.
    void setBaselineShift(CGFloat down) { baselineShift_ = float(down); }

    // The text in the fill colour, clipped at the rectangle's edge.
    void drawInRect(CGRect rect) override;

private:
    // Unordered: wrapped in its box as the platform wraps it.
    enum class Direction : unsigned char { Unordered, RightToLeft, LeftToRight };

    Weak<LTStyledTextNode> node_;
    std::string text_;
    Ref<UIFont> font_;
    Direction direction_ = Direction::Unordered;
    bool marked_ = false; // its first letter of a direction says otherwise
    bool joinsBefore_ = false, joinsAfter_ = false;
    float hiddenEnd_ = 0;
    float baselineShift_ = 0;
};

class LTStyledImageFrame : public LTStyledFrame, public LTStyleDelegate {
public:
    LTStyledImageFrame(const Ref<LTStyledImageNode>& node, const Ref<LTStyledElement>& element);

    Ref<LTStyledImageNode> imageNode() const { return node_.lock(); }
    const Ref<LTStyle>& style() const { return style_; }
    void setStyle(Ref<LTStyle> style) { style_ = std::move(style); }

    // The style (when any) and the image, or the node's default image while
    // the image is missing, scaled to fit with its shape kept.
    void drawInRect(CGRect rect) override;
    bool drawLayerWithStyle(LTStyleContext& context, LTStyle& style) override;

private:
    void drawImage(CGRect rect, int contentMode) const;

    Weak<LTStyledImageNode> node_;
    Ref<LTStyle> style_;
};

} // namespace zd
