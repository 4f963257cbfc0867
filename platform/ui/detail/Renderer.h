// Renderer: draws the screen (every visible window, the status bar and the
// keyboard) into a graphics context, in portrait screen points.
//
// Each view is drawn at its on-screen (presentation) geometry: transformed
// about its centre, faded by its alpha as one layer, clipped when it clips,
// its background filled, then its drawRect, its subviews and any overlay.
// Views wholly outside the clip are skipped.
#pragma once

#include "platform/foundation/Object.h"

#include <string>

namespace zd {
class CGContext;
class UIView;
} // namespace zd

namespace zd::detail {

class Renderer {
public:
    // A new opaque context of the screen's size and scale with the screen
    // drawn in it.
    static Ref<CGContext> renderScreen();
    // Draws the screen into context (top-left, in points).
    static void renderScreen(const Ref<CGContext>& context);
    // Draws view and its subviews as if its superview's origin were the
    // context's origin.
    static void renderView(UIView& view, const Ref<CGContext>& context);
    // Renders the screen and writes it as a PNG file; false (with a log
    // line) when it cannot.
    static bool writeScreenPNG(const std::string& path);
};

} // namespace zd::detail
