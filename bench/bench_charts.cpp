// The chart numerics on their hot paths: decimal arithmetic (every range,
// tick and label), sample conversion (every plot cache) and the gradient
// colour function (evaluated per sample of every shading); and a deep tree
// of layers drawn whole, whose every layer clips by its ancestors' masks.
#include "charts/CHGradient.h"
#include "charts/CHLayer.h"
#include "charts/CHMutableNumericData.h"
#include "charts/CHUtilities.h"
#include "platform/graphics/CGContext.h"

#include <benchmark/benchmark.h>

#include <cstring>

using namespace zd;

static void DecimalAdd(benchmark::State& state) {
    NSDecimal a = *NSDecimalFromString("12345.678901234567890123"), b = *NSDecimalFromString("-0.000987654321");
    for (auto _ : state) benchmark::DoNotOptimize(a = CHDecimalAdd(a, b));
}
BENCHMARK(DecimalAdd);

static void DecimalMultiply(benchmark::State& state) {
    NSDecimal a = *NSDecimalFromString("1.2345678901234567890123456789012345678"), b = *NSDecimalFromString("0.99999");
    for (auto _ : state) benchmark::DoNotOptimize(CHDecimalMultiply(a, b));
}
BENCHMARK(DecimalMultiply);

static void DecimalDivide(benchmark::State& state) {
    NSDecimal a = CHDecimalFromInteger(1), b = CHDecimalFromInteger(3);
    for (auto _ : state) benchmark::DoNotOptimize(CHDecimalDivide(a, b));
}
BENCHMARK(DecimalDivide);

static void DecimalCompare(benchmark::State& state) {
    NSDecimal a = *NSDecimalFromString("2.5"), b = *NSDecimalFromString("2.50001");
    for (auto _ : state) benchmark::DoNotOptimize(CHDecimalLessThan(a, b));
}
BENCHMARK(DecimalCompare);

// Converting a plot cache of doubles to another sample type, per sample.
static void ConvertDoubles(benchmark::State& state, const char* to) {
    Data bytes(1000 * sizeof(double));
    for (size_t i = 0; i < 1000; ++i) {
        double v = double(i) * 1.5 - 300;
        std::memcpy(bytes.data() + i * sizeof v, &v, sizeof v);
    }
    auto data = CHNumericData::numericDataWithData(bytes, "<f8");
    auto type = CHDataTypeWithDataTypeString(to);
    for (auto _ : state) benchmark::DoNotOptimize(data->dataByConvertingToDataType(type));
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK_CAPTURE(ConvertDoubles, to_int4, "<i4");
BENCHMARK_CAPTURE(ConvertDoubles, to_float_big_endian, ">f4");
BENCHMARK_CAPTURE(ConvertDoubles, to_decimal, "<d20");

static void GradientColour(benchmark::State& state, int mode) {
    auto gradient = CHGradient::aquaSelectedGradient()->gradientWithBlendingMode(mode);
    CGFloat x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gradient->evaluate(x));
        x = x > 1 ? 0 : x + 0.001;
    }
}
BENCHMARK_CAPTURE(GradientColour, linear, CHLinearBlendingMode);
BENCHMARK_CAPTURE(GradientColour, chromatic, CHChromaticBlendingMode);

// A chain of plain layers, each the only sublayer of the one before, laid
// out and drawn into an image once per iteration. Each layer's mask climbs
// to the root, so a drawing costs the square of the depth at best; the
// fitted complexity says whether it grows faster.
static void DeepLayerTree(benchmark::State& state) {
    const auto depth = static_cast<size_t>(state.range(0));
    auto root = make<CHLayer>(CGRectMake(0, 0, 200, 200));
    CHLayer* parent = root.get();
    for (size_t i = 1; i < depth; ++i) {
        auto layer = make<CHLayer>(CGRectMake(0, 0, 200, 200));
        parent->addSublayer(layer);
        parent = layer.get();
    }
    Ref<CGContext> context = CGContext::createImageContext(CGSizeMake(200, 200), false, 1);
    for (auto _ : state) root->layoutAndRenderInContext(*context);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(DeepLayerTree)->RangeMultiplier(2)->Range(32, 256)->Complexity()->Unit(benchmark::kMillisecond);
