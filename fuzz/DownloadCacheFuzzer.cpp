// Any bytes as a stored reply's header file in the download cache (a file
// a crash or another version may have left). Reading it gives fields the
// file format can hold, which written out as that format read back the
// same, and deciding whether the reply is current reads its dates safely.
#include "net/NKDownloadCache.h"
#include "net/NKHTTPRequest.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"
#include "platform/net/URL.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace {

struct Cache {
    zd::Ref<zd::NKDownloadCache> cache = zd::make<zd::NKDownloadCache>();
    zd::Ref<zd::NKHTTPRequest> request = zd::NKHTTPRequest::requestWithURL(*zd::URL::parse("http://forum.example/t"));
    std::string headersPath, folder;

    Cache() {
        char scratch[] = "/tmp/zd-fuzz-cache-XXXXXX";
        if (!mkdtemp(scratch)) std::abort();
        cache->setStoragePath(scratch);
        folder = zd::Paths::join(scratch, zd::NKDownloadCache::SessionStoreFolder);
        const std::string base = zd::Paths::join(folder, zd::NKDownloadCache::keyForRequest(*request));
        headersPath = base + ".cachedheaders";
        if (!zd::FileManager::writeAtomically(base + ".cacheddata", "body")) std::abort();
    }
    ~Cache() { cache->clearCachedResponsesForStoragePolicy(zd::NKCacheForSessionDurationCacheStoragePolicy); }

    std::optional<zd::HTTPHeaders> read(std::string_view file) {
        // Written plainly: the atomic write's flush to disk would make this
        // target a hundred times slower.
        std::ofstream(headersPath, std::ios::binary | std::ios::trunc).write(file.data(), std::streamsize(file.size()));
        return cache->cachedHeadersForRequest(*request);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static Cache cache;
    std::optional<zd::HTTPHeaders> headers = cache.read(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!headers) std::abort();  // the file is there: it reads, however damaged
    std::string file;
    for (const auto& [name, value] : headers->fields()) {
        if (name.empty() || name.find_first_of(":\n") != std::string::npos || value.find('\n') != std::string::npos)
            std::abort();
        file += name + ": " + value + "\n";
    }
    std::optional<zd::HTTPHeaders> again = cache.read(file);
    if (!again || !(*again == *headers)) std::abort();
    cache.read(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)cache.cache->isCachedDataCurrentForRequest(*cache.request);
    return 0;
}
