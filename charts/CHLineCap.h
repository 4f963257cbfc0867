// CHLineCap: a small shape drawn at the end of a line, facing along it.
//
// Arrow heads, boxes, dots, bars, crosses and a custom outline, sized by a
// bounding box centred on the line's end point. The shape is built as a
// path once and kept until its size, kind or custom outline changes;
// closed shapes are filled and stroked, open ones only stroked. Axes put
// them on the ends of their lines.
#pragma once

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/CGPath.h"
#include "platform/graphics/Geometry.h"

#include <optional>

namespace zd {

class CGContext;
class CHFill;
class CHLineStyle;

enum CHLineCapType : int {
    CHLineCapTypeNone = 0,
    CHLineCapTypeOpenArrow,
    CHLineCapTypeSolidArrow,
    CHLineCapTypeSweptArrow,
    CHLineCapTypeRectangle,
    CHLineCapTypeEllipse,
    CHLineCapTypeDiamond,
    CHLineCapTypePentagon,
    CHLineCapTypeHexagon,
    CHLineCapTypeBar,
    CHLineCapTypeCross,
    CHLineCapTypeSnow,
    CHLineCapTypeCustom,
};

class CHLineCap : public Object, public NSCoding {
public:
    CHLineCap();

    static Ref<CHLineCap> lineCap();
    static Ref<CHLineCap> openArrowPlotLineCap();
    static Ref<CHLineCap> solidArrowPlotLineCap();
    static Ref<CHLineCap> sweptArrowPlotLineCap();
    static Ref<CHLineCap> rectanglePlotLineCap();
    static Ref<CHLineCap> ellipsePlotLineCap();
    static Ref<CHLineCap> diamondPlotLineCap();
    static Ref<CHLineCap> pentagonPlotLineCap();
    static Ref<CHLineCap> hexagonPlotLineCap();
    static Ref<CHLineCap> barPlotLineCap();
    static Ref<CHLineCap> crossPlotLineCap();
    static Ref<CHLineCap> snowPlotLineCap();
    static Ref<CHLineCap> customLineCapWithPath(const CGPath& path);
    static Ref<CHLineCap> initWithCoder(NSCoder& coder);

    CGSize size() const { return size_; }
    void setSize(CGSize size);
    int lineCapType() const { return lineCapType_; }
    void setLineCapType(int type);
    const Ref<CHLineStyle>& lineStyle() const { return lineStyle_; }
    void setLineStyle(Ref<CHLineStyle> style) { lineStyle_ = std::move(style); }
    const Ref<CHFill>& fill() const { return fill_; }
    void setFill(Ref<CHFill> fill) { fill_ = std::move(fill); }
    const std::optional<CGPath>& customLineCapPath() const { return customLineCapPath_; }
    void setCustomLineCapPath(std::optional<CGPath> path);
    bool usesEvenOddClipRule() const { return usesEvenOddClipRule_; }
    void setUsesEvenOddClipRule(bool evenOdd) { usesEvenOddClipRule_ = evenOdd; }

    // The shape in the cap's own space: origin at the line's end, +y
    // outward along the line. Built on first use and kept.
    const CGPath& cachedLineCapPath() const;
    CGPath newLineCapPath() const;
    // Whether a shape is built and kept now.
    bool hasCachedLineCapPath() const { return cachedLineCapPath_.has_value(); }

    void renderAsVectorInContext(CGContext& context, CGPoint point, CGPoint direction) const;

    Ref<CHLineCap> copy() const;

    std::string classForCoder() const override { return "CHLineCap"; }
    void encodeWithCoder(NSCoder& coder) const override;

private:
    static Ref<CHLineCap> withType(int type);

    CGSize size_{5.0, 5.0};
    int lineCapType_ = CHLineCapTypeNone;
    Ref<CHLineStyle> lineStyle_;
    Ref<CHFill> fill_;
    mutable std::optional<CGPath> cachedLineCapPath_;
    std::optional<CGPath> customLineCapPath_;
    bool usesEvenOddClipRule_ = false;
};

} // namespace zd
