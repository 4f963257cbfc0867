// The forum engine and add-on version that a forum's login reply reports,
// and the tests screens make on them.
//
// The add-on names its engine with a code ("vb38", "phpbb30", "xen10",
// "mybb16", "ipb3") and its own version as a dotted string. Screens gate
// features on a minimum add-on version per engine and build a post's
// permanent address in the engine's own form. The data manager answers the
// same questions for the current forum (isVB(), featureSupported(), ...);
// these functions are the logic behind them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zd {

enum class ForumEngine { Unknown, VBulletin, PhpBB, XenForo, MyBB, IPBoard };

// Exact, case-sensitive match of an engine code; Unknown for anything else.
ForumEngine forumEngineForCode(std::string_view code);
// 36, 37, 38, 40 or 41 for the vBulletin codes, otherwise -1.
int vBulletinVersionForCode(std::string_view code);

// Compares dotted versions: 1 when v1 is the later, -1 when v2 is, 0 when
// equal. Trailing ".0" parts don't count (1.5 equals 1.5.0), parts compare
// as integers (1.10 is after 1.9), a part that isn't a number counts as 0.
// An empty v1 stands for a missing version and compares as the later.
int versionCompare(std::string_view v1, std::string_view v2);

// The least add-on version a feature needs on each engine (every vBulletin
// code shares the first).
struct FeatureVersions {
    std::string_view vBulletin;
    std::string_view phpBB;
    std::string_view xenForo;
    std::string_view myBB;
    std::string_view ipBoard;
};

// True when the add-on of a forum on `engineCode` is at least the minimum
// given for that engine; false for an unknown engine.
bool featureSupported(std::string_view engineCode, std::string_view addonVersion, const FeatureVersions& minimums);

// A post's permanent address on a forum whose base address is `base`: the
// vBulletin and phpBB form from the post id alone, the MyBB and IP.Board
// form with the thread id. Empty for other engines, and for an empty base.
std::string generatePostURL(std::string_view engineCode, std::string_view base, std::int64_t postID);
std::string generatePostURL(std::string_view engineCode, std::string_view base, std::int64_t postID,
                            std::int64_t threadID);

} // namespace zd
