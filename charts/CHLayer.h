// CHLayer: the base of every visible part of a chart.
//
// A platform layer with four paddings that place its chart sublayers, a
// shadow, a link to the graph it belongs to, masking paths for rounded or
// bordered layers and a vector rendering of its whole tree into any
// context (a PDF page, an image, the hosting view's own drawing). Drawing
// subclasses override renderAsVectorInContext and call the base first; the
// screen (drawInContext) and every export end there. Marking a layer of a
// graph for layout or display posts CHGraphNeedsRedrawNotification with
// the graph, which a collapsed hosting view redraws on.
#pragma once

#include "charts/CHResponder.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/CGPath.h"
#include "platform/ui/CALayer.h"

#include <optional>
#include <unordered_set>

namespace zd {

class CHGraph;
class CHShadow;

inline constexpr const char* CHGraphNeedsRedrawNotification = "CHGraphNeedsRedrawNotification";

class CHLayer : public CALayer, public CHResponder, public NSCoding {
public:
    explicit CHLayer(CGRect frame = {});

    CGFloat paddingLeft() const { return paddingLeft_; }
    CGFloat paddingTop() const { return paddingTop_; }
    CGFloat paddingRight() const { return paddingRight_; }
    CGFloat paddingBottom() const { return paddingBottom_; }
    virtual void setPaddingLeft(CGFloat padding);
    virtual void setPaddingTop(CGFloat padding);
    virtual void setPaddingRight(CGFloat padding);
    virtual void setPaddingBottom(CGFloat padding);

    bool masksToBorder() const { return masksToBorder_; }
    void setMasksToBorder(bool masks) { masksToBorder_ = masks; }
    const Ref<CHShadow>& shadow() const { return shadow_; }
    virtual void setShadow(const Ref<CHShadow>& shadow);
    bool isRenderingRecursively() const { return renderingRecursively_; }
    bool useFastRendering() const { return useFastRendering_; }
    void setUseFastRendering(bool fast) { useFastRendering_ = fast; }

    // The graph the layer belongs to; set by the graph and its parts, never owning.
    Ref<CHGraph> graph() const { return graph_.lock(); }
    virtual void setGraph(const Ref<CHGraph>& graph);

    // Drawing.
    void drawInContext(CGContext& context) override;
    // Mask and shadow; a drawing subclass calls this first.
    virtual void renderAsVectorInContext(CGContext& context);
    // This layer and its sublayers, back to front, in this layer's coordinates.
    void recursivelyRenderInContext(CGContext& context);
    virtual void layoutAndRenderInContext(CGContext& context);
    // A one-page PDF of the layer, its media box the bounds' size.
    std::shared_ptr<Data> dataForPDFRepresentationOfLayer();
    // Moves the layer so that its content falls on whole device pixels.
    void pixelAlign();

    // Layout: chart sublayers fill the bounds less the margins.
    virtual void sublayerMargin(CGFloat* left, CGFloat* top, CGFloat* right, CGFloat* bottom) const;
    virtual std::unordered_set<const CALayer*> sublayersExcludedFromAutomaticLayout() const { return {}; }
    void layoutSublayers() override;

    // New chart sublayers take this layer's contents scale.
    void setSublayers(const std::vector<Ref<CALayer>>& sublayers) override;
    void addSublayer(const Ref<CALayer>& layer) override;
    void insertSublayerAtIndex(const Ref<CALayer>& layer, size_t index) override;
    void insertSublayerBelow(const Ref<CALayer>& layer, const CALayer* sibling) override;
    void insertSublayerAbove(const Ref<CALayer>& layer, const CALayer* sibling) override;
    void replaceSublayerWith(const CALayer* old, const Ref<CALayer>& replacement) override;

    // Invalidation.
    void setNeedsLayout() override;
    void setNeedsDisplay() override;
    void lineStyleDidChange() { setNeedsDisplay(); }
    void setHidden(bool hidden) override;
    void setBounds(CGRect bounds) override;
    void setCornerRadius(CGFloat radius) override;
    // Raises for a scale that is not greater than 0; reaches the whole subtree.
    void setContentsScale(CGFloat scale) override;

    // Masking.
    const std::optional<CGPath>& outerBorderPath() const { return outerBorderPath_; }
    void setOuterBorderPath(std::optional<CGPath> path) { outerBorderPath_ = std::move(path); }
    const std::optional<CGPath>& innerBorderPath() const { return innerBorderPath_; }
    void setInnerBorderPath(std::optional<CGPath> path) { innerBorderPath_ = std::move(path); }
    // The path the layer's own drawing is clipped to (none without masksToBounds).
    virtual std::optional<CGPath> maskingPath();
    // The path the sublayers are clipped to.
    virtual std::optional<CGPath> sublayerMaskingPath();
    void applyMaskToContext(CGContext& context);
    void applySublayerMaskToContext(CGContext& context, CHLayer& sublayer, CGPoint offset);

    std::string description() const;

    // Archiving: the platform layer's geometry, flags and chart sublayers,
    // then each class's own properties under "<class>.<property>". The graph
    // link is conditional: kept only when the graph is archived too.
    std::string classForCoder() const override { return "CHLayer"; }
    void encodeWithCoder(NSCoder& coder) const override;
    // Reads what encodeWithCoder wrote into a blank layer; the archive
    // factories call it.
    void decodeProperties(NSCoder& coder);

protected:
    void dropBorderPaths();
    // The platform's hidden flag, for drawing subclasses.
    bool hiddenForDrawing() const { return isHidden(); }

private:
    void adopt(const Ref<CALayer>& layer);
    void postRedraw();

    CGFloat paddingLeft_ = 0, paddingTop_ = 0, paddingRight_ = 0, paddingBottom_ = 0;
    bool masksToBorder_ = false;
    bool renderingRecursively_ = false;
    bool useFastRendering_ = false;
    Ref<CHShadow> shadow_;
    Weak<CHGraph> graph_;
    std::optional<CGPath> outerBorderPath_;
    std::optional<CGPath> innerBorderPath_;
};

} // namespace zd
