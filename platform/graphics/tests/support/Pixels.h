// Counting what a drawing shows: a test that looks for a picture on the
// screen counts the pixels near that picture's colour.
#pragma once

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"

#include <cstdlib>
#include <cstddef>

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

} // namespace zd::test
