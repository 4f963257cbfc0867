// CALayer: a rectangle in a retained tree of layers, drawn into a context.
//
// A layer has bounds (its own coordinates), a position in its superlayer
// at which its anchor point (a fraction of the bounds, the middle by
// default) sits, a transform about that anchor and a transform applied to
// all its sublayers; frame() is derived from them. It draws its background
// colour (with rounded corners), its content (drawInContext, or the
// delegate's drawLayerInContext), its sublayers in order, then its border;
// it may clip its sublayers to its bounds and fade them all by its opacity.
// Layout and display are requested (setNeedsLayout, setNeedsDisplay) and
// happen when the screen is next drawn, or at once through layoutIfNeeded
// and renderInContext.
//
// Every UIView has a layer (view->layer()) in the same place in the tree
// as the view: the view's geometry, alpha, clipping and background show
// through its layer's properties and setting them on the layer sets them on
// the view. Layers added directly to a view's layer are drawn among the
// subviews' layers in their order. Animations added with addAnimation
// (a rotation, a fade, a push transition) play on the application's clock.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/CGColor.h"
#include "platform/ui/CATransform3D.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zd {

class CAAnimation;
class CALayer;
class CGContext;
class UIView;

// Both optional; the delegate is not retained and must clear itself
// (setDelegate(nullptr)) before it goes.
class CALayerDelegate {
public:
    virtual ~CALayerDelegate() = default;
    virtual void drawLayerInContext(CALayer&, CGContext&) {}
    virtual void layoutSublayersOfLayer(CALayer&) {}
};

class CALayer : public Object {
public:
    CALayer();
    ~CALayer() override;
    CALayer(const CALayer&) = delete;
    CALayer& operator=(const CALayer&) = delete;

    // Geometry.
    CGRect bounds() const { return bounds_; }
    virtual void setBounds(CGRect bounds);
    CGPoint position() const { return position_; }
    virtual void setPosition(CGPoint position);
    CGPoint anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(CGPoint anchor);
    // The bounding box of the transformed bounds in the superlayer.
    CGRect frame() const;
    // Sets bounds size and position so that the untransformed layer fills
    // frame; a transformed layer keeps its transform.
    virtual void setFrame(CGRect frame);
    const CATransform3D& transform() const { return transform_; }
    virtual void setTransform(const CATransform3D& transform);
    CGAffineTransform affineTransform() const { return CATransform3DGetAffineTransform(transform_); }
    void setAffineTransform(CGAffineTransform transform) { setTransform(CATransform3DMakeAffineTransform(transform)); }
    // Applied to every sublayer, about this layer's anchor point.
    const CATransform3D& sublayerTransform() const { return sublayerTransform_; }
    void setSublayerTransform(const CATransform3D& transform);

    // The tree. A layer added elsewhere leaves its old superlayer first.
    CALayer* superlayer() const { return superlayer_; }
    const std::vector<Ref<CALayer>>& sublayers() const { return sublayers_; }
    virtual void setSublayers(const std::vector<Ref<CALayer>>& sublayers);
    virtual void addSublayer(const Ref<CALayer>& layer);
    virtual void insertSublayerAtIndex(const Ref<CALayer>& layer, size_t index);
    // A sibling that is not a sublayer puts the layer at the end (above)
    // or the start (below).
    virtual void insertSublayerBelow(const Ref<CALayer>& layer, const CALayer* sibling);
    virtual void insertSublayerAbove(const Ref<CALayer>& layer, const CALayer* sibling);
    // Nothing happens when old is not a sublayer.
    virtual void replaceSublayerWith(const CALayer* old, const Ref<CALayer>& replacement);
    void removeFromSuperlayer();
    bool isDescendantOf(const CALayer* layer) const;

