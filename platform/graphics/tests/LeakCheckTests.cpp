// Under the sanitizers, the leak checker finds what a program leaks and has
// nothing to say of what the font libraries keep for the life of the
// process: their allocations are marked as not leaked as they are made, not
// matched against the suppressions at exit, which starts a symbolizer.
#include "platform/graphics/CGContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define ZD_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZD_LEAK_CHECKER 1
#endif
#endif
#ifdef ZD_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <unistd.h>

using namespace zd;

namespace {

#ifdef ZD_LEAK_CHECKER
// What a leak check now says, and whether it found a leak.
std::pair<bool, std::string> checkForLeaks() {
    std::FILE* report = std::tmpfile();
    const int savedError = dup(STDERR_FILENO);
    dup2(fileno(report), STDERR_FILENO);
    const bool found = __lsan_do_recoverable_leak_check() != 0;
    dup2(savedError, STDERR_FILENO);
    close(savedError);
    std::string said(size_t(std::ftell(report)), '\0');
    std::rewind(report);
    said.resize(std::fread(said.data(), 1, said.size(), report));
    std::fclose(report);
    return {found, said};
}
#endif

} // namespace

TEST(LeakCheckTest, TextDrawnLeavesNothingToMatchAndALeakIsStillFound) {
#ifndef ZD_LEAK_CHECKER
    GTEST_SKIP() << "the leak checker comes with the address sanitizer";
#else
    // Scripts that send fontconfig looking for other fonts.
    auto context = CGContext::createImageContext(CGSizeMake(320, 200), false, 1);
    UIGraphicsPushContext(context);
    drawInRect("Hello שלום مرحبا नमस्ते สวัสดี 你好 🙂", CGRectMake(0, 0, 320, 200), UIFont::systemFontOfSize(17));
    UIGraphicsPopContext();

    const auto [foundAfterText, saidAfterText] = checkForLeaks();
    EXPECT_FALSE(foundAfterText) << saidAfterText;
    EXPECT_EQ(saidAfterText.find("Suppressions used"), std::string::npos) << saidAfterText;

    // Made on a thread of its own, so that no copy of the address is left
    // on this thread's stack, and kept only in a form the checker cannot
    // read as an address, to be freed before the program's own check.
    constexpr uintptr_t kMask = 0x5a5a5a5a5a5a5a5a;
    static uintptr_t hidden = 0;
    std::thread([] {
        void* lost = std::malloc(77);
        std::memset(lost, 1, 77);
        hidden = reinterpret_cast<uintptr_t>(lost) ^ kMask;
    }).join();
    const auto [found, said] = checkForLeaks();
    std::free(reinterpret_cast<void*>(hidden ^ kMask));
    EXPECT_TRUE(found);
    EXPECT_NE(said.find("77 byte(s)"), std::string::npos) << said;
    EXPECT_EQ(said.find("libfontconfig"), std::string::npos) << said;
#endif
}
