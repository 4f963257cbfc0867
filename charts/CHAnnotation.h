// CHAnnotation: one content layer placed at a computed spot of a host layer.
//
// The base holds the content, the host (not owned), the content's anchor
// point in unit coordinates of its bounds, a displacement in the host's
// units and a rotation; the subclasses compute the spot: CHLayerAnnotation
// from one of nine positions of another layer, CHPlotSpaceAnnotation from a
// data point of a plot space. The annotation owns its content; the host
// owns the annotation.
#pragma once

#include "charts/CHDefinitions.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

#include <string>

namespace zd {

class CHAnnotationHostLayer;
class CHLayer;

class CHAnnotation : public Object, public NSCoding {
public:
    // Marks the constructors the archive factories use to make a blank
    // annotation before it reads its properties.
    struct ForDecoding {};

    CHAnnotation() = default;
    ~CHAnnotation() override;

    Ref<CHAnnotationHostLayer> annotationHostLayer() const { return host_.lock(); }
    // Moves the content into the new host's sublayers.
    void setAnnotationHostLayer(const Ref<CHAnnotationHostLayer>& host);
    const Ref<CHLayer>& contentLayer() const { return contentLayer_; }
    void setContentLayer(const Ref<CHLayer>& layer);
    CGPoint contentAnchorPoint() const { return contentAnchorPoint_; }
    void setContentAnchorPoint(CGPoint point);
    CGPoint displacement() const { return displacement_; }
    void setDisplacement(CGPoint displacement);
    // Radians about the axis perpendicular to the screen.
    CGFloat rotation() const { return rotation_; }
    void setRotation(CGFloat rotation);

    // Places the content; nothing in the base.
    virtual void positionContentLayer() {}

    std::string description() const;

    std::string classForCoder() const override { return "CHAnnotation"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

protected:
    // Steps shared by the subclasses: anchor point, position, rotation, pixel alignment.
    void placeContent(CGPoint position);

private:
    Weak<CHAnnotationHostLayer> host_;
    Ref<CHLayer> contentLayer_;
    CGPoint contentAnchorPoint_{0.5, 0.5};
    CGPoint displacement_{};
    CGFloat rotation_ = 0;
};

} // namespace zd
