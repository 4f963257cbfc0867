// CHAxisLabelGroup: the layer of the plot area that holds every axis's tick
// labels, or every axis's title, above the plots. The labels place
// themselves; the group draws nothing and never moves them.
#pragma once

#include "charts/CHLayer.h"

namespace zd {

class CHAxisLabelGroup : public CHLayer {
public:
    explicit CHAxisLabelGroup(CGRect frame = {});
    void renderAsVectorInContext(CGContext&) override {}
    void layoutSublayers() override {}
    std::string classForCoder() const override { return "CHAxisLabelGroup"; }
};

} // namespace zd
