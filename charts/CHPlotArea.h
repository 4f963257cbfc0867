// CHPlotArea: the region of a graph where data is drawn.
//
// It owns up to six layers: minor and major grid lines, the axis set, the
// plot group, the axis labels and the axis titles, and keeps them stacked
// in an order the caller may change (topDownLayerOrder, topmost first; the
// types left out keep their default order beneath). The grid line and label
// groups exist only while some axis needs them. It paints its fill and the
// axes' background bands; everything else draws in its own layer.
#pragma once

#include "charts/CHAnnotationHostLayer.h"
#include "charts/CHPlotAreaLayerType.h"

#include <array>
#include <vector>

namespace zd {

class CHAxis;
class CHAxisLabelGroup;
class CHAxisSet;
class CHFill;
class CHGridLineGroup;
class CHLineStyle;
class CHPlotGroup;

class CHPlotArea : public CHAnnotationHostLayer {
public:
    explicit CHPlotArea(CGRect frame = {});

    const Ref<CHGridLineGroup>& minorGridLineGroup() const { return minorGridLineGroup_; }
    void setMinorGridLineGroup(const Ref<CHGridLineGroup>& group);
    const Ref<CHGridLineGroup>& majorGridLineGroup() const { return majorGridLineGroup_; }
    void setMajorGridLineGroup(const Ref<CHGridLineGroup>& group);
    const Ref<CHAxisSet>& axisSet() const { return axisSet_; }
    // Also makes or drops the grid line and label groups the new axes need.
    void setAxisSet(const Ref<CHAxisSet>& axisSet);
    const Ref<CHPlotGroup>& plotGroup() const { return plotGroup_; }
    void setPlotGroup(const Ref<CHPlotGroup>& group);
    const Ref<CHAxisLabelGroup>& axisLabelGroup() const { return axisLabelGroup_; }
    void setAxisLabelGroup(const Ref<CHAxisLabelGroup>& group);
    const Ref<CHAxisLabelGroup>& axisTitleGroup() const { return axisTitleGroup_; }
    void setAxisTitleGroup(const Ref<CHAxisLabelGroup>& group);

    const Ref<CHFill>& fill() const { return fill_; }
    void setFill(const Ref<CHFill>& fill);
    Ref<CHLineStyle> borderLineStyle() const;
    void setBorderLineStyle(const Ref<CHLineStyle>& style);

    // Layer types, topmost first. Entries past the sixth, repeated types and
    // values outside 0…5 are ignored.
    const std::vector<int>& topDownLayerOrder() const { return topDownLayerOrder_; }
    void setTopDownLayerOrder(std::vector<int> order);
    const std::array<CHPlotAreaLayerType, 6>& bottomUpLayerOrder() const { return bottomUpLayerOrder_; }
    bool isUpdatingLayers() const { return updatingLayers_; }

    // The sublayer index at which a layer of the type goes.
    size_t indexForLayerType(CHPlotAreaLayerType type) const;
    // Makes or drops the group of the type as the axes need it.
    void updateAxisSetLayersForType(CHPlotAreaLayerType type);
    void setAxisSetLayersForType(CHPlotAreaLayerType type);
    // Where the axis's lines or labels go inside the group of the type.
    size_t sublayerIndexForAxis(const CHAxis* axis, CHPlotAreaLayerType type) const;

    void layoutSublayers() override;
    void renderAsVectorInContext(CGContext& context) override;

    std::string classForCoder() const override { return "CHPlotArea"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

private:
    void updateLayerOrder();
    bool present(CHPlotAreaLayerType type) const;
    template <typename T> void setLayer(Ref<T>& field, const Ref<T>& layer, CHPlotAreaLayerType type);

    Ref<CHGridLineGroup> minorGridLineGroup_;
    Ref<CHGridLineGroup> majorGridLineGroup_;
    Ref<CHAxisSet> axisSet_;
    Ref<CHPlotGroup> plotGroup_;
    Ref<CHAxisLabelGroup> axisLabelGroup_;
    Ref<CHAxisLabelGroup> axisTitleGroup_;
    Ref<CHFill> fill_;
    std::vector<int> topDownLayerOrder_;
    std::array<CHPlotAreaLayerType, 6> bottomUpLayerOrder_;
    bool updatingLayers_ = false;
};

} // namespace zd
