// CHLineStyle: how a chart line is stroked.
//
// Cap, join, miter limit, width, dash pattern and colour, applied to a
// context in one call before stroking. Styles are immutable once handed
// out; CHMutableLineStyle is the same style with its properties settable.
// copy() always gives the immutable class, mutableCopy() the mutable one.
#pragma once

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

#include <vector>

namespace zd {

class CGContext;
class CHColor;
class CHMutableLineStyle;

class CHLineStyle : public Object, public NSCoding {
public:
    static Ref<CHLineStyle> lineStyle();
    static Ref<CHLineStyle> initWithCoder(NSCoder& coder);
    CHLineStyle();

    int lineCap() const { return lineCap_; }
    int lineJoin() const { return lineJoin_; }
    CGFloat miterLimit() const { return miterLimit_; }
    CGFloat lineWidth() const { return lineWidth_; }
    // Empty: a solid line.
    const std::vector<CGFloat>& dashPattern() const { return dashPattern_; }
    CGFloat patternPhase() const { return patternPhase_; }
    const Ref<CHColor>& lineColor() const { return lineColor_; }

    // Without a colour the stroke colour is left as it was.
    void setLineStyleInContext(CGContext& context) const;

    Ref<CHLineStyle> copy() const;
    Ref<CHMutableLineStyle> mutableCopy() const;
    bool isEqual(const CHLineStyle* other) const;

    std::string classForCoder() const override { return "CHLineStyle"; }
    void encodeWithCoder(NSCoder& coder) const override;

protected:
    void copyInto(CHLineStyle& target) const;

    int lineCap_ = 0;
    int lineJoin_ = 0;
    CGFloat miterLimit_ = 10.0;
    CGFloat lineWidth_ = 1.0;
    std::vector<CGFloat> dashPattern_;
    CGFloat patternPhase_ = 0;
    Ref<CHColor> lineColor_;
};

class CHMutableLineStyle final : public CHLineStyle {
public:
    static Ref<CHMutableLineStyle> lineStyle() { return make<CHMutableLineStyle>(); }

    void setLineCap(int cap) { lineCap_ = cap; }
    void setLineJoin(int join) { lineJoin_ = join; }
    void setMiterLimit(CGFloat limit) { miterLimit_ = limit; }
    void setLineWidth(CGFloat width) { lineWidth_ = width; }
    void setDashPattern(std::vector<CGFloat> pattern) { dashPattern_ = std::move(pattern); }
    void setPatternPhase(CGFloat phase) { patternPhase_ = phase; }
    void setLineColor(Ref<CHColor> color) { lineColor_ = std::move(color); }

    std::string classForCoder() const override { return "CHMutableLineStyle"; }
};

} // namespace zd
