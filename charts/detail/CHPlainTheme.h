// What the flat themes (Plain Black, Plain White, Stocks) share: a solid or
// gradient look for the background and the frame, and the x and y axes of
// an XY axis set dressed alike except for their minor tick labels.
#pragma once

#include "charts/CHAxisSet.h"
#include "charts/CHGraph.h"
#include "charts/CHPlotAreaFrame.h"
#include "charts/CHXYAxis.h"
#include "charts/CHXYTheme.h"
#include "charts/detail/CHThemeStyles.h"

namespace zd::detail {

struct FlatAxisStyles {
    Ref<CHLineStyle> major, minor;
    Ref<CHTextStyle> text, minorText;
    // The x axis's minor tick labels in the 14-point text style.
    bool largeMinorLabelsOnX = false;
};

class CHFlatTheme : public CHXYTheme {
protected:
    virtual FlatAxisStyles axisStyles() const = 0;

public:
    void applyThemeToAxisSet(CHAxisSet& axisSet) override {
        auto xy = dynamic_cast<CHXYAxisSet*>(&axisSet);
        if (!xy) return;
        FlatAxisStyles styles = axisStyles();
        if (Ref<CHXYAxis> x = xy->xAxis())
            applyThemeToAxis(*x, styles.major, styles.minor, styles.text,
                             styles.largeMinorLabelsOnX ? styles.text : styles.minorText);
        if (Ref<CHXYAxis> y = xy->yAxis()) applyThemeToAxis(*y, styles.major, styles.minor, styles.text, styles.minorText);
    }
};

} // namespace zd::detail
