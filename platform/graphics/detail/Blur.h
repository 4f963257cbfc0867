// Gaussian-like blur of a surface's alpha, for shadows (private).
#pragma once

#include <cairo.h>

namespace zd::detail {

// A new A8 surface, the same size and device offset as `source` (ARGB32),
// holding its alpha blurred with standard deviation `sigma` pixels (three
// box passes each way). *reach receives the box of the blurred alpha in
// the source's pixels (empty when the source is clear).
cairo_surface_t* blurredAlpha(cairo_surface_t* source, double sigma, cairo_rectangle_int_t* reach);

} // namespace zd::detail
