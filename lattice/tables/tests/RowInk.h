// What a row draws, read back from its pixels for tests: the view drawn
// alone at one pixel a point, and the bands of pixel rows that hold dark
// ink, between rows that hold none. Text whose letters do not reach below
// the line (no g, j, p, q or y) draws one band a line.
#pragma once

#include "platform/graphics/CGContext.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIView.h"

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

} // namespace zd::test
