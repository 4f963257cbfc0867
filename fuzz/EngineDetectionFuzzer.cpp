// Any bytes as the engine code and add-on version a login reply reports,
// with a second version to compare: comparing is an order (answers -1, 0 or
// 1, the reverse comparison the opposite, a version equal to itself and to
// itself with ".0" added), a feature is supported exactly as the comparison
// with its minimum says, and a post address starts with the forum's.
#include "core/state/EngineDetection.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // Fields apart by newlines: code, version, other version.
    std::string_view fields[3];
    for (std::string_view& field : fields) {
        size_t end = text.find('\n');
        field = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    const auto [code, version, other] = fields;

    const int forward = zd::versionCompare(version, other);
    if (forward < -1 || forward > 1) std::abort();
    if (!version.empty() && !other.empty() && zd::versionCompare(other, version) != -forward) std::abort();
    if (!version.empty()) {
        if (zd::versionCompare(version, version) != 0) std::abort();
        if (zd::versionCompare(version, std::string(version) + ".0") != 0) std::abort();
    }
    if (zd::versionCompare("", other) != 1) std::abort();

    const zd::ForumEngine engine = zd::forumEngineForCode(code);
    if ((zd::vBulletinVersionForCode(code) != -1) != (engine == zd::ForumEngine::VBulletin)) std::abort();
    const zd::FeatureVersions minimums{other, other, other, other, other};
    const bool expected = engine != zd::ForumEngine::Unknown && zd::versionCompare(other, version) <= 0;
    if (zd::featureSupported(code, version, minimums) != expected) std::abort();

    const std::string base = "https://forum.example/board";
    const auto id = static_cast<std::int64_t>(size) - 7;
    for (const std::string& address : {zd::generatePostURL(code, base, id), zd::generatePostURL(code, base, id, 3)})
        if (!address.empty() && (!address.starts_with(base + "/") || address.find(std::to_string(id)) == std::string::npos))
            std::abort();
    if (!zd::generatePostURL(code, "", id).empty()) std::abort();
    return 0;
}
