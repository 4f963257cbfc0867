// CHAxisLabel: the label of one tick, and CHAxisTitle, the title of an axis.
//
// A label is not a layer: it owns a content layer (normally a text layer)
// and knows its tick's value, its distance from the axis, its rotation and
// which of its edges meets the tick. Placing it picks the content's anchor
// point from the direction away from the axis and the rotation, so that
// rotated text still touches its tick with its nearest edge. Two labels are
// equal when their tick values are; the axis finds a location's label so.
// A title places more simply and turns upright on a y axis by itself.
#pragma once

#include "charts/CHDefinitions.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSDecimal.h"
#include "platform/foundation/Object.h"

#include <cstdint>
#include <string>

namespace zd {

class CHLayer;
class CHTextStyle;

class CHAxisLabel : public Object, public NSCoding {
public:
    // Nothing without a content layer.
    static Ref<CHAxisLabel> labelWithContentLayer(const Ref<CHLayer>& layer);
    // A text layer of the text in the style.
    static Ref<CHAxisLabel> labelWithText(std::string text, const Ref<CHTextStyle>& style);
    explicit CHAxisLabel(Ref<CHLayer> contentLayer);

    const Ref<CHLayer>& contentLayer() const { return contentLayer_; }
    void setContentLayer(Ref<CHLayer> layer) { contentLayer_ = std::move(layer); }
    CGFloat offset() const { return offset_; }
    void setOffset(CGFloat offset) { offset_ = offset; }
    CGFloat rotation() const { return rotation_; }
    void setRotation(CGFloat rotation) { rotation_ = rotation; }
    CHLabelAlignment alignment() const { return alignment_; }
    void setAlignment(CHLabelAlignment alignment) { alignment_ = alignment; }
    const NSDecimal& tickLocation() const { return tickLocation_; }
    void setTickLocation(const NSDecimal& location) { tickLocation_ = location; }

    // Places the content `offset` away from the view point along the
    // coordinate, towards the direction's side. Raises NSInvalidArgumentException
    // for a direction other than -1, 0, +1 or a coordinate other than x, y.
    virtual void positionRelativeToViewPoint(CGPoint point, CHPlotCoordinate coordinate, CHSignValue direction);
    void positionBetweenViewPoints(CGPoint first, CGPoint second, CHPlotCoordinate coordinate, CHSignValue direction);

    // Same kind of object and equal tick values.
    bool isEqual(const CHAxisLabel* other) const;
    std::uint32_t hash() const;
    std::string description() const;

    std::string classForCoder() const override { return "CHAxisLabel"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

protected:
    void place(CGPoint anchor, CGPoint position, CGFloat rotation);

private:
    Ref<CHLayer> contentLayer_;
    CGFloat offset_ = 20;
    CGFloat rotation_ = 0;
    CHLabelAlignment alignment_ = CHLabelAlignment::Centred;
    NSDecimal tickLocation_;
};

class CHAxisTitle : public CHAxisLabel {
public:
    static Ref<CHAxisTitle> titleWithContentLayer(const Ref<CHLayer>& layer);
    static Ref<CHAxisTitle> titleWithText(std::string text, const Ref<CHTextStyle>& style);
    // The rotation starts as NaN: upright on a y axis, level otherwise.
    explicit CHAxisTitle(Ref<CHLayer> contentLayer);

    // Raises CHException for a direction other than -1, 0 or +1.
    void positionRelativeToViewPoint(CGPoint point, CHPlotCoordinate coordinate, CHSignValue direction) override;
    std::string classForCoder() const override { return "CHAxisTitle"; }
};

} // namespace zd
