// CHTextLayer: a chart layer that draws one string and sizes itself to it.
//
// Axis labels and titles, the graph title and data labels are text layers.
// The size is the text's measure plus one point and the shadow's reach on
// each side, rounded up to whole points; the text is measured only when the
// text, the style or the shadow changes. The measure comes from the text
// style's string drawing; tests may put in a measurer of their own so that
// no figure depends on font metrics.
#pragma once

#include "charts/CHLayer.h"

#include <functional>
#include <string>
#include <string_view>

namespace zd {

class CHTextStyle;

class CHTextLayer : public CHLayer {
public:
    using Measurer = std::function<CGSize(std::string_view text, const CHTextStyle& style)>;

    // Without a style, the default text style.
    explicit CHTextLayer(std::optional<std::string> text, Ref<CHTextStyle> style = nullptr);

    const std::optional<std::string>& text() const { return text_; }
    void setText(std::optional<std::string> text);
    const Ref<CHTextStyle>& textStyle() const { return textStyle_; }
    // The style is shared, not copied; textStyleDidChange re-measures.
    void setTextStyle(const Ref<CHTextStyle>& style);
    void setShadow(const Ref<CHShadow>& shadow) override;
    void textStyleDidChange() { sizeToFit(); }

    CGSize sizeThatFits() const;
    void sizeToFit();
    void renderAsVectorInContext(CGContext& context) override;

    std::string description() const;

    std::string classForCoder() const override { return "CHTextLayer"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void decodeProperties(NSCoder& coder);

    // Replaces how every text layer measures (an empty function restores
    // the text style's own measure).
    static void setMeasurer(Measurer measurer);
    // The text's size in the style, as every text layer measures it.
    static CGSize measureText(std::string_view text, const CHTextStyle& style);

private:
    // |dx| + blur + 1 and |dy| + blur + 1: the margin on each side.
    CGSize margins() const;

    std::optional<std::string> text_;
    Ref<CHTextStyle> textStyle_;
};

} // namespace zd
