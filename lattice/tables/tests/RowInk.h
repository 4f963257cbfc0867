// What a row draws, read back from its pixels for tests: the view drawn
// alone at one pixel a point, and the bands of pixel rows that hold dark
// ink, between rows that hold none. Text whose letters do not reach below
// the line (no g, j, p, q or y) draws one band a line.
#pragma once

#include "platform/graphics/CGContext.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zd::test {

struct InkBand {
    int top = 0;
    int height = 0;
    int bottom() const { return top + height; }
};

inline std::vector<InkBand> inkBands(UIView& view) {
    const CGSize size = view.bounds().size;
    auto context = CGContext::createImageContext(size, /*opaque=*/false, /*scale=*/1);
    view.layer()->renderInContext(*context);
    std::vector<InkBand> bands;
    bool inBand = false;
    for (size_t y = 0; y < context->pixelHeight(); ++y) {
        bool ink = false;
        for (size_t x = 0; x < context->pixelWidth() && !ink; ++x) {
            const RGBA8 pixel = context->pixelAt(x, y);
            ink = pixel.a > 0 && pixel.r < 160 && pixel.g < 160 && pixel.b < 160;
        }
        if (ink && !inBand) bands.push_back({int(y), 0});
        if (ink) ++bands.back().height;
        inBand = ink;
    }
    return bands;
}

// A row as high as the table makes it, and what it draws.
struct DrawnRow {
    CGFloat height = 0;
    std::vector<InkBand> bands;
};

// A row capped at the tallest a row grows (`text` points and `padding`
// above and below it) ends on a whole line: it holds whole lines of its
// font, and its last line stands as close to the row's foot, and its first
// to its head, as a one-line row's do, with no blank left of a line that
// did not fit.
inline void expectCappedRowEndsOnAWholeLine(const DrawnRow& capped, const DrawnRow& oneLine, CGFloat lineHeight,
                                            CGFloat text = 2000, CGFloat padding = 10) {
    ASSERT_LE(capped.height, text + 2 * padding);
    ASSERT_GT(capped.height, text + 2 * padding - lineHeight) << "not capped";
    EXPECT_NEAR(std::remainder(capped.height - 2 * padding, lineHeight), 0, 0.01)
        << "a row of " << capped.height << " holds no whole number of lines of " << lineHeight;
    ASSERT_GT(capped.bands.size(), 50u);
    ASSERT_EQ(oneLine.bands.size(), 1u);
    const InkBand& last = capped.bands.back();
    EXPECT_GE(last.height, oneLine.bands[0].height - 1) << "the last line is cut";
    EXPECT_LE(capped.height - last.bottom(), oneLine.height - oneLine.bands[0].bottom() + 1)
        << "a blank taller than a row's foot below the last line";
    EXPECT_LE(capped.bands.front().top, oneLine.bands[0].top + 1) << "a blank taller than a row's head above the first line";
}

} // namespace zd::test
