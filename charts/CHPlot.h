// CHPlot: the base of the layers that draw data.
//
// A plot belongs to one plot space of its graph and sits in the plot
// area's plot group. This base keeps what the graph and the plot spaces
// ask of every plot: its plot space, its identifier, reloading its data and
// the data range it covers per coordinate. The plot types fill these in.
#pragma once

#include "charts/CHAnnotationHostLayer.h"
#include "charts/CHDefinitions.h"

namespace zd {

class CHPlotRange;
class CHPlotSpace;

class CHPlot : public CHAnnotationHostLayer {
public:
    explicit CHPlot(CGRect frame = {});

    const Ref<CHPlotSpace>& plotSpace() const { return plotSpace_; }
    virtual void setPlotSpace(const Ref<CHPlotSpace>& plotSpace);
    const Value& identifier() const { return identifier_; }
    void setIdentifier(Value identifier) { identifier_ = std::move(identifier); }

    // Marks the data as stale and fetches it on the next reloadDataIfNeeded.
    virtual void reloadData() { dataNeedsReloading_ = true; }
    virtual void reloadDataIfNeeded() { dataNeedsReloading_ = false; }
    bool dataNeedsReloading() const { return dataNeedsReloading_; }
    // The data range the plot covers, or null when it has none.
    virtual Ref<CHPlotRange> plotRangeForCoordinate(CHPlotCoordinate coordinate) const;

    std::string classForCoder() const override { return "CHPlot"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

private:
    Ref<CHPlotSpace> plotSpace_;
    Value identifier_;
    bool dataNeedsReloading_ = true;
};

} // namespace zd
