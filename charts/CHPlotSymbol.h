// CHPlotSymbol: the marker a scatter plot draws at each data point.
//
// A shape kind, a size, an outline, a fill, a shadow and, for the custom
// kind, the caller's outline. The shape is built as a path centred on the
// origin and kept until its geometry changes. Vector drawing strokes and
// fills the path directly; fast drawing renders the symbol once into an
// off-screen layer and then only copies that layer at each point.
#pragma once

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/CGPath.h"
#include "platform/graphics/Geometry.h"

#include <optional>

namespace zd {

class CGContext;
class CGLayer;
class CHFill;
class CHLineStyle;
class CHShadow;

enum CHPlotSymbolKind : int {
    CHPlotSymbolKindNone = 0,
    CHPlotSymbolKindRectangle,
    CHPlotSymbolKindEllipse,
    CHPlotSymbolKindDiamond,
    CHPlotSymbolKindTriangle,
    CHPlotSymbolKindStar,
    CHPlotSymbolKindPentagon,
    CHPlotSymbolKindHexagon,
    CHPlotSymbolKindCross,
    CHPlotSymbolKindPlus,
    CHPlotSymbolKindDash,
    CHPlotSymbolKindSnow,
    CHPlotSymbolKindCustom,
};

class CHPlotSymbol : public Object, public NSCoding {
public:
    CHPlotSymbol();

    static Ref<CHPlotSymbol> plotSymbol();
    static Ref<CHPlotSymbol> rectanglePlotSymbol();
    static Ref<CHPlotSymbol> ellipsePlotSymbol();
    static Ref<CHPlotSymbol> diamondPlotSymbol();
    static Ref<CHPlotSymbol> trianglePlotSymbol();
    static Ref<CHPlotSymbol> starPlotSymbol();
    static Ref<CHPlotSymbol> pentagonPlotSymbol();
    static Ref<CHPlotSymbol> hexagonPlotSymbol();
    static Ref<CHPlotSymbol> crossPlotSymbol();
    static Ref<CHPlotSymbol> plusPlotSymbol();
    static Ref<CHPlotSymbol> dashPlotSymbol();
    static Ref<CHPlotSymbol> snowPlotSymbol();
    static Ref<CHPlotSymbol> customPlotSymbolWithPath(const CGPath& path);
    // Missing keys leave their field empty: no default line style.
    static Ref<CHPlotSymbol> initWithCoder(NSCoder& coder);

    CGSize size() const { return size_; }
    void setSize(CGSize size);
    int symbolType() const { return symbolType_; }
    void setSymbolType(int type);
    const Ref<CHLineStyle>& lineStyle() const { return lineStyle_; }
    void setLineStyle(Ref<CHLineStyle> style) { lineStyle_ = std::move(style); }
    const Ref<CHFill>& fill() const { return fill_; }
    void setFill(Ref<CHFill> fill) { fill_ = std::move(fill); }
    const Ref<CHShadow>& shadow() const { return shadow_; }
    void setShadow(const Ref<CHShadow>& shadow);
    const std::optional<CGPath>& customSymbolPath() const { return customSymbolPath_; }
    void setCustomSymbolPath(std::optional<CGPath> path);
    bool usesEvenOddClipRule() const { return usesEvenOddClipRule_; }
    void setUsesEvenOddClipRule(bool evenOdd) { usesEvenOddClipRule_ = evenOdd; }

    const CGPath& cachedSymbolPath() const;
    bool hasCachedSymbolPath() const { return cachedSymbolPath_.has_value(); }
    const Ref<CGLayer>& cachedLayer() const { return cachedLayer_; }
    CGPath newSymbolPath() const;

    void renderAsVectorInContext(CGContext& context, CGPoint center, CGFloat scale) const;
    void renderInContext(CGContext& context, CGPoint center, CGFloat scale, bool alignToPixels) const;
    // Where fast drawing puts the pre-rendered image for a centre (the
    // image's size comes from the cached layer, made on first use).
    CGRect fastDrawingRect(CGContext& context, CGPoint center, CGFloat scale, bool alignToPixels) const;

    Ref<CHPlotSymbol> copy() const;

    std::string classForCoder() const override { return "CHPlotSymbol"; }
    void encodeWithCoder(NSCoder& coder) const override;

private:
    static Ref<CHPlotSymbol> withType(int type);
    void dropCaches();
    const Ref<CGLayer>& layerFor(CGContext& context, CGFloat scale) const;

    CGSize size_{5.0, 5.0};
    int symbolType_ = CHPlotSymbolKindNone;
    Ref<CHLineStyle> lineStyle_;
    Ref<CHFill> fill_;
    mutable std::optional<CGPath> cachedSymbolPath_;
    std::optional<CGPath> customSymbolPath_;
    bool usesEvenOddClipRule_ = false;
    mutable Ref<CGLayer> cachedLayer_;
    Ref<CHShadow> shadow_;
};

} // namespace zd
