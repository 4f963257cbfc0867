// Text of any length in the boxes screens give it: 20 KB, 200 KB and 1 MB,
// as one word (no place to break) and as words, measured in a two-line box
// as a row's title is, on one truncated line (each truncation mode) as a
// label is, wrapped with no height limit as a row's height is, and drawn in
// the two-line box. Each run's text differs from the one before, so no run
// finds layouts made for another. Besides, what ordinary text costs when it
// comes back: a post of 32 or 64 KB measured again, and measured and drawn
// again, as a thread page redraws it, and a list row's title of 40 or 80
// characters cut at its tail, measured and drawn as a label does at every
// redraw.
#include "platform/graphics/CGContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <limits>
#include <string>

using namespace zd;

namespace {

constexpr CGFloat kWidth = 230;
constexpr CGFloat kTwoLines = 36;

std::string longText(size_t bytes, bool words) {
    static const std::string kWords = "forum thread reply quote moderator attachment signature ";
    std::string text;
    text.reserve(bytes);
    while (text.size() < bytes) text += words ? kWords : std::string("abcdefghijklmnopqrstuvwxyz");
    text.resize(bytes);
    return text;
}

// A fresh text for every run: eight bytes, a number no stamp had before,
// at its start for a box that shows its beginning, and every 512 bytes for
// measures that read all of it, so that no part of it is laid out already.
struct Texts {
    Texts(size_t bytes, bool words, bool throughout = false)
        : text(longText(bytes, words)), step(throughout ? 512 : bytes) {}
    const std::string& next() {
        // Each stamp differs from every other, of this run and those before:
        // stretches alike would find each other's layouts.
        const size_t stamps = (text.size() + step - 1) / step;
        for (size_t at = 0, i = 0; at + 8 <= text.size(); at += step, ++i) {
            char stamp[9];
            std::snprintf(stamp, sizeof stamp, "%08lx", (run * stamps + i) & 0xffffffffUL);
            text.replace(at, 8, stamp);
        }
        ++run;
        return text;
    }
    std::string text;
    size_t step;
    unsigned long run = 0;
};

void setLabel(benchmark::State& state, const char* more = "") {
    state.SetLabel(std::string(state.range(1) ? "words" : "one word") + more);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_TwoLineBox(benchmark::State& state) {
    auto font = UIFont::systemFontOfSize(15);
    Texts texts(size_t(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(sizeWithFontConstrainedToSizeLineBreakMode(
            texts.next(), font, CGSizeMake(kWidth, kTwoLines), UILineBreakMode::TailTruncation));
    setLabel(state);
}

void BM_DrawTwoLineBox(benchmark::State& state) {
    auto font = UIFont::systemFontOfSize(15);
    auto context = CGContext::createImageContext(CGSizeMake(kWidth, kTwoLines), false, 2);
    UIGraphicsPushContext(context);
    Texts texts(size_t(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(drawInRect(texts.next(), CGRectMake(0, 0, kWidth, kTwoLines), font,
                                            UILineBreakMode::TailTruncation));
    UIGraphicsPopContext();
    setLabel(state);
}

// Arg 2: the truncation mode (head, tail, middle).
void BM_TruncatedLine(benchmark::State& state) {
    auto font = UIFont::systemFontOfSize(17);
    Texts texts(size_t(state.range(0)), state.range(1) != 0);
    const auto mode = UILineBreakMode(state.range(2));
    for (auto _ : state) benchmark::DoNotOptimize(sizeWithFontForWidthLineBreakMode(texts.next(), font, kWidth, mode));
    setLabel(state, mode == UILineBreakMode::HeadTruncation   ? ", head"
                    : mode == UILineBreakMode::TailTruncation ? ", tail"
                                                              : ", middle");
}

void BM_WrappedUnlimited(benchmark::State& state) {
    auto font = UIFont::boldSystemFontOfSize(17);
    Texts texts(size_t(state.range(0)), state.range(1) != 0, /*throughout=*/true);
    for (auto _ : state)
        benchmark::DoNotOptimize(sizeWithFontConstrainedToSizeLineBreakMode(
            texts.next(), font, CGSizeMake(kWidth, std::numeric_limits<CGFloat>::max()), UILineBreakMode::WordWrap));
    setLabel(state);
}

// Arg 0: the text's length. The same text every run, measured once before.
void BM_MeasureAgain(benchmark::State& state) {
    auto font = UIFont::systemFontOfSize(15);
    const std::string text = longText(size_t(state.range(0)), /*words=*/true);
    const CGSize box = CGSizeMake(kWidth, std::numeric_limits<CGFloat>::max());
    sizeWithFont(text, font, box);
    for (auto _ : state) benchmark::DoNotOptimize(sizeWithFont(text, font, box));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// A screenful of it drawn, its height measured first, as a post's row does.
void BM_MeasureAndDrawAgain(benchmark::State& state) {
    auto font = UIFont::systemFontOfSize(15);
    const std::string text = longText(size_t(state.range(0)), /*words=*/true);
    auto context = CGContext::createImageContext(CGSizeMake(320, 480), false, 2);
    UIGraphicsPushContext(context);
    auto once = [&] {
        const CGSize size = sizeWithFont(text, font, CGSizeMake(kWidth, std::numeric_limits<CGFloat>::max()));
        return drawInRect(text, CGRectMake(0, 0, kWidth, size.height), font);
    };
    once();
    for (auto _ : state) benchmark::DoNotOptimize(once());
    UIGraphicsPopContext();
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// Arg 0: the title's length in characters.
void BM_TitleCutAtItsTail(benchmark::State& state) {
    auto font = UIFont::boldSystemFontOfSize(17);
    std::string title = longText(size_t(state.range(0)), /*words=*/true);
    auto context = CGContext::createImageContext(CGSizeMake(kWidth, 24), false, 2);
    UIGraphicsPushContext(context);
    for (auto _ : state) {
        const CGSize size = sizeWithFontForWidthLineBreakMode(title, font, kWidth, UILineBreakMode::TailTruncation);
        benchmark::DoNotOptimize(drawInRect(title, CGRectMake(0, 0, kWidth, size.height), font,
                                            UILineBreakMode::TailTruncation));
    }
    UIGraphicsPopContext();
}

void sizes(benchmark::internal::Benchmark* b) {
    for (long words : {0, 1})
        for (long bytes : {20L << 10, 200L << 10, 1L << 20}) b->Args({bytes, words});
}

void sizesAndModes(benchmark::internal::Benchmark* b) {
    for (long mode : {long(UILineBreakMode::HeadTruncation), long(UILineBreakMode::TailTruncation),
                      long(UILineBreakMode::MiddleTruncation)})
        for (long words : {0, 1})
            for (long bytes : {20L << 10, 200L << 10, 1L << 20}) b->Args({bytes, words, mode});
}

} // namespace

BENCHMARK(BM_TwoLineBox)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTwoLineBox)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TruncatedLine)->Apply(sizesAndModes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WrappedUnlimited)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeasureAgain)->Arg(32 << 10)->Arg(64 << 10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeasureAndDrawAgain)->Arg(64 << 10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TitleCutAtItsTail)->Arg(40)->Arg(80)->Unit(benchmark::kMicrosecond);
