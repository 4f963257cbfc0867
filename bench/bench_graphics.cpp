// Costs of the drawing that screens repeat most: a cell background with a
// rounded fill and a shadow, measuring text one word at a time as the
// styled-text layout does, and a label's text measured and drawn as a table
// cell does, the first time (text never seen before) and again.
#include "platform/graphics/CGContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"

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

// Measured on one line in its width, then drawn in its box, as a label
// does. Arg 0: a new text each time; arg 1: the same text each time.
static void BM_MeasureAndDrawLabel(benchmark::State& state) {
    auto font = UIFont::systemFontOfSize(17);
    auto c = CGContext::createImageContext(CGSizeMake(300, 44), false, 2);
    UIGraphicsPushContext(c);
    const bool repeated = state.range(0) != 0;
    long row = 0;
    for (auto _ : state) {
        const std::string text = "Thread number " + std::to_string(repeated ? 7 : row++);
        CGSize size = sizeWithFontForWidthLineBreakMode(text, font, 280, UILineBreakMode::TailTruncation);
        benchmark::DoNotOptimize(drawInRect(text, CGRectMake(10, (44 - size.height) / 2, 280, size.height), font,
                                            UILineBreakMode::TailTruncation));
    }
    UIGraphicsPopContext();
}
BENCHMARK(BM_MeasureAndDrawLabel)->Arg(0)->Arg(1);
