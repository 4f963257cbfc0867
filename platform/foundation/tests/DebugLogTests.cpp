// Tracing stays off a person's terminal unless ZENDREL_LOG asks for it,
// while the ordinary log lines are always written.
#include "platform/foundation/DebugLog.h"
#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace zd {
namespace {

TEST(DebugLogTest, TracingIsWrittenOnlyAtTheDebugLevel) {
    struct Case {
        const char* level; // null: unset
        bool written;
    };
    for (const Case& c : {Case{nullptr, false}, Case{"", false}, Case{"info", false}, Case{"debug", true}}) {
        SCOPED_TRACE(c.level ? c.level : "(unset)");
        if (c.level) ::setenv("ZENDREL_LOG", c.level, 1);
        else ::unsetenv("ZENDREL_LOG");
        ::testing::internal::CaptureStderr();
        zdebug("big: %s small: %s", "a.jpg", "a-small.jpg");
        zlog("Demo forum %s", "http://127.0.0.1:1");
        const std::string written = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(written.find("big: a.jpg small: a-small.jpg") != std::string::npos, c.written) << written;
        EXPECT_NE(written.find("Demo forum http://127.0.0.1:1"), std::string::npos) << written;
        EXPECT_EQ(debugLogging(), c.written);
    }
    ::unsetenv("ZENDREL_LOG");
}

} // namespace
} // namespace zd
