// The Cairo image surface behind a CGImage (private to the graphics library).
#pragma once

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

} // namespace zd::detail
