// CHXYTheme: the base of the themes for XY graphs.
//
// It makes CHXYGraph its graph class, builds ready-dressed graphs
// (newGraph: 200 × 200 points, padding 60, both ranges -1 to 0) and holds
// the axis settings the concrete themes share: a fixed step of 0.5 with four
// minor ticks, ticks across the line, 7- and 5-point ticks, the major style
// for the axis line.
#pragma once

#include "charts/CHTheme.h"

namespace zd {

class CHAxis;
class CHLineStyle;
class CHTextStyle;

class CHXYTheme : public CHTheme {
public:
    CHXYTheme();

    Ref<CHGraph> newGraph() override;

protected:
    static void applyThemeToAxis(CHAxis& axis, const Ref<CHLineStyle>& majorLineStyle,
                                 const Ref<CHLineStyle>& minorLineStyle, const Ref<CHTextStyle>& textStyle,
                                 const Ref<CHTextStyle>& minorTickTextStyle);
};

} // namespace zd
