// Any bytes as a stored archive in JSON (a saved chart, the composer's
// saved recipients). An archive is read whole or refused; what is read
// archives and reads back, and archiving that again gives the same
// archive.
#include "charts/CHPlot.h"
#include "charts/CHTheme.h"
#include "charts/CHXYGraph.h"
#include "core/codecs/JSONAdditions.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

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
    std::optional<zd::Value> archive = zd::JSONValue(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!archive) return 0;
    std::string error;
    zd::Ref<zd::Object> object = zd::NSKeyedUnarchiver::unarchiveObjectWithValue(*archive, &error);
    // A reason only when refused (an archive of no object reads as null
    // without one).
    if (object && !error.empty()) std::abort();
    if (!object) return 0;

    const zd::Value first = zd::NSKeyedArchiver::archivedValueWithRootObject(object);
    zd::Ref<zd::Object> copy = zd::NSKeyedUnarchiver::unarchiveObjectWithValue(first, &error);
    if (!copy) std::abort();
    if (!(zd::NSKeyedArchiver::archivedValueWithRootObject(copy) == first)) std::abort();
    return 0;
}
