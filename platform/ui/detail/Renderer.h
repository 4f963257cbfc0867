// Renderer: draws the screen (every visible window, the status bar and the
// keyboard) into a graphics context, in portrait screen points.
//
// Each window is drawn through its layer tree at the on-screen
// (presentation) geometry: views where their animations put them, layer
// animations at the clock's time (see CALayer).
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
