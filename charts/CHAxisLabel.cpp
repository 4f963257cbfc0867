/*
 * Places a content layer beside an axis so that it touches its tick, and keeps the tick value by
 * which labels are compared and hashed. A label works out its anchor point from the direction and
 * the rotation, while a title takes one of two fixed anchors. Both then hand anchor, position and
 * rotation to place(), which sets the layer's geometry. Rotations are in radians about the z axis.
 */
#include "charts/CHAxisLabel.h"

#include "charts/CHCoderExtensions.h"
#include "charts/CHExceptions.h"
#include "charts/CHLayer.h"
#include "charts/CHTextLayer.h"
#include "charts/CHUtilities.h"
#include "charts/detail/CHCoding.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace zd {

namespace {

// The constructor needs an argument, so the factory passes a null content layer and
// decodeProperties supplies the real one.
const bool registered = detail::registerChartClass<CHAxisLabel>("CHAxisLabel", [] { return make<CHAxisLabel>(nullptr); });
// Registered through CHAxisLabel because a title adds no fields of its own to read back.
const bool registeredTitle =
    detail::registerChartClass<CHAxisLabel>("CHAxisTitle", [] { return make<CHAxisTitle>(nullptr); });

// The component that moves away from the axis.
CGFloat& moved(CGPoint& point, CHPlotCoordinate coordinate) {
    return coordinate == CHPlotCoordinate::X ? point.x : point.y;
}

} // namespace

Ref<CHAxisLabel> CHAxisLabel::labelWithContentLayer(const Ref<CHLayer>& layer) {
    return layer ? make<CHAxisLabel>(layer) : nullptr;
}

Ref<CHAxisLabel> CHAxisLabel::labelWithText(std::string text, const Ref<CHTextStyle>& style) {
    return make<CHAxisLabel>(make<CHTextLayer>(std::move(text), style));
}

CHAxisLabel::CHAxisLabel(Ref<CHLayer> contentLayer) : contentLayer_(std::move(contentLayer)), tickLocation_(NSDecimalZero()) {
    (void)registered;
    (void)registeredTitle;
}

// The content layer must not be null here; both callers check it first.
void CHAxisLabel::place(CGPoint anchor, CGPoint position, CGFloat rotation) {
    contentLayer_->setAnchorPoint(anchor);
    contentLayer_->setPosition(position);
    contentLayer_->setTransform(CATransform3DMakeRotation(rotation, 0, 0, 1));
    contentLayer_->pixelAlign();
    contentLayer_->setNeedsDisplay();
}

void CHAxisLabel::positionRelativeToViewPoint(CGPoint point, CHPlotCoordinate coordinate, CHSignValue direction) {
    if (!contentLayer_) return;
    if (direction != CHSignValue::Plus && direction != CHSignValue::None && direction != CHSignValue::Minus)
        CHRaise(NSInvalidArgumentException, "Invalid direction in positionRelativeToViewPoint:forCoordinate:inDirection:");
    if (coordinate != CHPlotCoordinate::X && coordinate != CHPlotCoordinate::Y)
        CHRaise(NSInvalidArgumentException, "Invalid coordinate in positionRelativeToViewPoint:forCoordinate:inDirection:");
    // Set before the frame is read: a layer's frame is the box around its transformed bounds, so
    // rotated text gives its turned width and height.
    contentLayer_->setTransform(CATransform3DMakeRotation(rotation_, 0, 0, 1));
    CGSize size = contentLayer_->frame().size;
    CGPoint q = point;
    bool plus = direction == CHSignValue::Plus;
    moved(q, coordinate) += plus ? offset_ : -offset_;
    if (coordinate == CHPlotCoordinate::Y) {
        // Half the size brings the named edge to the tick. On Y the left and right edges count, on
        // X the top and bottom; other alignments leave the point alone.
        if (alignment_ == CHLabelAlignment::LeftEdge) q.x += size.width * 0.5;
        else if (alignment_ == CHLabelAlignment::RightEdge) q.x -= size.width * 0.5;
    } else {
        if (alignment_ == CHLabelAlignment::TopEdge) q.y -= size.height * 0.5;
        else if (alignment_ == CHLabelAlignment::BottomEdge) q.y += size.height * 0.5;
    }
    const double pi = std::numbers::pi;
    // The direction from the content back to the axis. Taking off the rotation expresses it in the
    // content's own, unrotated coordinates. None is treated as Minus.
    double theta = coordinate == CHPlotCoordinate::Y ? (plus ? 3 * pi / 2 : pi / 2) : (plus ? pi : 2 * pi);
    // Single precision, as chart geometry is.
    float a = float(theta - rotation_);
    float cs = std::cos(a), sn = std::sin(a);
    float ax, ay;
    // Stretches the direction until its larger part is 1, which puts it on the border of a square
    // from -1 to 1. Y with Minus and no rotation gives pi/2, so ay is 1, ax about 0 and the anchor
    // (0.5, 1), the middle of the top edge.
    if (std::fabs(cs) > std::fabs(sn) || std::isnan(cs) || std::isnan(sn)) {
        ax = std::signbit(cs) ? -1.0f : 1.0f;
        ay = sn / std::fabs(cs);
    } else {
        ay = std::signbit(sn) ? -1.0f : 1.0f;
        ax = cs / std::fabs(sn);
    }
    place(CGPointMake((ax + 1) * 0.5f, (ay + 1) * 0.5f), q, rotation_);
}

