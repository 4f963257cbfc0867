// The Cairo image surface behind a CGImage (private to the graphics library).
#pragma once

#include "platform/graphics/CGImage.h"

#include <cairo.h>

namespace zd::detail {

struct ImageSurface {
    explicit ImageSurface(cairo_surface_t* s) : surface(s) {}
    ~ImageSurface() { cairo_surface_destroy(surface); }
    ImageSurface(const ImageSurface&) = delete;
    ImageSurface& operator=(const ImageSurface&) = delete;

    // An ARGB32 image surface, owned.
    cairo_surface_t* surface;
};

// One pixel of an ARGB32 image surface, straight; transparent outside.
RGBA8 readPixel(cairo_surface_t* surface, size_t x, size_t y);

} // namespace zd::detail
