/*
 * Places an annotation's content at one of nine positions of an anchor layer. The position is
 * turned into a horizontal and a vertical constraint, which positionContentLayer evaluates against
 * the anchor's bounds and converts into the host layer's coordinates. The constraints can also be
 * replaced by hand and are archived beside the position.
 */
#include "charts/CHLayerAnnotation.h"

#include "charts/CHAnnotationHostLayer.h"
#include "charts/CHConstraints.h"
#include "charts/CHExceptions.h"
#include "charts/detail/CHCoding.h"

namespace zd {

namespace {
// A creation function is passed because the ordinary constructor demands an anchor layer, which is
// not known until the archive has been read.
const bool registered = detail::registerChartClass<CHLayerAnnotation>(
    "CHLayerAnnotation", [] { return make<CHLayerAnnotation>(CHAnnotation::ForDecoding{}); });
} // namespace

CHLayerAnnotation::CHLayerAnnotation(const Ref<CHLayer>& anchorLayer) : anchorLayer_(anchorLayer) {
    (void)registered;
    CHParameterAssertText(anchorLayer != nullptr, "newAnchorLayer");
    makeConstraints();
}

// Choosing a new position overwrites constraints that were set by hand; choosing the current one
// leaves them alone.
void CHLayerAnnotation::setRectAnchor(CHAnchorPosition anchor) {
    if (anchor == rectAnchor_) return;
    rectAnchor_ = anchor;
    makeConstraints();
    positionContentLayer();
}

void CHLayerAnnotation::makeConstraints() {
    auto lower = [] { return CHConstraints::constraintWithLowerOffset(0); };
    auto upper = [] { return CHConstraints::constraintWithUpperOffset(0); };
    auto middle = [] { return CHConstraints::constraintWithRelativeOffset(0.5); };
    Ref<CHConstraints> x, y;
    // There is no default case: a value outside the enumeration leaves both constraints null, and
    // the members are cleared below.
    switch (rectAnchor_) {
    case CHAnchorPosition::BottomLeft: x = lower(), y = lower(); break;
    case CHAnchorPosition::Bottom: x = middle(), y = lower(); break;
    case CHAnchorPosition::BottomRight: x = upper(), y = lower(); break;
    case CHAnchorPosition::Left: x = lower(), y = middle(); break;
    case CHAnchorPosition::Right: x = upper(), y = middle(); break;
    case CHAnchorPosition::TopLeft: x = lower(), y = upper(); break;
    case CHAnchorPosition::Top: x = middle(), y = upper(); break;
    case CHAnchorPosition::TopRight: x = upper(), y = upper(); break;
    case CHAnchorPosition::Center: x = middle(), y = middle(); break;
    }
    xConstraints_ = std::move(x);
    yConstraints_ = std::move(y);
}

void CHLayerAnnotation::positionContentLayer() {
    Ref<CHAnnotationHostLayer> host = annotationHostLayer();
    // Without content or a host there is nothing to place, so calling this early does no harm.
    if (!contentLayer() || !host) return;
    Ref<CHLayer> anchor = anchorLayer();
    CGRect b = anchor ? anchor->bounds() : CGRectZero;
    // Without a constraint (an anchor outside the nine) the coordinate is 0.
    CGFloat x = xConstraints_ ? xConstraints_->positionForLowerBound(CGRectGetMinX(b), CGRectGetMaxX(b)) : 0;
    CGFloat y = yConstraints_ ? yConstraints_->positionForLowerBound(CGRectGetMinY(b), CGRectGetMaxY(b)) : 0;
    CGPoint point{x, y};
    // An anchor that is itself the host needs no conversion.
    if (anchor && anchor.get() != host.get()) point = anchor->convertPointToLayer(point, host.get());
    // Added after the conversion, so the displacement is measured in the host's coordinates, not
    // the anchor's.
    point.x += displacement().x;
    point.y += displacement().y;
    placeContent(point);
}


void CHLayerAnnotation::encodeWithCoder(NSCoder& coder) const {
    CHAnnotation::encodeWithCoder(coder);
    coder.encodeConditionalObject(anchorLayer_.lock(), "CHLayerAnnotation.anchorLayer");
    coder.encodeObject(xConstraints_, "CHLayerAnnotation.xConstraints");
    coder.encodeObject(yConstraints_, "CHLayerAnnotation.yConstraints");
    coder.encodeInteger(int(rectAnchor_), "CHLayerAnnotation.rectAnchor");
}

// The constraints come from the archive and makeConstraints is not called, which would lose any
// that were set by hand.
void CHLayerAnnotation::decodeProperties(NSCoder& coder) {
    CHAnnotation::decodeProperties(coder);
    anchorLayer_ = coder.decodeObjectOfClass<CHLayer>("CHLayerAnnotation.anchorLayer");
    xConstraints_ = coder.decodeObjectOfClass<CHConstraints>("CHLayerAnnotation.xConstraints");
    yConstraints_ = coder.decodeObjectOfClass<CHConstraints>("CHLayerAnnotation.yConstraints");
    rectAnchor_ = CHAnchorPosition(coder.decodeInteger("CHLayerAnnotation.rectAnchor"));
}

} // namespace zd
