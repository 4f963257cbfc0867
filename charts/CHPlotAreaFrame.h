// CHPlotAreaFrame: the bordered box, inset from the graph by its padding,
// that holds the plot area (always its first sublayer). The axis set and
// the plot group are read and written through it.
#pragma once

#include "charts/CHBorderedLayer.h"

namespace zd {

class CHAxisSet;
class CHPlotArea;
class CHPlotGroup;

class CHPlotAreaFrame : public CHBorderedLayer {
public:
    explicit CHPlotAreaFrame(CGRect frame = {});

    const Ref<CHPlotArea>& plotArea() const { return plotArea_; }
    void setPlotArea(const Ref<CHPlotArea>& plotArea);
    Ref<CHAxisSet> axisSet() const;
    void setAxisSet(const Ref<CHAxisSet>& axisSet);
    Ref<CHPlotGroup> plotGroup() const;
    void setPlotGroup(const Ref<CHPlotGroup>& group);

    std::string classForCoder() const override { return "CHPlotAreaFrame"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

private:
    Ref<CHPlotArea> plotArea_;
};

} // namespace zd
