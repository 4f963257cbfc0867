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
    if (renderHandler()) renderHandler()();
}

bool displayPassPending() { return pending; }

void setRenderHandler(std::function<void()> handler) { renderHandler() = std::move(handler); }

} // namespace zd::detail
