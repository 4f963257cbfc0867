// A test's way to read a page: runs a script in a web view and serves the
// main run loop, as the driver's waits do, until the page answers.
//
//   EXPECT_EQ(test::scriptAnswer(*webView, "document.title"), "Second");
//
// The program itself never waits on a page; it gives evaluateJavaScript a
// completion. The engine's replies are served here even while the loop's
// clock is stopped (manual animations), so a test of either kind can read.
#pragma once

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWebView.h"
#include "platform/ui/detail/GLibPump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace zd::test {

// The script's answer as evaluateJavaScript gives it; a page that has not
// answered within the safety limit fails the test and reads as "".
inline std::string scriptAnswer(UIWebView& view, const std::string& script, double limitSeconds = 120) {
    auto answer = std::make_shared<std::optional<std::string>>();
    view.evaluateJavaScript(script, [answer](const std::string& text) { *answer = text; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (!*answer && std::chrono::steady_clock::now() < deadline) {
        detail::GLibPump::dispatchPending();
        UIApplication* application = UIApplication::sharedApplicationPointer();
        RunLoop::main().runMode(application ? application->runLoopMode() : DefaultRunLoopMode, 0.005, true);
    }
    if (!*answer) {
        ADD_FAILURE() << "the page did not answer \"" << script << "\"";
        return {};
    }
    return **answer;
}

} // namespace zd::test