    // Appearance.
    bool isHidden() const { return hidden_; }
    virtual void setHidden(bool hidden);
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks);
    CGFloat cornerRadius() const { return cornerRadius_; }
    virtual void setCornerRadius(CGFloat radius);
    CGFloat borderWidth() const { return borderWidth_; }
    void setBorderWidth(CGFloat width);
    const std::optional<CGColor>& borderColor() const { return borderColor_; }
    void setBorderColor(std::optional<CGColor> color);
    const std::optional<CGColor>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<CGColor> color);
    float opacity() const { return opacity_; }
    void setOpacity(float opacity);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    CGFloat contentsScale() const { return contentsScale_; }
    virtual void setContentsScale(CGFloat scale);
    bool needsDisplayOnBoundsChange() const { return needsDisplayOnBoundsChange_; }
    void setNeedsDisplayOnBoundsChange(bool needs) { needsDisplayOnBoundsChange_ = needs; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    CALayerDelegate* delegate() const { return delegate_; }
    void setDelegate(CALayerDelegate* delegate) { delegate_ = delegate; }

    // Layout: layoutSublayers runs on the next pass, or now through
    // layoutIfNeeded (which also lays out the sublayers that need it).
    virtual void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();
    // Asks the delegate; a subclass places its sublayers here.
    virtual void layoutSublayers();

    // Display.
    virtual void setNeedsDisplay();
    bool needsDisplay() const { return needsDisplay_; }
    // Draws the layer's content in bounds coordinates; the base asks the delegate.
    virtual void drawInContext(CGContext& context);
    // Draws this layer and its sublayers into context, in this layer's
    // coordinates, as they stand (animations are not shown).
    virtual void renderInContext(CGContext& context);

    // Conversion between the coordinates of two layers of one tree; a null
    // layer means the coordinates of the root's superlayer space.
    CGPoint convertPointToLayer(CGPoint point, const CALayer* layer) const;
    CGPoint convertPointFromLayer(CGPoint point, const CALayer* layer) const;
    CGRect convertRectToLayer(CGRect rect, const CALayer* layer) const;
    CGRect convertRectFromLayer(CGRect rect, const CALayer* layer) const;
    // point in this layer's coordinates.
    virtual bool containsPoint(CGPoint point) const;
    // The deepest visible layer containing point (in the superlayer's
    // coordinates), or null.
    Ref<CALayer> hitTest(CGPoint point);

    // Animations, by key; an empty key makes one of its own. Adding under a
    // key in use replaces (and stops) the earlier animation.
    void addAnimation(const Ref<CAAnimation>& animation, const std::string& key);
    Ref<CAAnimation> animationForKey(const std::string& key) const;
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();
    std::vector<std::string> animationKeys() const;

    // The map from this layer's coordinates to its superlayer's (including
    // the superlayer's sublayer transform).
    CGAffineTransform transformToSuperlayer() const;
    // The view this layer belongs to, if any.
    UIView* view() const { return view_; }

    // For the screen renderer: draws the tree as it is shown now (views at
    // their animated geometry, layer animations at the clock's time).
    static void renderPresentation(CALayer& layer, CGContext& context);

private:
    friend class UIView;
    struct Running;
    struct Draw;

    void insertAt(const Ref<CALayer>& layer, size_t index);
    void detachFromSuperlayer();
    void finishAnimation(const std::string& key, bool finished);
    static void requestFrame();

    CGRect bounds_{};
    CGPoint position_{};
    CGPoint anchorPoint_{0.5, 0.5};
    CATransform3D transform_;
    CATransform3D sublayerTransform_;
    CALayer* superlayer_ = nullptr;
    std::vector<Ref<CALayer>> sublayers_;
    std::optional<CGColor> backgroundColor_;
    std::optional<CGColor> borderColor_;
    CGFloat cornerRadius_ = 0;
    CGFloat borderWidth_ = 0;
    CGFloat contentsScale_ = 1;
    float opacity_ = 1;
    bool hidden_ = false;
    bool masksToBounds_ = false;
    bool opaque_ = false;
    bool needsDisplayOnBoundsChange_ = false;
    bool needsLayout_ = false;
    bool needsDisplay_ = true;
    std::string name_;
    CALayerDelegate* delegate_ = nullptr;
    UIView* view_ = nullptr;
    std::vector<std::pair<std::string, std::shared_ptr<Running>>> animations_;
};

} // namespace zd
