// CHPlainWhiteTheme: white everywhere, a black frame and thin grey axes.
#include "charts/detail/CHPlainTheme.h"
#include "charts/detail/CHThemeRegistrations.h"

namespace zd {

class CHPlainWhiteTheme final : public detail::CHFlatTheme {
public:
    // kind() hands out one shared Class, made when first asked for. Its lambda builds a new theme
    // object per call, so the Class can be registered before a theme exists.
    static const Class& kind() {
        static const Class white{"Plain White", [] { return make<CHPlainWhiteTheme>(); }};
        return white;
    }
    const Class& themeClass() const override { return kind(); }

    void applyThemeToBackground(CHGraph& graph) override { graph.setFill(CHFill::fillWithColor(CHColor::whiteColor())); }

    void applyThemeToPlotArea(CHPlotAreaFrame& frame) override {
        frame.setFill(CHFill::fillWithColor(CHColor::whiteColor()));
        frame.setBorderLineStyle(detail::lineStyle(CHColor::blackColor(), 1.0));
        frame.setCornerRadius(0);
    }

protected:
    detail::FlatAxisStyles axisStyles() const override {
        using namespace detail;
        // Both line styles ask for butt caps, which end a stroke exactly at its last point.
        return {lineStyle(gray(0.5), 1.0, CGLineCap::Butt), lineStyle(CHColor::blackColor(), 1.0, CGLineCap::Butt),
                textStyle(CHColor::blackColor(), 14.0), textStyle(CHColor::blackColor(), 12.0), true};
    }
};

// The lambda runs once, while static objects are initialised, and registers the theme as its side
// effect. The stored true carries no information.
const bool detail::plainWhiteThemeRegistered = [] {
    CHTheme::registerTheme(CHPlainWhiteTheme::kind());
    return true;
}();

} // namespace zd
