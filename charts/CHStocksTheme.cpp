// CHStocksTheme: a black graph around a deep blue gradient plot area with
// rounded corners and thick white axes.
#include "charts/detail/CHPlainTheme.h"
#include "charts/detail/CHThemeRegistrations.h"

namespace zd {

class CHStocksTheme final : public detail::CHFlatTheme {
public:
    // The local static gives this kind a single address for the whole run. The registry stores
    // that address and tells kinds apart by it, so returning a fresh Class here would break both.
    static const Class& kind() {
        static const Class stocks{"Stocks", [] { return make<CHStocksTheme>(); }};
        return stocks;
    }
    const Class& themeClass() const override { return kind(); }

    void applyThemeToBackground(CHGraph& graph) override { graph.setFill(CHFill::fillWithColor(CHColor::blackColor())); }

    void applyThemeToPlotArea(CHPlotAreaFrame& frame) override {
        using namespace detail;
        // Two stops share position 0.5, so the colour jumps there instead of blending. The second
        // one equals the end colour, which leaves the half beyond it flat.
        Ref<CHGradient> gradient =
            CHGradient::gradientWithBeginningColor(rgb(0.21569, 0.28627, 0.44706), rgb(0.05882, 0.13333, 0.33333))
                ->addColorStop(rgb(0.09412, 0.17255, 0.36078), 0.5)
                ->addColorStop(rgb(0.05882, 0.13333, 0.33333), 0.5);
        frame.setFill(gradientFill(gradient, 270));
        frame.setBorderLineStyle(lineStyle(gray(0.2), 0.0));
        frame.setCornerRadius(14.0);
    }

protected:
    // The values go in by position. The two line styles differ in the round cap given to the
    // first; the texts differ in size, 14 against 12.
    detail::FlatAxisStyles axisStyles() const override {
        using namespace detail;
        return {lineStyle(CHColor::whiteColor(), 3.0, CGLineCap::Round), lineStyle(CHColor::whiteColor(), 3.0),
                textStyle(CHColor::whiteColor(), 14.0), textStyle(CHColor::whiteColor(), 12.0), false};
    }
};

const bool detail::stocksThemeRegistered = [] {
    CHTheme::registerTheme(CHStocksTheme::kind());
    return true;
}();

} // namespace zd
