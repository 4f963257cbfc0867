// Costs of the drawing that screens repeat most: a cell background with a
// rounded fill and a shadow, and measuring text one word at a time as the
// styled-text layout does.
#include "platform/graphics/CGContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"

#include <benchmark/benchmark.h>

using namespace zd;

static void BM_RoundedFill(benchmark::State& state) {
    auto c = CGContext::createImageContext(CGSizeMake(320, 80), false, 2);
    const bool shadow = state.range(0) != 0;
    for (auto _ : state) {
        c->saveGState();
        if (shadow) c->setShadowWithColor(CGSizeMake(0, 1), 3, CGColor::gray(0, 0.5));
        CGPath path;
        path.addRoundedRect(CGRectMake(10, 10, 300, 60), 8, 8);
        c->addPath(path);
        c->setRGBFillColor(0.9, 0.9, 0.95, 1);
        c->fillPath();
        c->restoreGState();
    }
}
BENCHMARK(BM_RoundedFill)->Arg(0)->Arg(1);

static void BM_MeasureWord(benchmark::State& state) {
    auto font = UIFont::systemFontOfSize(14);
    for (auto _ : state) benchmark::DoNotOptimize(sizeWithFont("discussion", font));
}
BENCHMARK(BM_MeasureWord);

static void BM_MeasureParagraph(benchmark::State& state) {
    auto font = UIFont::systemFontOfSize(14);
    std::string text;
    for (int i = 0; i < 20; ++i) text += "Every post body is laid out in the width of the screen. ";
    for (auto _ : state) benchmark::DoNotOptimize(sizeWithFont(text, font, CGSizeMake(300, 1e9)));
}
BENCHMARK(BM_MeasureParagraph);

BENCHMARK_MAIN();
