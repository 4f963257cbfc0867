/*
 * Draws borders as links in a chain of styles. Each draw strokes the context's shape along the
 * current frame, shrinks that frame by the room the border takes, and passes the context to
 * drawNext, so the next style works inside the border; the frame is not put back here. A stroke
 * lies centred on its path, which is why paths are inset by half the width while the frame gives
 * up the full width. With no current graphics context nothing is painted, but the chain still runs
 * on.
 */
#include "lattice/style/LTBorderStyles.h"

#include "lattice/style/LTColorAdditions.h"
#include "lattice/style/LTStyleContext.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGradient.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGraphics.h"

#include <array>

namespace zd {

namespace {

// Both sizes lose twice d because both opposite sides move in: (0, 0, 100, 40) with d 2 gives (2,
// 2, 96, 36).
CGRect insetBy(CGRect r, CGFloat d) { return CGRectMake(r.origin.x + d, r.origin.y + d, r.size.width - 2 * d, r.size.height - 2 * d); }

// A null colour strokes in clear instead of skipping the stroke. That matters to the loops over
// edges: strokePath also uses up the current path, so an edge left unstroked would be painted
// along with the next one in the wrong colour.
void setStroke(CGContext& c, const Ref<UIColor>& color) {
    c.setStrokeColorWithColor(color ? color->CGColor() : UIColor::clearColor()->CGColor());
}

using EdgeAdder = void (LTShape::*)(CGRect, int);
// The order top, right, bottom, left is shared with the colour array in the four-edge border and
// with the lit array and the switch in the bevel. Changing it here means changing it there.
constexpr std::array<EdgeAdder, 4> kEdges{&LTShape::addTopEdgeToPath, &LTShape::addRightEdgeToPath,
                                          &LTShape::addBottomEdgeToPath, &LTShape::addLeftEdgeToPath};

} // namespace

// Solid.

Ref<LTSolidBorderStyle> LTSolidBorderStyle::styleWithColor(Ref<UIColor> color, CGFloat width, Ref<LTStyle> next) {
    auto style = make<LTSolidBorderStyle>(std::move(next));
    style->setColor(std::move(color));
    style->setWidth(width);
    return style;
}

void LTSolidBorderStyle::draw(LTStyleContext& context) {
    if (CGContext* c = UIGraphicsGetCurrentContext()) {
        c->saveGState();
        // For a frame of 100 by 40 and width 2, the path is 98 by 38 and the stroke reaches 1 to
        // either side, so its outer side meets the frame.
        context.shape()->addToPath(insetBy(context.frame(), width_ / 2));
        setStroke(*c, color_);
        c->setLineWidth(width_);
        c->strokePath();
        c->restoreGState();
    }
    // Done whether or not anything was painted, so later styles get the same frame with and
    // without a graphics context.
    context.setFrame(insetBy(context.frame(), width_));
    drawNext(context);
}

// Highlight.

Ref<LTHighlightBorderStyle> LTHighlightBorderStyle::styleWithColor(Ref<UIColor> color, Ref<UIColor> highlightColor,
                                                                   CGFloat width, Ref<LTStyle> next) {
    auto style = make<LTHighlightBorderStyle>(std::move(next));
    style->setColor(std::move(color));
    style->setHighlightColor(std::move(highlightColor));
    style->setWidth(width);
    return style;
}

void LTHighlightBorderStyle::draw(LTStyleContext& context) {
    const CGRect frame = context.frame();
    if (CGContext* c = UIGraphicsGetCurrentContext()) {
        c->saveGState();
        c->setLineWidth(width_);
        // Two outlines of equal size are stroked, the highlight 1 point lower than the main one.
        // Taking 2 off the height makes room for that offset. With a frame 40 high and width 1,
        // the highlight covers y 1 to 39 and the main border y 0 to 38.
        CGRect r = insetBy(frame, width_ / 2);
        r.size.height -= 2;
        r.origin.y += 1;
        context.shape()->addToPath(r);
        setStroke(*c, highlightColor_);
        c->strokePath();

        // Stroked second so that the main colour lies over the highlight where the two overlap,
        // leaving the highlight to show beneath it.
        r = insetBy(frame, width_ / 2);
        r.size.height -= 2;
        context.shape()->addToPath(r);
        setStroke(*c, color_);
        c->strokePath();
        c->restoreGState();
    }
    // The vertical inset is twice the width, to allow for the offset highlight: (0, 0, 100, 40)
    // with width 1 becomes (1, 2, 98, 36).
    context.setFrame(CGRectMake(frame.origin.x + width_, frame.origin.y + 2 * width_, frame.size.width - 2 * width_,
                                frame.size.height - 4 * width_));
    drawNext(context);
}

// Four edges.

Ref<LTFourBorderStyle> LTFourBorderStyle::styleWithTop(Ref<UIColor> top, Ref<UIColor> right, Ref<UIColor> bottom,
                                                       Ref<UIColor> left, CGFloat width, Ref<LTStyle> next) {
    auto style = make<LTFourBorderStyle>(std::move(next));
    style->setTop(std::move(top));
    style->setRight(std::move(right));
    style->setBottom(std::move(bottom));
    style->setLeft(std::move(left));
    style->setWidth(width);
    return style;
}

// The single-edge forms leave the other three colours null, and draw takes a null colour to mean
// an edge that is both invisible and without thickness.
Ref<LTFourBorderStyle> LTFourBorderStyle::styleWithTop(Ref<UIColor> top, CGFloat width, Ref<LTStyle> next) {
    return styleWithTop(std::move(top), nullptr, nullptr, nullptr, width, std::move(next));
}
Ref<LTFourBorderStyle> LTFourBorderStyle::styleWithRight(Ref<UIColor> right, CGFloat width, Ref<LTStyle> next) {
    return styleWithTop(nullptr, std::move(right), nullptr, nullptr, width, std::move(next));
}
Ref<LTFourBorderStyle> LTFourBorderStyle::styleWithBottom(Ref<UIColor> bottom, CGFloat width, Ref<LTStyle> next) {
    return styleWithTop(nullptr, nullptr, std::move(bottom), nullptr, width, std::move(next));
}
Ref<LTFourBorderStyle> LTFourBorderStyle::styleWithLeft(Ref<UIColor> left, CGFloat width, Ref<LTStyle> next) {
    return styleWithTop(nullptr, nullptr, nullptr, std::move(left), width, std::move(next));
}

void LTFourBorderStyle::draw(LTStyleContext& context) {
    if (CGContext* c = UIGraphicsGetCurrentContext()) {
        const CGRect r = insetBy(context.frame(), width_ / 2);
        const Ref<LTShape>& shape = context.shape();
        shape->openPath(r);
        c->setLineWidth(width_);
        // Pointers to the members, so the loop does not copy the colour references; the order has
        // to match kEdges.
        const std::array<const Ref<UIColor>*, 4> colors{&top_, &right_, &bottom_, &left_};
        for (size_t i = 0; i < 4; ++i) {
            ((*shape).*kEdges[i])(r, kDefaultLightSource);
            setStroke(*c, *colors[i]);
            // Stroked edge by edge, since one stroke can have just one colour.
            c->strokePath();
        }
        c->restoreGState();
    }
    CGRect frame = context.frame();
    // An edge takes room only if it has a colour. With just a top colour and width 1, (0, 0, 100,
    // 40) becomes (0, 1, 100, 39). Left and top also move the origin; right and bottom merely
    // reduce the size.
    if (left_) frame.origin.x += width_;
    if (top_) frame.origin.y += width_;
    frame.size.width -= (left_ ? width_ : 0) + (right_ ? width_ : 0);
    frame.size.height -= (top_ ? width_ : 0) + (bottom_ ? width_ : 0);
    context.setFrame(frame);
    drawNext(context);
}

// Bevel.

Ref<LTBevelBorderStyle> LTBevelBorderStyle::styleWithHighlight(Ref<UIColor> highlight, Ref<UIColor> shadow,
                                                               CGFloat width, int lightSource, Ref<LTStyle> next) {
    auto style = make<LTBevelBorderStyle>(std::move(next));
    style->setHighlight(std::move(highlight));
    style->setShadow(std::move(shadow));
    style->setWidth(width);
    style->setLightSource(lightSource);
    return style;
}

Ref<LTBevelBorderStyle> LTBevelBorderStyle::styleWithColor(const Ref<UIColor>& color, CGFloat width,
                                                           Ref<LTStyle> next) {
    // Both tones are derived from the one colour. A null colour gives two null tones, so no edge
    // shows and the frame keeps its size.
    return styleWithHighlight(color ? zd::highlight(*color) : nullptr, color ? zd::shadow(*color) : nullptr, width,
                              kDefaultLightSource, std::move(next));
}

void LTBevelBorderStyle::draw(LTStyleContext& context) {
    // The light's direction is compared without sign: a negative one counts as very large.
    const unsigned L = static_cast<unsigned>(lightSource_);
    // One flag for each edge in kEdges order, telling whether it faces the light. At 125 the top
    // and left are lit while the right and bottom take the shadow. The bounds are inclusive, so at
    // 90 the top, right and left are all lit. Beyond 360, and so for a negative angle too, none
    // is.
    const std::array<bool, 4> lit{L <= 180, L <= 90 || (L >= 270 && L <= 360), L == 0 || (L >= 180 && L <= 360),
                                  L >= 90 && L <= 270};
    CGRect frame = context.frame();
    CGContext* c = UIGraphicsGetCurrentContext();
    // Unlike in the other borders, the frame goes on unshrunk when there is no graphics context.
    if (!c) {
        drawNext(context);
        return;
    }
    // Fixed before the loop: frame shrinks as the edges are drawn, but all four must lie on the
    // same rectangle.
    const CGRect r = insetBy(frame, width_ / 2);
    const Ref<LTShape>& shape = context.shape();
    shape->openPath(r);
    c->setLineWidth(width_);
    for (size_t i = 0; i < 4; ++i) {
        const Ref<UIColor>& color = lit[i] ? highlight_ : shadow_;
        ((*shape).*kEdges[i])(r, lightSource_);
        setStroke(*c, color);
        c->strokePath();
        // An edge whose tone is null has been stroked in clear and takes no room. With both tones
        // set and width 1, (0, 0, 100, 40) ends as (1, 1, 98, 38).
        if (!color) continue;
        switch (i) {
        case 0: frame.origin.y += width_, frame.size.height -= width_; break;
        case 1: frame.size.width -= width_; break;
        case 2: frame.size.height -= width_; break;
        default: frame.origin.x += width_, frame.size.width -= width_; break;
        }
    }
    c->restoreGState();
    context.setFrame(frame);
    drawNext(context);
}

// Linear gradient.

Ref<LTLinearGradientBorderStyle> LTLinearGradientBorderStyle::styleWithColor1(Ref<UIColor> color1,
                                                                              Ref<UIColor> color2, CGFloat width,
                                                                              Ref<LTStyle> next) {
    // Spreads the two colours over the full height. Locations are fractions of the line that draw
    // lays from the frame's top to its bottom, so 0.25 on a frame 40 high lies 10 below the top.
    return styleWithColor1(std::move(color1), 0, std::move(color2), 1, width, std::move(next));
}

Ref<LTLinearGradientBorderStyle> LTLinearGradientBorderStyle::styleWithColor1(Ref<UIColor> color1, CGFloat location1,
                                                                              Ref<UIColor> color2, CGFloat location2,
                                                                              CGFloat width, Ref<LTStyle> next) {
    auto style = make<LTLinearGradientBorderStyle>(std::move(next));
    style->setColor1(std::move(color1));
    style->setLocation1(location1);
    style->setColor2(std::move(color2));
    style->setLocation2(location2);
    style->setWidth(width);
    return style;
}

void LTLinearGradientBorderStyle::draw(LTStyleContext& context) {
    const CGRect frame = context.frame();
    if (CGContext* c = UIGraphicsGetCurrentContext()) {
        c->saveGState();
        context.shape()->addToPath(insetBy(frame, width_ / 2));
        c->setLineWidth(width_);
        // A stroke takes a single colour, so the stroke's outline is made the path and used as the
        // clip; the gradient then fills just the ring of the border. The line width must be set
        // before this, as it decides how thick that ring is. The clip lasts until restoreGState
        // and so does not reach the next style.
        c->replacePathWithStrokedPath();
        c->clip();
        const std::array<Ref<UIColor>, 2> colors{color1_, color2_};
        const std::array<CGFloat, 2> locations{location1_, location2_};
        Ref<CGGradient> gradient = newGradientWithColors(colors, locations);
        // The line runs straight down the frame, so colour varies with height alone and the left
        // and right sides look alike.
        c->drawLinearGradient(*gradient, frame.origin, CGPointMake(frame.origin.x, frame.origin.y + frame.size.height),
                              kCGGradientDrawsAfterEndLocation);
        c->restoreGState();
    }
    context.setFrame(insetBy(frame, width_));
    drawNext(context);
}

} // namespace zd
