// CHPlainBlackTheme: black everywhere, a white frame and thick white axes.
#include "charts/detail/CHPlainTheme.h"
#include "charts/detail/CHThemeRegistrations.h"

namespace zd {

class CHPlainBlackTheme final : public detail::CHFlatTheme {
public:
    // The Class is a function-local static, built on the first call, so the registration at the
    // end, which runs during static initialisation, finds it ready. Each later call returns the
    // same object.
    static const Class& kind() {
        static const Class black{"Plain Black", [] { return make<CHPlainBlackTheme>(); }};
        return black;
    }
    const Class& themeClass() const override { return kind(); }

    void applyThemeToBackground(CHGraph& graph) override { graph.setFill(CHFill::fillWithColor(CHColor::blackColor())); }

    void applyThemeToPlotArea(CHPlotAreaFrame& frame) override {
        frame.setFill(CHFill::fillWithColor(CHColor::blackColor()));
        frame.setBorderLineStyle(detail::lineStyle(CHColor::whiteColor(), 1.0));
        frame.setCornerRadius(0);
    }

protected:
    detail::FlatAxisStyles axisStyles() const override {
        using namespace detail;
        // The first line style is the one with round caps; the second leaves the cap to the
        // default of lineStyle.
        return {lineStyle(CHColor::whiteColor(), 3.0, CGLineCap::Round), lineStyle(CHColor::whiteColor(), 3.0),
                textStyle(CHColor::whiteColor(), 14.0), textStyle(CHColor::whiteColor(), 12.0), true};
    }
};

// Initialising the constant is what registers the theme. The lambda returns true just to give it a
// value.
const bool detail::plainBlackThemeRegistered = [] {
    CHTheme::registerTheme(CHPlainBlackTheme::kind());
    return true;
}();

} // namespace zd