void CHAxisLabel::positionBetweenViewPoints(CGPoint first, CGPoint second, CHPlotCoordinate coordinate, CHSignValue direction) {
    // The call is virtual, so a title placed between two points follows its own rules.
    positionRelativeToViewPoint(CGPointMake((first.x + second.x) * 0.5, (first.y + second.y) * 0.5), coordinate, direction);
}

bool CHAxisLabel::isEqual(const CHAxisLabel* other) const {
    if (other == this) return true;
    return other && dynamic_cast<const CHAxisLabel*>(other) && CHDecimalEquals(tickLocation_, other->tickLocation_);
}

std::uint32_t CHAxisLabel::hash() const {
    double value = CHDecimalDoubleValue(tickLocation_);
    if (std::isnan(value)) return 0;
    // The remainder stays below 4294967295 and so fits 32 bits. Sign and fraction are lost, so 3,
    // -3 and 3.7 all hash to 3; isEqual still tells them apart.
    return std::uint32_t(std::fmod(std::fabs(value), 4294967295.0));
}

std::string CHAxisLabel::description() const {
    char head[48];
    std::snprintf(head, sizeof head, "<%s %p>", classForCoder().c_str(), static_cast<const void*>(this));
    return std::string("<") + head + " {" + (contentLayer_ ? contentLayer_->description() : std::string("(null)")) + "}>";
}

void CHAxisLabel::encodeWithCoder(NSCoder& coder) const {
    coder.encodeObject(contentLayer_, "CHAxisLabel.contentLayer");
    encodeCGFloat(coder, offset_, "CHAxisLabel.offset");
    encodeCGFloat(coder, rotation_, "CHAxisLabel.rotation");
    coder.encodeInteger(int(alignment_), "CHAxisLabel.alignment");
    encodeDecimal(coder, tickLocation_, "CHAxisLabel.tickLocation");
}

void CHAxisLabel::decodeProperties(NSCoder& coder) {
    // The keys must match those in encodeWithCoder. For a title, the rotation read here replaces
    // the NaN from its constructor.
    contentLayer_ = coder.decodeObjectOfClass<CHLayer>("CHAxisLabel.contentLayer");
    offset_ = decodeCGFloatForKey(coder, "CHAxisLabel.offset");
    rotation_ = decodeCGFloatForKey(coder, "CHAxisLabel.rotation");
    alignment_ = CHLabelAlignment(coder.decodeInteger("CHAxisLabel.alignment"));
    tickLocation_ = decodeDecimalForKey(coder, "CHAxisLabel.tickLocation");
}

// --- Title ---------------------------------------------------------------------------

Ref<CHAxisTitle> CHAxisTitle::titleWithContentLayer(const Ref<CHLayer>& layer) {
    return layer ? make<CHAxisTitle>(layer) : nullptr;
}

Ref<CHAxisTitle> CHAxisTitle::titleWithText(std::string text, const Ref<CHTextStyle>& style) {
    return make<CHAxisTitle>(make<CHTextLayer>(std::move(text), style));
}

CHAxisTitle::CHAxisTitle(Ref<CHLayer> contentLayer) : CHAxisLabel(std::move(contentLayer)) {
    setRotation(std::numeric_limits<CGFloat>::quiet_NaN());
}

void CHAxisTitle::positionRelativeToViewPoint(CGPoint point, CHPlotCoordinate coordinate, CHSignValue direction) {
    if (!contentLayer()) return;
    CGPoint q = point;
    CGFloat r = rotation();
    // Only the local value changes. The title keeps its NaN and so turns again when placed for the
    // other coordinate.
    if (std::isnan(r)) r = coordinate == CHPlotCoordinate::X ? std::numbers::pi / 2 : 0;
    bool alongX = coordinate == CHPlotCoordinate::X;
    CGPoint anchor;
    if (direction == CHSignValue::Plus) {
        moved(q, coordinate) += offset();
        // A quarter turn points the content's top towards negative x, so on the plus side of a y
        // axis the top edge faces the axis, and on the minus side the bottom edge.
        anchor = alongX ? CGPointMake(0.5, 1) : CGPointMake(0.5, 0);
    } else if (direction == CHSignValue::None || direction == CHSignValue::Minus) {
        moved(q, coordinate) -= offset();
        anchor = alongX ? CGPointMake(0.5, 0) : CGPointMake(0.5, 1);
    } else {
        CHRaise(CHExceptionName, "Invalid sign in positionRelativeToViewPoint:inDirection:");
    }
    place(anchor, q, r);
}

} // namespace zd
