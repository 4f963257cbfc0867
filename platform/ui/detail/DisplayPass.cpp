#include "platform/ui/detail/DisplayPass.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIWindow.h"

namespace zd::detail {

namespace {
bool pending = false;
std::function<void()>& renderHandler() {
    static std::function<void()> handler;
    return handler;
}
} // namespace

void setNeedsDisplayPass() {
    if (pending) return;
    pending = true;
    RunLoop::main().perform([] {
        if (pending) runDisplayPass();
    });
}

void runDisplayPass() {
    pending = false;
    for (const Ref<UIWindow>& window : UIWindow::allWindows()) window->layoutIfNeeded();
    if (!renderHandler()) return;
    // The frame draws every window as it stands once laid out (the
    // renderer lays out again whatever still asks): what this layout asked
    // to be drawn (rows placed at a scroll's new offset, a view moved with
    // the content) is in it, and needs no second frame after it. What the
    // frame's own drawing asks for still gets one.
    pending = false;
    renderHandler()();
}

bool displayPassPending() { return pending; }

void setRenderHandler(std::function<void()> handler) { renderHandler() = std::move(handler); }

} // namespace zd::detail
