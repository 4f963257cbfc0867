/*
 * Turns an engine code into an engine and, for vBulletin, a version number by looking it up in one
 * fixed table, and builds feature tests and post addresses on that lookup. A feature test picks
 * the minimum for the engine and compares it with the add-on's version part by part. A post
 * address is a format chosen by the engine, and an engine that the chosen overload has no format
 * for gives an empty string. Nothing here keeps state, so calls may come in any order.
 */
#include "core/state/EngineDetection.h"

#include "platform/foundation/Log.h"

#include <charconv>
#include <vector>

namespace zd {
namespace {

struct EngineCode {
    std::string_view code;
    ForumEngine engine;
    // -1 for engines other than vBulletin, which vBulletinVersionForCode() passes on as it is.
    int vBulletinVersion;
};

constexpr EngineCode kEngineCodes[] = {
    {"vb36", ForumEngine::VBulletin, 36}, {"vb37", ForumEngine::VBulletin, 37},
    {"vb38", ForumEngine::VBulletin, 38}, {"vb40", ForumEngine::VBulletin, 40},
    {"vb41", ForumEngine::VBulletin, 41}, {"phpbb30", ForumEngine::PhpBB, -1},
    {"xen10", ForumEngine::XenForo, -1},  {"mybb16", ForumEngine::MyBB, -1},
    {"ipb3", ForumEngine::IPBoard, -1},
};

const EngineCode* findCode(std::string_view code) {
    for (const EngineCode& entry : kEngineCodes)
        if (entry.code == code) return &entry;
    return nullptr;
}

std::vector<std::string_view> versionParts(std::string_view version) {
    while (version.size() >= 2 && version.ends_with(".0")) version.remove_suffix(2);
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        size_t dot = version.find('.', start);
        parts.push_back(version.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

// The leading integer of a part ("12" 12, "3b" 3, "x" 0), as the platform's
// integer reading of a string gives it.
long long partValue(std::string_view part) {
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over by
    // hand. When it finds no number it leaves value at 0.
    size_t i = 0;
    while (i < part.size() && (part[i] == ' ' || part[i] == '\t')) ++i;
    if (i < part.size() && part[i] == '+') ++i;
    long long value = 0;
    std::from_chars(part.data() + i, part.data() + part.size(), value);
    return value;
}

} // namespace

ForumEngine forumEngineForCode(std::string_view code) {
    const EngineCode* entry = findCode(code);
    return entry ? entry->engine : ForumEngine::Unknown;
}

int vBulletinVersionForCode(std::string_view code) {
    const EngineCode* entry = findCode(code);
    return entry ? entry->vBulletinVersion : -1;
}

int versionCompare(std::string_view v1, std::string_view v2) {
    // This lets featureSupported() treat a feature without a minimum as unsupported, since it
    // passes the minimum as v1.
    if (v1.empty()) return 1;
    std::vector<std::string_view> first = versionParts(v1);
    std::vector<std::string_view> second = versionParts(v2);
    for (size_t i = 0; i < first.size(); ++i) {
        // All parts so far were equal and v1 still has more, so it is the later one: 1.5.2 against
        // 1.5 ends here with 1.
        if (i >= second.size()) return 1;
        long long a = partValue(first[i]), b = partValue(second[i]);
        if (a != b) return a > b ? 1 : -1;
    }
    return second.size() > first.size() ? -1 : 0;
}

bool featureSupported(std::string_view engineCode, std::string_view addonVersion, const FeatureVersions& minimums) {
    std::string_view minimum;
    switch (forumEngineForCode(engineCode)) {
    case ForumEngine::VBulletin: minimum = minimums.vBulletin; break;
    case ForumEngine::PhpBB: minimum = minimums.phpBB; break;
    case ForumEngine::XenForo: minimum = minimums.xenForo; break;
    case ForumEngine::MyBB: minimum = minimums.myBB; break;
    case ForumEngine::IPBoard: minimum = minimums.ipBoard; break;
    case ForumEngine::Unknown: return false;
    }
    // The minimum goes first, so the order of the arguments matters: minimum "1.9" against add-on
    // "1.10" compares 9 with 10, gives -1, and the feature is supported. An empty add-on version
    // reads as 0 and falls short of a minimum such as "1.2".
    return versionCompare(minimum, addonVersion) <= 0;
}

std::string generatePostURL(std::string_view engineCode, std::string_view base, std::int64_t postID) {
    if (base.empty()) return {};
    std::string root(base);
    // The cast matches %lld on platforms where std::int64_t is a long.
    auto id = static_cast<long long>(postID);
    switch (forumEngineForCode(engineCode)) {
    case ForumEngine::VBulletin: return format("%s/showthread.php?p=%lld", root.c_str(), id);
    case ForumEngine::PhpBB: return format("%s/viewtopic.php?p=%lld", root.c_str(), id);
    default: return {};
    }
}

std::string generatePostURL(std::string_view engineCode, std::string_view base, std::int64_t postID,
                            std::int64_t threadID) {
    if (base.empty()) return {};
    std::string root(base);
    auto post = static_cast<long long>(postID);
    auto thread = static_cast<long long>(threadID);
    // Only the engines whose address needs the thread id are answered here; vBulletin and phpBB
    // get an empty string and must go through the overload without a thread.
    switch (forumEngineForCode(engineCode)) {
    case ForumEngine::MyBB:
        return format("%s/showthread.php?tid=%lld&pid=%lld#pid%lld", root.c_str(), thread, post, post);
    case ForumEngine::IPBoard:
        return format("%s/index.php?/topic/%lld-/page__view__findpost__p__%lld", root.c_str(), thread, post);
    default: return {};
    }
}

} // namespace zd
