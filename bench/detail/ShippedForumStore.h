// The forum store the program ships in its bundle. Without it the data
// manager ends the process on its first use (std::exit), so a benchmark
// that makes one looks first and stops with an error naming what is
// missing, before it starts anything.
#pragma once

#include "core/state/ForumStore.h"
#include "platform/foundation/Bundle.h"

#include <filesystem>
#include <string>

namespace zd::bench {

// The error to stop with, or empty when the store is there.
inline std::string missingShippedForumStore() {
    const std::filesystem::path store = std::filesystem::path(Bundle::main().resourcePath()) / ForumStore::ResourceName;
    return std::filesystem::exists(store) ? std::string() : "the bundle has no forum store: " + store.string();
}

} // namespace zd::bench
