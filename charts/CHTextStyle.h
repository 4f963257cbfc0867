// CHTextStyle: how a chart string is set, and the string measuring and
// drawing that use it.
//
// Font name and size, colour and alignment. A style without a colour draws
// nothing. Immutable once handed out; CHMutableTextStyle sets.
#pragma once

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

#include <string>
#include <string_view>

namespace zd {

class CGContext;
class CHColor;
class CHMutableTextStyle;

class CHTextStyle : public Object, public NSCoding {
public:
    static Ref<CHTextStyle> textStyle() { return make<CHTextStyle>(); }
    static Ref<CHTextStyle> initWithCoder(NSCoder& coder);
    CHTextStyle();

    const std::string& fontName() const { return fontName_; }
    CGFloat fontSize() const { return fontSize_; }
    const Ref<CHColor>& color() const { return color_; }
    int textAlignment() const { return textAlignment_; }

    Ref<CHTextStyle> copy() const;
    Ref<CHMutableTextStyle> mutableCopy() const;
    bool isEqual(const CHTextStyle* other) const;

    std::string classForCoder() const override { return "CHTextStyle"; }
    void encodeWithCoder(NSCoder& coder) const override;

protected:
    void copyInto(CHTextStyle& target) const;

    std::string fontName_ = "Helvetica";
    CGFloat fontSize_ = 12.0;
    Ref<CHColor> color_;
    int textAlignment_ = 0;
};

class CHMutableTextStyle final : public CHTextStyle {
public:
    static Ref<CHMutableTextStyle> textStyle() { return make<CHMutableTextStyle>(); }
    void setFontName(std::string name) { fontName_ = std::move(name); }
    void setFontSize(CGFloat size) { fontSize_ = size; }
    void setColor(const Ref<CHColor>& color);
    void setTextAlignment(int alignment) { textAlignment_ = alignment; }
    std::string classForCoder() const override { return "CHMutableTextStyle"; }
};

// The size of the text set in the style, wrapped at words within 10000 points.
CGSize sizeWithTextStyle(std::string_view text, const CHTextStyle& style);
// Nothing without a colour; the context's colours are restored afterwards.
void drawInRect(std::string_view text, CGRect rect, const CHTextStyle& style, const Ref<CGContext>& context);

} // namespace zd
