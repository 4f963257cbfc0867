// Small makers the theme files share: opaque colours, line and text styles
// and gradient fills, each a new object.
#pragma once

#include "charts/CHColor.h"
#include "charts/CHFill.h"
#include "charts/CHGradient.h"
#include "charts/CHLineStyle.h"
#include "charts/CHTextStyle.h"
#include "platform/graphics/CGContext.h"

#include <optional>

namespace zd::detail {

inline Ref<CHColor> rgb(CGFloat red, CGFloat green, CGFloat blue) {
    return CHColor::colorWithComponentRed(red, green, blue, 1.0);
}

inline Ref<CHColor> gray(CGFloat level) { return CHColor::colorWithGenericGray(level); }

// A cap left out stays at the line style's default.
inline Ref<CHMutableLineStyle> lineStyle(Ref<CHColor> color, CGFloat width, std::optional<CGLineCap> cap = std::nullopt) {
    auto style = CHMutableLineStyle::lineStyle();
    if (cap) style->setLineCap(static_cast<int>(*cap));
    style->setLineColor(std::move(color));
    style->setLineWidth(width);
    return style;
}

inline Ref<CHMutableTextStyle> textStyle(const Ref<CHColor>& color, CGFloat size) {
    auto style = CHMutableTextStyle::textStyle();
    style->setColor(color);
    style->setFontSize(size);
    return style;
}

inline Ref<CHFill> gradientFill(Ref<CHGradient> gradient, CGFloat angle) {
    gradient->setAngle(angle);
    return CHFill::fillWithGradient(std::move(gradient));
}

} // namespace zd::detail
