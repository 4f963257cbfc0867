// Any bytes as a stored archive in JSON (a saved chart, the composer's
// saved recipients). An archive is read whole or refused; what is read
// archives and reads back, and archiving that again gives the same
// archive.
//
// An input of the fuzzer's length spells out a chain of a few hundred
// layers at most, so an input that starts with "~" and a count (up to
// 20000) has the archive after it wrapped in that many plain layers, each
// the only sublayer of the one before and the last holding the archive's
// root: a chain past the unarchiver's depth must be refused with a reason,
// never read until the stack runs out.
#include "charts/CHPlot.h"
#include "charts/CHTheme.h"
#include "charts/CHXYGraph.h"
#include "core/codecs/JSONAdditions.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr size_t kMostWrappers = 20000;

// The count after a leading "~", its digits taken off the text.
size_t wrappersAsked(std::string_view& text) {
    if (!text.starts_with('~')) return 0;
    text.remove_prefix(1);
    size_t count = 0;
    while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
        count = std::min(kMostWrappers, count * 10 + size_t(text.front() - '0'));
        text.remove_prefix(1);
    }
    return count;
}

// The archive with `count` layers around its root, appended after its own
// objects so that its references still hold.
void wrap(zd::Value& archive, size_t count) {
    if (count == 0 || !archive["$objects"].isArray() || !archive["$top"].isDictionary()) return;
    const zd::Value innermost = archive["$top"]["root"];
    zd::Array& objects = archive.mutableDictionary()["$objects"].mutableArray();
    const auto first = static_cast<std::int64_t>(objects.size());
    for (size_t i = 0; i < count; ++i) {
        const zd::Value sublayer = i + 1 < count ? zd::Value(zd::Dictionary{{"$ref", first + std::int64_t(i) + 1}}) : innermost;
        objects.push_back(zd::Dictionary{
            {"$class", "CHLayer"},
            {"keys", zd::Dictionary{{"CALayer.sublayers", zd::Dictionary{{"$refs", zd::Array{sublayer}}}}}}});
    }
    archive.mutableDictionary()["$top"].set("root", zd::Dictionary{{"$ref", first}});
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A themed graph with a plot brings every chart class and its reader
    // into the program.
    auto graph = zd::CHXYGraph::graphWithFrame(zd::CGRectMake(0, 0, 200, 150));
    graph->applyTheme(zd::CHTheme::themeNamed(zd::kCHSlateTheme));
    graph->addPlot(zd::make<zd::CHPlot>());
    (void)zd::NSKeyedArchiver::archivedValueWithRootObject(graph);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t wrappers = wrappersAsked(text);
    std::optional<zd::Value> archive = zd::JSONValue(text);
    if (!archive) return 0;
    wrap(*archive, wrappers);
    std::string error;
    zd::Ref<zd::Object> object = zd::NSKeyedUnarchiver::unarchiveObjectWithValue(*archive, &error);
    // A reason only when refused (an archive of no object reads as null
    // without one), and always for a chain deeper than the reader goes.
    if (object && !error.empty()) std::abort();
    if (wrappers > zd::NSKeyedUnarchiver::MaximumDepth && (object || error.empty())) std::abort();
    if (!object) return 0;

    const zd::Value first = zd::NSKeyedArchiver::archivedValueWithRootObject(object);
    zd::Ref<zd::Object> copy = zd::NSKeyedUnarchiver::unarchiveObjectWithValue(first, &error);
    if (!copy) std::abort();
    if (!(zd::NSKeyedArchiver::archivedValueWithRootObject(copy) == first)) std::abort();
    return 0;
}
