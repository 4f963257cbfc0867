/*
 * Checks how short engine codes map to forum engines, how dotted version strings are ordered,
 * which add-on versions unlock a feature, and which address leads to a single post. Each test runs
 * through a table of rows and puts the current row into the failure message with SCOPED_TRACE, so
 * a failing row is named and the rest still run. The tests share no state and can run in any
 * order.
 */
#include "core/state/EngineDetection.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

TEST(EngineDetection, EngineCodesMatchExactly) {
    struct Case {
        std::string_view code;
        ForumEngine engine;
        int vb;
    };
    // Codes match as whole strings, with case: "VB41", "vb41 " with a trailing blank and the bare
    // "ipb" are all Unknown. So is "vb39", which means a new vBulletin release needs its own
    // entry. The version is -1 for whatever is not a known vBulletin code.
    const Case cases[] = {
        {"vb36", ForumEngine::VBulletin, 36}, {"vb37", ForumEngine::VBulletin, 37},
        {"vb38", ForumEngine::VBulletin, 38}, {"vb40", ForumEngine::VBulletin, 40},
        {"vb41", ForumEngine::VBulletin, 41}, {"phpbb30", ForumEngine::PhpBB, -1},
        {"xen10", ForumEngine::XenForo, -1},  {"mybb16", ForumEngine::MyBB, -1},
        {"ipb3", ForumEngine::IPBoard, -1},   {"VB41", ForumEngine::Unknown, -1},
        {"vb39", ForumEngine::Unknown, -1},   {"vb41 ", ForumEngine::Unknown, -1},
        {"ipb", ForumEngine::Unknown, -1},    {"", ForumEngine::Unknown, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code));
        EXPECT_EQ(forumEngineForCode(c.code), c.engine);
        EXPECT_EQ(vBulletinVersionForCode(c.code), c.vb);
    }
}

TEST(EngineDetection, VersionCompare) {
    struct Case {
        std::string_view a, b;
        int expected;
    };
    // Parts compare as numbers, so 1.6.10 is above 1.6.2, and missing parts count as zero, so 1.6
    // equals 1.6.0.0. An empty part or "x" counts as zero too, and "2b" as 2. An empty version
    // gives 1 on either side, so swapping the arguments does not flip the sign there.
    const Case cases[] = {
        {"1.6.2", "1.6.10", -1}, {"1.6", "1.6.0.0", 0}, {"", "1.0", 1},     {"1.7", "1.6.9", 1},
        {"1.5", "1.5.0", 0},     {"1.10", "1.9", 1},    {"1.6", "1.6.1", -1}, {"2.0.0", "2", 0},
        {"1.10", "1.1", 1},      {"1.0.4", "1.0.5", -1}, {"1.0.6", "1.0.5", 1}, {"1.x.2", "1.0.2", 0},
        {"1.2b", "1.2", 0},      {"1.0", "", 1},        {"0", "0.0", 0},     {"1..2", "1.0.2", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + std::string(c.b));
        EXPECT_EQ(versionCompare(c.a, c.b), c.expected);
    }
}

TEST(EngineDetection, FeatureGatesUseTheAddonVersionOfTheEngine) {
    // The minimums stand in the order vBulletin, phpBB, XenForo, MyBB, IPBoard, as the rows below
    // show: xen10 is held to the third value, mybb16 to the fourth.
    const FeatureVersions share{"1.6.2", "1.2.2", "1.0.4", "1.0.0", "1.0.0"};
    const FeatureVersions search{"1.6.2", "1.2.3", "1.0.6", "1.0.0", "1.0.0"};
    const FeatureVersions subscriptions{"1.7.0", "1.3.0", "1.1.0", "1.1.0", "1.0.0"};
    struct Case {
        std::string_view engine, version;
        const FeatureVersions& gate;
        bool expected;
    };
    // A version equal to the minimum passes: xen10 1.0.6 clears the search gate of 1.0.6, while
    // 1.0.5 does not. An unknown engine fails even at 9.9. The empty version needs a refusal of
    // its own, since versionCompare("", "1.0") is 1 and a plain "at least" test would let it in.
    const Case cases[] = {
        {"xen10", "1.0.5", share, true},          {"xen10", "1.0.5", search, false},
        {"xen10", "1.0.6", search, true},         {"vb36", "1.6.2", share, true},
        {"vb41", "1.6.1", share, false},          {"vb41", "1.7", subscriptions, true},
        {"phpbb30", "1.2.2", search, false},      {"phpbb30", "1.3", subscriptions, true},
        {"mybb16", "1.0", share, true},           {"mybb16", "1.0.9", subscriptions, false},
        {"ipb3", "1.0", subscriptions, true},     {"smf20", "9.9", share, false},
        {"", "1.0", share, false},                {"vb38", "", share, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.engine) + " " + std::string(c.version));
        EXPECT_EQ(featureSupported(c.engine, c.version, c.gate), c.expected);
    }
}

TEST(EngineDetection, PostAddressesPerEngine) {
    const std::string base = "http://forum.example";
    struct Case {
        std::string_view engine;
        std::string byPost, byThread;
    };
    // An engine answers one of the two calls and gives an empty string for the other: vBulletin
    // and phpBB find a post by its id alone, MyBB and IPBoard want the thread id as well. XenForo
    // answers neither.
    const Case cases[] = {
        {"vb41", base + "/showthread.php?p=42", ""},
        {"vb36", base + "/showthread.php?p=42", ""},
        {"phpbb30", base + "/viewtopic.php?p=42", ""},
        {"mybb16", "", base + "/showthread.php?tid=7&pid=42#pid42"},
        {"ipb3", "", base + "/index.php?/topic/7-/page__view__findpost__p__42"},
        {"xen10", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.engine));
        EXPECT_EQ(generatePostURL(c.engine, base, 42), c.byPost);
        EXPECT_EQ(generatePostURL(c.engine, base, 42, 7), c.byThread);
    }
    // Without a forum address there is no permanent address to build.
    EXPECT_EQ(generatePostURL("vb41", "", 42), "");
    EXPECT_EQ(generatePostURL("ipb3", "", 42, 7), "");
}

} // namespace
} // namespace zd
