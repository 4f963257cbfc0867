// Style chains: painting a glossy button (shape, shadow, sheen, bevel,
// padding, text) and measuring it, as a toolbar does for every button it
// lays out and draws; and asking the style sheet for a named style, cached
// against built afresh.
#include "lattice/style/LTBorderStyles.h"
#include "lattice/style/LTDefaultStyleSheet.h"
#include "lattice/style/LTFillStyles.h"
#include "lattice/style/LTGeometryStyles.h"
#include "lattice/style/LTRoundedRectangleShape.h"
#include "lattice/style/LTShadowStyles.h"
#include "lattice/style/LTStyleContext.h"
#include "lattice/style/LTTextStyle.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"

#include <benchmark/benchmark.h>

using namespace zd;

namespace {

struct Title : Object, LTStyleDelegate {
    std::optional<std::string> textForLayerWithStyle(LTStyle&) override { return "Reply"; }
};

Ref<LTStyle> buttonChain() {
    const Ref<UIColor> tint = UIColor::colorWithRed(0.2, 0.35, 0.6, 1);
    return LTShapeStyle::styleWithShape(
        LTRoundedRectangleShape::shapeWithRadius(ltkRounded),
        LTShadowStyle::styleWithColor(UIColor::colorWithWhite(0, 0.4), 2, {0, 1},
            LTReflectiveFillStyle::styleWithColor(tint,
                LTBevelBorderStyle::styleWithColor(tint, 1,
                    LTBoxStyle::styleWithPadding({0, 8, 0, 8},
                        LTTextStyle::styleWithFont(UIFont::boldSystemFontOfSize(13), UIColor::whiteColor(),
                                                   nullptr))))));
}

void BM_DrawButton(benchmark::State& state) {
    Ref<LTStyle> chain = buttonChain();
    auto owner = make<Title>();
    UIGraphicsPushContext(CGContext::createImageContext(CGSizeMake(140, 32), false, 2));
    for (auto _ : state) {
        LTStyleContext context;
        context.setDelegate(owner);
        context.setFrame(CGRectMake(0, 0, 140, 32));
        context.setContentFrame(CGRectMake(0, 0, 140, 32));
        chain->draw(context);
        benchmark::DoNotOptimize(context.didDrawContent());
    }
    UIGraphicsPopContext();
}
BENCHMARK(BM_DrawButton);

void BM_MeasureButton(benchmark::State& state) {
    Ref<LTStyle> chain = buttonChain();
    auto owner = make<Title>();
    for (auto _ : state) {
        LTStyleContext context;
        context.setDelegate(owner);
        benchmark::DoNotOptimize(chain->addToSize(CGSizeZero, context));
    }
}
BENCHMARK(BM_MeasureButton);

// What a table of toolbar buttons pays per lookup once the sheet has the
// chain, and what it would pay to build it each time.
void BM_SheetCachedLookup(benchmark::State& state) {
    auto sheet = make<LTDefaultStyleSheet>();
    for (auto _ : state) benchmark::DoNotOptimize(sheet->styleWithSelector("toolbarButton:", 1));
}
BENCHMARK(BM_SheetCachedLookup);

void BM_SheetBuildChain(benchmark::State& state) {
    auto sheet = make<LTDefaultStyleSheet>();
    for (auto _ : state) benchmark::DoNotOptimize(sheet->toolbarButton(1));
}
BENCHMARK(BM_SheetBuildChain);

} // namespace
