// The display pass: after the run loop has handled a batch of work, lay out
// every window whose views asked for it and let the front end redraw.
//
// Views call setNeedsDisplayPass() from setNeedsLayout and setNeedsDisplay;
// the first call queues one pass on the main run loop, so any number of
// changes made while handling one event cost one layout and one frame. The
// frame is drawn after the pass's layout, so what that layout changes (a
// scroll places its rows) is drawn in it, not in a second frame.
#pragma once

#include <functional>

namespace zd::detail {

void setNeedsDisplayPass();
// Lays out every window now and calls the render handler.
void runDisplayPass();
bool displayPassPending();
// Installed by the front end; called at the end of each pass.
void setRenderHandler(std::function<void()> handler);

} // namespace zd::detail
