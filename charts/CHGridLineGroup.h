// CHGridLineGroup: the layer of the plot area that holds every axis's major
// or minor grid lines, so that grid lines of all axes stack together.
#pragma once

#include "charts/CHLayer.h"

namespace zd {

class CHPlotArea;

class CHGridLineGroup : public CHLayer {
public:
    using CHLayer::CHLayer;
    Ref<CHPlotArea> plotArea() const { return plotArea_.lock(); }
    void setPlotArea(const Ref<CHPlotArea>& plotArea) { plotArea_ = plotArea; }
    bool major() const { return major_; }
    void setMajor(bool major) { major_ = major; }

private:
    Weak<CHPlotArea> plotArea_;
    bool major_ = false;
};

} // namespace zd
