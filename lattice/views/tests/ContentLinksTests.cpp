// A link a person taps in content opens without a word on the terminal; the
// trace of it is a developer's, and a refusal is always logged.
#include "lattice/views/LTContentLinks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace zd {
namespace {

TEST(ContentLinksTest, AnOpenedLinkIsTracedOnlyAtTheDebugLevel) {
    std::vector<std::string> opened;
    LTSetContentLinkHandler([&](const std::string& URL) { opened.push_back(URL); });
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug" : "default level");
        if (debug) ::setenv("ZENDREL_LOG", "debug", 1);
        else ::unsetenv("ZENDREL_LOG");
        ::testing::internal::CaptureStderr();
        LTOpenContentURL("https://example.org/a?b=1");
        LTOpenContentURL("zd://unmarked/1");
        const std::string written = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(written.find("Opening: https://example.org/a?b=1") != std::string::npos, debug) << written;
        EXPECT_NE(written.find("Refusing to open a link from content: zd://unmarked/1"), std::string::npos) << written;
    }
    ::unsetenv("ZENDREL_LOG");
    LTSetContentLinkHandler(nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/a?b=1", "https://example.org/a?b=1"}));
}

} // namespace
} // namespace zd
