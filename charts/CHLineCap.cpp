/*
 * Builds the outline of a line's end cap and paints it at a point, turned to a direction. The
 * outline depends on the size, the type and the custom path alone; it is built on first use,
 * cached, and dropped when one of those three changes. Outlines are laid out around the origin
 * with the arrows pointing up the y axis, and rendering moves and rotates the context rather than
 * the path. Line style, fill and clip rule are applied at painting time, so they leave the cache
 * alone.
 */
#include "charts/CHLineCap.h"

#include "charts/CHCoderExtensions.h"
#include "charts/CHFill.h"
#include "charts/CHLineStyle.h"
#include "charts/detail/CHShapes.h"
#include "platform/graphics/CGContext.h"

#include <cmath>

namespace zd {

using namespace detail;

namespace {

const bool registered = (NSCoder::registerClass("CHLineCap", [](NSCoder& coder) -> Ref<Object> {
                             return CHLineCap::initWithCoder(coder);
                         }),
                         true);

} // namespace

// A new cap starts with a default line style, so it is stroked unless the style is set to null.
CHLineCap::CHLineCap() : lineStyle_(CHLineStyle::lineStyle()) { (void)registered; }

Ref<CHLineCap> CHLineCap::withType(int type) {
    auto cap = make<CHLineCap>();
    // Written directly, without the setter, since a cap just made has no cached outline to drop.
    cap->lineCapType_ = type;
    return cap;
}

Ref<CHLineCap> CHLineCap::lineCap() { return withType(CHLineCapTypeNone); }
Ref<CHLineCap> CHLineCap::openArrowPlotLineCap() { return withType(CHLineCapTypeOpenArrow); }
Ref<CHLineCap> CHLineCap::solidArrowPlotLineCap() { return withType(CHLineCapTypeSolidArrow); }
Ref<CHLineCap> CHLineCap::sweptArrowPlotLineCap() { return withType(CHLineCapTypeSweptArrow); }
Ref<CHLineCap> CHLineCap::rectanglePlotLineCap() { return withType(CHLineCapTypeRectangle); }
Ref<CHLineCap> CHLineCap::ellipsePlotLineCap() { return withType(CHLineCapTypeEllipse); }
Ref<CHLineCap> CHLineCap::diamondPlotLineCap() { return withType(CHLineCapTypeDiamond); }
Ref<CHLineCap> CHLineCap::pentagonPlotLineCap() { return withType(CHLineCapTypePentagon); }
Ref<CHLineCap> CHLineCap::hexagonPlotLineCap() { return withType(CHLineCapTypeHexagon); }
Ref<CHLineCap> CHLineCap::barPlotLineCap() { return withType(CHLineCapTypeBar); }
Ref<CHLineCap> CHLineCap::crossPlotLineCap() { return withType(CHLineCapTypeCross); }
Ref<CHLineCap> CHLineCap::snowPlotLineCap() { return withType(CHLineCapTypeSnow); }

Ref<CHLineCap> CHLineCap::customLineCapWithPath(const CGPath& path) {
    auto cap = withType(CHLineCapTypeCustom);
    cap->customLineCapPath_ = path;
    return cap;
}

void CHLineCap::setSize(CGSize size) {
    if (size == size_) return;
    // The cached outline has the old size built into its coordinates, so it must go; an equal size
    // returned above and keeps it.
    size_ = size;
    cachedLineCapPath_.reset();
}

void CHLineCap::setLineCapType(int type) {
    if (type == lineCapType_) return;
    lineCapType_ = type;
    cachedLineCapPath_.reset();
}

void CHLineCap::setCustomLineCapPath(std::optional<CGPath> path) {
    // Paths are compared as optionals, so setting none over none also keeps the cache.
    if (path == customLineCapPath_) return;
    customLineCapPath_ = std::move(path);
    cachedLineCapPath_.reset();
}

const CGPath& CHLineCap::cachedLineCapPath() const {
    // Filled from a const method on first use. The reference returned stays good only until a
    // setter resets the cache.
    if (!cachedLineCapPath_) cachedLineCapPath_ = newLineCapPath();
    return *cachedLineCapPath_;
}

CGPath CHLineCap::newLineCapPath() const {
    // Single precision, as the chart's geometry.
    float hw = float(size_.width) / 2, hh = float(size_.height) / 2;
    CGPath path;
    switch (lineCapType_) {
    // The tip sits on the origin and the barbs trail below it: a 10 by 10 cap runs from (-5, -5)
    // to (0, 0) to (5, -5), so the arrow ends exactly at the point given for drawing.
    case CHLineCapTypeOpenArrow: CHAddPolyline(path, {{-hw, -hh}, {0, 0}, {hw, -hh}}); break;
    case CHLineCapTypeSolidArrow:
        CHAddPolyline(path, {{-hw, -hh}, {0, 0}, {hw, -hh}});
        path.closeSubpath();
        break;
    case CHLineCapTypeSweptArrow:
        // The fourth point notches the back edge. At height 8 the barbs lie at y = -4 and the
        // notch at y = -3, between them and the tip.
        CHAddPolyline(path, {{-hw, -hh}, {0, 0}, {hw, -hh}, {0, -0.375f * float(size_.height)}});
        path.closeSubpath();
        break;
    case CHLineCapTypeRectangle: return CHShapePath(CHShape::Rectangle, size_);
    case CHLineCapTypeEllipse: return CHShapePath(CHShape::Ellipse, size_);
    case CHLineCapTypeDiamond: return CHShapePath(CHShape::Diamond, size_);
    case CHLineCapTypePentagon: return CHShapePath(CHShape::Pentagon, size_);
    case CHLineCapTypeHexagon: return CHShapePath(CHShape::Hexagon, size_);
    case CHLineCapTypeBar: return CHShapePath(CHShape::Bar, size_);
    case CHLineCapTypeCross: return CHShapePath(CHShape::Cross, size_);
    case CHLineCapTypeSnow: return CHShapePath(CHShape::Snow, size_);
    case CHLineCapTypeCustom:
        // Scaled with half the width and half the height; without a custom path the outline stays
        // empty.
        if (customLineCapPath_) path = CHScaledCustomPath(*customLineCapPath_, hw, hh);
        break;
    // No cap, or a type value not listed above, gives an empty path.
    default: break;
    }
    return path;
}

void CHLineCap::renderAsVectorInContext(CGContext& context, CGPoint point, CGPoint direction) const {
    const CGPath& path = cachedLineCapPath();
    bool closed = false, open = false;
    // Sorts the types into closed outlines, which take fill and stroke, and open ones, which take
    // only the stroke. A new type has to be added here as well as in newLineCapPath, or it returns
    // at the default and draws nothing.
    switch (lineCapType_) {
    case CHLineCapTypeSolidArrow: case CHLineCapTypeSweptArrow: case CHLineCapTypeRectangle:
    case CHLineCapTypeEllipse: case CHLineCapTypeDiamond: case CHLineCapTypePentagon:
    case CHLineCapTypeHexagon: case CHLineCapTypeCustom: closed = true; break;
    case CHLineCapTypeOpenArrow: case CHLineCapTypeBar: case CHLineCapTypeCross: case CHLineCapTypeSnow: open = true; break;
    default: return;
    }
    // A fill set on an open type is ignored, not an error.
    const CHFill* fill = closed ? fill_.get() : nullptr;
    const CHLineStyle* style = (closed || open) ? lineStyle_.get() : nullptr;
    // With neither fill nor stroke there is nothing to paint, so the context is left untouched.
    if (!fill && !style) return;
    // A custom outline that could not be scaled draws nothing at all.
    if (lineCapType_ == CHLineCapTypeCustom && path.isEmpty() && customLineCapPath_) return;

    context.saveGState();
    context.translateCTM(point.x, point.y);
    // Outlines point up the y axis, a quarter turn from angle zero, so pi/2 is taken off.
    // Direction (0, 1) gives no rotation; (1, 0) gives -90 degrees, which turns an upward arrow to
    // the right. The length of the direction does not matter, and (0, 0) is treated like (1, 0).
    context.rotateCTM(std::atan2(float(direction.y), float(direction.x)) - 1.5707964f);
    CHPaintShape(context, path, size_, fill, style, usesEvenOddClipRule_);
    context.restoreGState();
}

// Line style and fill are copied too, so changing them on one cap does not affect the other. The
// cached outline is not carried over; the copy builds its own when first asked.
Ref<CHLineCap> CHLineCap::copy() const {
    auto cap = make<CHLineCap>();
    cap->setSize(size_);
    cap->setLineCapType(lineCapType_);
    cap->setUsesEvenOddClipRule(usesEvenOddClipRule_);
    cap->setLineStyle(lineStyle_ ? Ref<CHLineStyle>(lineStyle_->copy()) : nullptr);
    cap->setFill(fill_ ? fill_->copy() : nullptr);
    cap->setCustomLineCapPath(customLineCapPath_);
    return cap;
}

void CHLineCap::encodeWithCoder(NSCoder& coder) const {
    encodeCHSize(coder, size_, "CHLineCap.size");
    coder.encodeInteger(lineCapType_, "CHLineCap.lineCapType");
    coder.encodeObject(lineStyle_, "CHLineCap.lineStyle");
    coder.encodeObject(fill_, "CHLineCap.fill");
    // Written only when present, so that a cap without a custom outline decodes to an empty
    // optional.
    if (customLineCapPath_) encodeCGPath(coder, *customLineCapPath_, "CHLineCap.customLineCapPath");
    coder.encodeBool(usesEvenOddClipRule_, "CHLineCap.usesEvenOddClipRule");
}

Ref<CHLineCap> CHLineCap::initWithCoder(NSCoder& coder) {
    auto cap = make<CHLineCap>();
    // Members are set directly; the new cap has no cached outline yet, so the resets in the
    // setters are not needed.
    cap->size_ = decodeCHSizeForKey(coder, "CHLineCap.size");
    cap->lineCapType_ = static_cast<int>(coder.decodeInteger("CHLineCap.lineCapType"));
    // Replaces the constructor's default style, so a cap archived without a line style does not
    // regain one.
    cap->lineStyle_ = coder.decodeObjectOfClass<CHLineStyle>("CHLineCap.lineStyle");
    cap->fill_ = coder.decodeObjectOfClass<CHFill>("CHLineCap.fill");
    // The count key, stored under the path's own key, tells whether an outline was archived.
    if (coder.containsValueForKey("CHLineCap.customLineCapPath.count"))
        cap->customLineCapPath_ = newCGPathDecodeForKey(coder, "CHLineCap.customLineCapPath");
    cap->usesEvenOddClipRule_ = coder.decodeBool("CHLineCap.usesEvenOddClipRule");
    return cap;
}

} // namespace zd
