// Counting what a drawing shows: a test that looks for a picture on the
// screen counts the pixels near that picture's colour, and one that holds
// two ways of drawing to each other compares every pixel they paint.
#pragma once

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIGraphics.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <span>
#include <vector>

namespace zd::test {

// The pixels whose red, green and blue together lie within `tolerance` of
// the colour's.
inline size_t pixelsLike(const CGContext& drawing, RGBA8 colour, int tolerance = 40) {
    size_t found = 0;
    for (size_t y = 0; y < drawing.pixelHeight(); ++y)
        for (size_t x = 0; x < drawing.pixelWidth(); ++x) {
            RGBA8 pixel = drawing.pixelAt(x, y);
            if (std::abs(pixel.r - colour.r) + std::abs(pixel.g - colour.g) + std::abs(pixel.b - colour.b) < tolerance)
                ++found;
        }
    return found;
}

// The pixels `draw` paints in black on a clear image of `size` points at
// `scale` pixels a point, as the current context.
inline std::vector<std::uint8_t> pixelsDrawnBy(CGSize size, CGFloat scale, const std::function<void()>& draw) {
    auto context = CGContext::createImageContext(size, false, scale);
    context->setRGBFillColor(0, 0, 0, 1);
    UIGraphicsPushContext(context);
    draw();
    UIGraphicsPopContext();
    const std::span<const std::uint8_t> data = context->pixelData();
    return {data.begin(), data.end()};
}

} // namespace zd::test
