// CAGradientLayer: a layer filled with a linear gradient between colours.
//
// Colours are spread at the given locations (evenly when none are given)
// along the line from startPoint to endPoint, both in unit coordinates of
// the bounds: the default runs from the top middle (0.5, 0) to the bottom
// middle (0.5, 1). The table's scroll shadows are such layers.
#pragma once

#include "platform/ui/CALayer.h"

#include <vector>

namespace zd {

class CAGradientLayer : public CALayer {
public:
    static Ref<CAGradientLayer> layer() { return make<CAGradientLayer>(); }

    const std::vector<CGColor>& colors() const { return colors_; }
    void setColors(std::vector<CGColor> colors);
    // Between 0 and 1, one per colour; empty spreads the colours evenly.
    const std::vector<CGFloat>& locations() const { return locations_; }
    void setLocations(std::vector<CGFloat> locations);
    CGPoint startPoint() const { return start_; }
    void setStartPoint(CGPoint point);
    CGPoint endPoint() const { return end_; }
    void setEndPoint(CGPoint point);

    void drawInContext(CGContext& context) override;

private:
    std::vector<CGColor> colors_;
    std::vector<CGFloat> locations_;
    CGPoint start_{0.5, 0};
    CGPoint end_{0.5, 1};
};

} // namespace zd
