/*
 * Draws laid-out text and finds the frame under a point. drawFrames takes a chain of siblings,
 * picks those in sight and calls drawInRect on each; a box comes back to drawFrames for its
 * children, so drawing descends the tree. A frame with a style hands itself to the style as
 * delegate, and drawLayerWithStyle then draws the children or the picture among the style's
 * layers. When the style context reports no content drawn, the frame draws it directly.
 */
#include "lattice/text/LTStyledFrame.h"

#include "lattice/style/LTImageAdditions.h"
#include "lattice/style/LTImageStyle.h"
#include "lattice/style/LTShape.h"
#include "lattice/style/LTStyleContext.h"
#include "lattice/style/LTTextStyle.h"
#include "lattice/text/LTStyledImageNode.h"
#include "lattice/text/LTStyledNode.h"
#include "lattice/text/detail/FrameSight.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/TextRuns.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

#include <vector>

namespace zd {

namespace {

// Widens the clip on every side before frames are left out: a clip from y 100 to 300 counts as 80
// to 320.
constexpr CGFloat kInkMargin = 20;

bool isEmpty(CGRect rect) { return rect.size.width <= 0 || rect.size.height <= 0; }

// The left and top edges belong to the rectangle, the right and bottom ones do not. Of two frames
// spanning x 0 to 50 and 50 to 90, a point at x = 50 is thus in the second alone.
bool contains(CGRect rect, CGPoint point) {
    return point.x >= rect.origin.x && point.x < rect.origin.x + rect.size.width && point.y >= rect.origin.y &&
           point.y < rect.origin.y + rect.size.height;
}

} // namespace


LTStyledFrame::LTStyledFrame(const Ref<LTStyledElement>& element) : element_(element) {}

LTStyledFrame::~LTStyledFrame() {
    // One frame at a time: a long post has long chains of frames.
    std::vector<Ref<LTStyledFrame>> pending;
    if (next_) pending.push_back(std::move(next_));
    if (children_) pending.push_back(std::move(children_));
    while (!pending.empty()) {
        Ref<LTStyledFrame> frame = std::move(pending.back());
        pending.pop_back();
        // A count above one means someone else still holds the frame, so it lives on and must keep
        // its links.
        if (frame.use_count() != 1) continue;
        // Emptying the links first means that the frame's own destructor, run at the end of this
        // pass, finds nothing to descend into.
        if (frame->next_) pending.push_back(std::move(frame->next_));
        if (frame->children_) pending.push_back(std::move(frame->children_));
    }
}

Ref<LTStyledFrame> LTStyledFrame::hitTest(CGPoint point) {
    for (LTStyledFrame* frame = this; frame; frame = frame->next_.get()) {
        // A miss skips the children too, so a child reaching outside its parent cannot be hit
        // there.
        if (!contains(frame->bounds_, point)) continue;
        if (frame->children_)
            if (Ref<LTStyledFrame> child = frame->children_->hitTest(point)) return child;
        // The point is in this frame but in none of its children, for example in a box's padding.
        // Later siblings are not tried, even if they overlap.
        return frame->self<LTStyledFrame>();
    }
    return nullptr;
}

void LTStyledFrame::drawFrames(LTStyledFrame* first) {
    if (!first) return;
    CGContext* context = UIGraphicsGetCurrentContext();
    // Glyphs and shadows may reach a little past their frame.
    const CGRect sight = context ? CGRectInset(context->getClipBoundingBox(), -kInkMargin, -kInkMargin) : CGRectNull;
    auto draw = [&](LTStyledFrame& frame) {
        // Text and image frames alone are tested by their own bounds. A box that gets here is
        // always drawn, and its children are tested in their turn by the nested drawFrames.
        const bool leaf = dynamic_cast<LTStyledTextFrame*>(&frame) || dynamic_cast<LTStyledImageFrame*>(&frame);
        if (leaf && !CGRectIsNull(sight) && !CGRectIntersectsRect(frame.bounds(), sight)) return;
        frame.drawInRect(frame.bounds());
    };
    // A null rectangle means that no clip is known, so the chain is drawn whole and no index is
    // built.
    if (CGRectIsNull(sight)) {
        for (LTStyledFrame* frame = first; frame; frame = frame->nextFrame().get()) draw(*frame);
        return;
    }
    if (!first->sight_) {
        size_t length = 0;
        // Counting stops at kShortest, so a long chain is not walked to its end just to learn that
        // it is long.
        for (LTStyledFrame* frame = first; frame && length < detail::FrameSight::kShortest; frame = frame->nextFrame().get())
            ++length;
        if (length < detail::FrameSight::kShortest) {
            for (LTStyledFrame* frame = first; frame; frame = frame->nextFrame().get()) draw(*frame);
            return;
        }
        // Kept by the frame that starts the chain and not built anew here, so the chain must be
        // complete and in place before its first drawing.
        first->sight_ = std::make_unique<detail::FrameSight>(first);
    }
    // The index narrows the chain by height only; draw still tests text and images against the
    // clip sideways.
    for (LTStyledFrame* frame : first->sight_->inSight(CGRectGetMinY(sight), CGRectGetMaxY(sight))) draw(*frame);
}

void LTStyledBoxFrame::drawChildFrames() const { drawFrames(children_.get()); }

void LTStyledBoxFrame::drawInRect(CGRect rect) {
    // An empty rectangle skips the style but not the children. They draw in their own bounds, so a
    // different rect moves the style alone.
    if (style_ && !isEmpty(rect)) {
        auto context = make<LTStyleContext>();
        context->setFrame(rect);
        context->setContentFrame(rect);
        context->setDelegate(self<LTStyledBoxFrame>());
        style_->draw(*context);
        // The content was drawn while the style ran, and going on would paint the children twice.
        if (context->didDrawContent()) return;
    }
    drawChildFrames();
}

bool LTStyledBoxFrame::drawLayerWithStyle(LTStyleContext& context, LTStyle& style) {
    auto* textStyle = dynamic_cast<LTTextStyle*>(&style);
    if (!textStyle) {
        drawChildFrames();
        return true;
    }
    // The graphics state does not cover the style context's font, so it is saved and put back by
    // hand, unlike the fill colour below.
    const Ref<UIFont> savedFont = context.font();
    context.setFont(textStyle->font());
    CGContext* graphics = UIGraphicsGetCurrentContext();
    if (textStyle->color() && graphics) {
        // Confines the fill colour to these children; without this, frames drawn after the box
        // would inherit it.
        graphics->saveGState();
        textStyle->color()->setFill();
        drawChildFrames();
        graphics->restoreGState();
    } else {
        drawChildFrames();
    }
    context.setFont(savedFont);
    return true;
}

Ref<LTStyledInlineFrame> LTStyledInlineFrame::inlineParentFrame() const {
    return std::dynamic_pointer_cast<LTStyledInlineFrame>(parentFrame());
}

LTStyledTextFrame::LTStyledTextFrame(std::string text, const Ref<LTStyledTextNode>& node,
                                     const Ref<LTStyledElement>& element)
    : LTStyledFrame(element), node_(node), text_(std::move(text)) {}

// Whether a mark is needed is worked out from text_ as it stands now, so setText has to come
// before this call.
void LTStyledTextFrame::setOrdered(bool rightToLeft, bool joinsBefore, bool joinsAfter, CGFloat hiddenEnd) {
    direction_ = rightToLeft ? Direction::RightToLeft : Direction::LeftToRight;
    // Only a run whose first letter of a direction says otherwise (or that
    // has none) needs its direction marked.
    marked_ = startsRightToLeft(text_) != rightToLeft;
    joinsBefore_ = joinsBefore;
    joinsAfter_ = joinsAfter;
    hiddenEnd_ = float(hiddenEnd);
}

void LTStyledTextFrame::drawInRect(CGRect rect) {
    // Until setOrdered is called the text may wrap in its box, and neither the baseline shift nor
    // the hidden end applies.
    if (direction_ == Direction::Unordered) {
        zd::drawInRect(text_, rect, font_, UILineBreakMode::Clip);
        return;
    }
    // One line: the run's width is its words' within a line, which its
    // whole may pass by a hair. The white space at its end that takes no
    // room lies at its left when it is drawn right to left.
    CGPoint origin = rect.origin;
    origin.y += baselineShift_;
    const CGFloat width = rect.size.width + hiddenEnd_;
    // With x 40, width 100 and a hidden end of 6, a right-to-left run starts at 34 and is 106
    // wide, so its right edge stays at 140. A left-to-right run starts at 40 and reaches 146.
    if (direction_ == Direction::RightToLeft) origin.x -= hiddenEnd_;
    if (!marked_ && !joinsBefore_ && !joinsAfter_) {
        drawAtPoint(text_, origin, width, font_, UILineBreakMode::Clip);
        return;
    }
    // A direction mark takes no room and draws nothing: it gives the run
    // the direction its first letter would. A joiner gives the letter
    // beside it the form it has joined to the next run's.
    std::string shown;
    // Room for one direction mark and two joiners, at three bytes of UTF-8 each.
    shown.reserve(text_.size() + 9);
    if (marked_) shown += direction_ == Direction::RightToLeft ? "\xE2\x80\x8F" : "\xE2\x80\x8E";
    if (joinsBefore_) shown += kZeroWidthJoiner;
    shown += text_;
    if (joinsAfter_) shown += kZeroWidthJoiner;
    drawAtPoint(shown, origin, width, font_, UILineBreakMode::Clip);
}

LTStyledImageFrame::LTStyledImageFrame(const Ref<LTStyledImageNode>& node, const Ref<LTStyledElement>& element)
    : LTStyledFrame(element), node_(node) {}

void LTStyledImageFrame::drawImage(CGRect rect, int contentMode) const {
    // The image below is a reference into the node, so this lock must last until drawing ends.
    Ref<LTStyledImageNode> node = node_.lock();
    if (!node) return;
    const Ref<UIImage>& image = node->image() ? node->image() : node->defaultImage();
    CGContext* graphics = UIGraphicsGetCurrentContext();
    if (!image || !graphics) return;
    graphics->saveGState();
    // Cuts off whatever the content mode places outside the rectangle.
    graphics->clipToRect(rect);
    drawInRectContentMode(*image, rect, contentMode);
    graphics->restoreGState();
}

void LTStyledImageFrame::drawInRect(CGRect rect) {
    if (style_) {
        auto context = make<LTStyleContext>();
        context->setFrame(rect);
        context->setContentFrame(rect);
        context->setDelegate(self<LTStyledImageFrame>());
        style_->draw(*context);
        if (context->didDrawContent()) return;
    }
    drawImage(rect, 1);
}

bool LTStyledImageFrame::drawLayerWithStyle(LTStyleContext& context, LTStyle& style) {
    CGContext* graphics = UIGraphicsGetCurrentContext();
    if (!graphics) return true;
    graphics->saveGState();
    // The shape is laid on the whole frame but the picture on the content frame, so the picture is
    // cut wherever it would pass the shape's outline. The clip inside drawImage can only narrow
    // this one further.
    context.shape()->addToPath(context.frame());
    graphics->clip();
    // Only a plain image style says how to place the picture.
    const int contentMode = typeid(style) == typeid(LTImageStyle) ? static_cast<LTImageStyle&>(style).contentMode() : 1;
    drawImage(context.contentFrame(), contentMode);
    graphics->restoreGState();
    return true;
}

} // namespace zd
