// CHGridLineGroup: the layer of the plot area that draws every axis's major
// or minor grid lines, so that the grid lines of all axes stack together
// below the plots. Axes with separateLayers draw in layers of their own
// (CHGridLines) and are skipped here.
#pragma once

#include "charts/CHLayer.h"

namespace zd {

class CHPlotArea;

class CHGridLineGroup : public CHLayer {
public:
    explicit CHGridLineGroup(CGRect frame = {});
    Ref<CHPlotArea> plotArea() const { return plotArea_.lock(); }
    void setPlotArea(const Ref<CHPlotArea>& plotArea);
    bool major() const { return major_; }
    void setMajor(bool major) { major_ = major; }
    void renderAsVectorInContext(CGContext& context) override;

    std::string classForCoder() const override { return "CHGridLineGroup"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

private:
    Weak<CHPlotArea> plotArea_;
    bool major_ = false;
};

} // namespace zd
