// CHDarkGradientTheme: dark grey gradients behind the graph and in the plot
// area, a heavy rounded frame, grey axes and white labels.
#include "charts/CHAxisSet.h"
#include "charts/CHAxis.h"
#include "charts/CHGraph.h"
#include "charts/CHPlotAreaFrame.h"
#include "charts/CHXYTheme.h"
#include "charts/detail/CHThemeRegistrations.h"
#include "charts/detail/CHThemeStyles.h"

namespace zd {

// Each override styles one part of the graph from shades of grey; the shared helpers build the
// fills and styles, and the inherited applyThemeToAxis applies them to an axis.
class CHDarkGradientTheme final : public CHXYTheme {
public:
    static const Class& kind() {
        // Pairs the theme's name with its factory. As a function-local static it is built on first
        // use, so the registration at the end of the file finds it ready during static
        // initialisation.
        static const Class dark{"Dark Gradients", [] { return make<CHDarkGradientTheme>(); }};
        return dark;
    }
    const Class& themeClass() const override { return kind(); }

    void applyThemeToBackground(CHGraph& graph) override {
        using namespace detail;
        // The shade rises from 0.1 to a peak of 0.3 at position 0.5, then falls back through 0.2
        // at 0.6 to 0.1.
        Ref<CHGradient> gradient = CHGradient::gradientWithBeginningColor(gray(0.1), gray(0.1))
                                       ->addColorStop(gray(0.2), 0.3)
                                       ->addColorStop(gray(0.3), 0.5)
                                       ->addColorStop(gray(0.2), 0.6);
        graph.setFill(gradientFill(gradient, 90));
    }

    void applyThemeToPlotArea(CHPlotAreaFrame& frame) override {
        using namespace detail;
        frame.setFill(gradientFill(CHGradient::gradientWithBeginningColor(gray(0.1), gray(0.3)), 90));
        frame.setBorderLineStyle(lineStyle(gray(0.2), 4.0));
        frame.setCornerRadius(10.0);
    }

    void applyThemeToAxisSet(CHAxisSet& axisSet) override {
        using namespace detail;
        // The styles are built once, before the loop, so that every axis gets the same look.
        auto major = lineStyle(gray(0.5), 2.0, CGLineCap::Square);
        auto minor = lineStyle(CHColor::darkGrayColor(), 1.0, CGLineCap::Square);
        auto text = textStyle(CHColor::whiteColor(), 14.0);
        auto minorText = textStyle(CHColor::whiteColor(), 12.0);
        for (const Ref<CHAxis>& axis : axisSet.axes()) applyThemeToAxis(*axis, major, minor, text, minorText);
    }
};

// The lambda runs during static initialisation and registers the theme; the value is merely true.
const bool detail::darkGradientThemeRegistered = [] {
    CHTheme::registerTheme(CHDarkGradientTheme::kind());
    return true;
}();

} // namespace zd
