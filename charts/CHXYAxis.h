// CHXYAxis: the axis of an XY plot space, and everything it draws.
//
// It runs where the other coordinate has the value orthogonalCoordinateDecimal
// (an x axis at y = 0 by default), or, with axisConstraints, at a place
// between the view bounds of the other coordinate's range. It maps data
// values to points in its own layer and draws its ticks, its line with end
// caps, its grid lines (into the grid line layers' contexts), its
// alternating bands and its limit bands (into the plot area's).
#pragma once

#include "charts/CHAxis.h"

namespace zd {

class CHConstraints;

class CHXYAxis : public CHAxis {
public:
    explicit CHXYAxis(CGRect frame = {});

    const NSDecimal& orthogonalCoordinateDecimal() const { return orthogonalCoordinateDecimal_; }
    void setOrthogonalCoordinateDecimal(const NSDecimal& value);
    const Ref<CHConstraints>& axisConstraints() const { return axisConstraints_; }
    void setAxisConstraints(const Ref<CHConstraints>& constraints);
    // Also moves the label alignment to one that suits the new direction.
    // Raises NSInvalidArgumentException, storing nothing, for anything but x or y.
    void setCoordinate(CHPlotCoordinate coordinate) override;

    // The point, in this layer, of the data point (axis value, orthogonal value).
    CGPoint viewPointForOrthogonalCoordinateDecimal(const NSDecimal& orthogonal, const NSDecimal& axisValue);
    CGPoint viewPointForCoordinateDecimalNumber(const NSDecimal& value) override;
    // The view positions of the other coordinate's range's location and end.
    // Raises when the plot space has no such range.
    void orthogonalCoordinateViewLowerBound(CGFloat* lower, CGFloat* upper);
    NSDecimal defaultTitleLocation() const override;

    void renderAsVectorInContext(CGContext& context) override;
    void drawTicksInContext(CGContext& context, const CHTickLocations& locations, CGFloat length, bool major);
    void drawGridLinesInContext(CGContext& context, bool major) override;
    void drawBackgroundBandsInContext(CGContext& context) override;
    void drawBackgroundLimitsInContext(CGContext& context) override;

    std::string description() const;

    std::string classForCoder() const override { return "CHXYAxis"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

private:
    Ref<CHPlotRange> orthogonalPlotRange(const Ref<CHPlotRange>& narrowTo) const;
    void fillBand(CGContext& context, const CHFill& fill, const NSDecimal& from, const NSDecimal& to, const NSDecimal& orthogonalFrom,
                  const NSDecimal& orthogonalTo);

    NSDecimal orthogonalCoordinateDecimal_;
    Ref<CHConstraints> axisConstraints_;
};

} // namespace zd
