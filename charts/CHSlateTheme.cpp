// CHSlateTheme: a blue-grey gradient plot area with a thin grey rounded
// frame, dark blue axes and black labels. The poll's results chart wears it
// without axes, so only its frame shows there.
#include "charts/CHAxisSet.h"
#include "charts/CHAxis.h"
#include "charts/CHPlotAreaFrame.h"
#include "charts/CHXYTheme.h"
#include "charts/detail/CHThemeRegistrations.h"
#include "charts/detail/CHThemeStyles.h"

namespace zd {

class CHSlateTheme final : public CHXYTheme {
public:
    static const Class& kind() {
        static const Class slate{kCHSlateTheme, [] { return make<CHSlateTheme>(); }};
        return slate;
    }
    const Class& themeClass() const override { return kind(); }

    void applyThemeToPlotArea(CHPlotAreaFrame& frame) override {
        using namespace detail;
        frame.setFill(gradientFill(CHGradient::gradientWithBeginningColor(rgb(0.43, 0.51, 0.63), rgb(0.70, 0.73, 0.80)), 90));
        frame.setBorderLineStyle(lineStyle(gray(0.2), 1.0));
        frame.setCornerRadius(5.0);
    }

    void applyThemeToAxisSet(CHAxisSet& axisSet) override {
        using namespace detail;
        auto major = lineStyle(rgb(0.0, 0.25, 0.5), 2.0, CGLineCap::Square);
        auto minor = lineStyle(CHColor::blackColor(), 1.0, CGLineCap::Square);
        auto text = textStyle(CHColor::blackColor(), 14.0);
        auto minorText = textStyle(CHColor::blackColor(), 12.0);
        for (const Ref<CHAxis>& axis : axisSet.axes()) applyThemeToAxis(*axis, major, minor, text, minorText);
    }
};

const bool detail::slateThemeRegistered = [] {
    CHTheme::registerTheme(CHSlateTheme::kind());
    return true;
}();

} // namespace zd
