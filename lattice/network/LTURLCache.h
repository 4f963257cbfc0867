// LTURLCache: what the cached loader fetched, kept for the next time.
//
// Decoded images stay in memory, keyed by URL, oldest evicted first under a
// budget of bytes (their pixels' size, 32 MiB unless changed) and an
// optional pixel budget; an image taking more than half the byte budget
// stays out unless a store is forced. Reply bodies go to disk, one file per
// cache key (the MD5 of the URL, never the URL's own text), the file's date
// being the entry's age, with an optional ETag per key in the "etag"
// subfolder. Bodies are written behind the load by a thread of the cache's
// own: until a write lands its bytes are answered from memory, so a read
// never misses what was stored, and every other disk operation on a key
// waits for (or takes over) that key's write. It also resolves "bundle://"
// and "documents://" URLs to images, confined to their folders. One shared
// cache, "Lattice" under the caches folder, serves the application; main
// thread only, apart from the writer.
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace zd {

class UIImage;

class LTURLCache : public Object {
public:
    // Bytes of decoded pixels kept in memory unless changed.
    static constexpr std::uint64_t DefaultMaxByteCount = 32 * 1024 * 1024;

    // The shared cache is named "Lattice".
    LTURLCache();
    explicit LTURLCache(std::string name);
    // Lets the writes still pending land first.
    ~LTURLCache() override;

    static const Ref<LTURLCache>& sharedCache();
    static void setSharedCache(Ref<LTURLCache> cache);
    static Ref<LTURLCache> cacheWithName(const std::string& name);
    static std::string cachePathWithName(std::string_view name);
    static bool createPathIfNecessary(const std::string& path);
    static std::string doubleImageURLPath(std::string_view path);

    bool disableDiskCache() const { return disableDiskCache_; }
    void setDisableDiskCache(bool disable) { disableDiskCache_ = disable; }
    bool disableImageCache() const { return disableImageCache_; }
    void setDisableImageCache(bool disable) { disableImageCache_ = disable; }
    const std::string& cachePath() const { return cachePath_; }
    void setCachePath(std::string path);
    std::string etagCachePath() const;
    std::uint32_t maxPixelCount() const { return maxPixelCount_; }
    void setMaxPixelCount(std::uint32_t count) { maxPixelCount_ = count; }
    // 0: no byte budget (and no image too large to keep).
    std::uint64_t maxByteCount() const { return maxByteCount_; }
    void setMaxByteCount(std::uint64_t bytes);
    double invalidationAge() const { return invalidationAge_; }
    void setInvalidationAge(double seconds) { invalidationAge_ = seconds; }

    std::string keyForURL(std::string_view url) const;
    std::string cachePathForURL(std::string_view url) const;
    std::string cachePathForKey(std::string_view key) const;
    std::string etagCachePathForKey(std::string_view key) const;

    // Disk entries. An age of infinity accepts any file.
    bool hasDataForURL(std::string_view url) const;
    bool hasDataForKey(std::string_view key, double expires) const;
    std::optional<Data> dataForURL(std::string_view url) const;
    std::optional<Data> dataForURL(std::string_view url, double expires, Date* timestamp) const;
    std::optional<Data> dataForKey(std::string_view key, double expires, Date* timestamp) const;
    void storeData(const Data& data, std::string_view url) { storeDataForKey(data, keyForURL(url)); }
    void storeDataForKey(const Data& data, std::string_view key);
    // The same without copying the bytes; the writer shares them.
    void storeDataForKey(std::shared_ptr<const Data> data, std::string_view key);
    // Blocks until every write stored so far has landed on disk or failed.
    void waitForPendingWrites();
    void storeEtag(std::string_view etag, std::string_view key);
    std::optional<std::string> etagForKey(std::string_view key) const;

    // Images, with the local URL forms.
    Ref<UIImage> imageForURL(std::string_view url) { return imageForURL(url, true); }
    Ref<UIImage> imageForURL(std::string_view url, bool fromDisk);
    bool hasImageForURL(std::string_view url, bool fromDisk) const;
    void storeImage(const Ref<UIImage>& image, std::string_view url, bool force = false);

    void removeURL(std::string_view url, bool fromDisk);
    void removeKey(std::string_view key);
    void removeAll(bool fromDisk);
    void invalidateURL(std::string_view url) { invalidateKey(keyForURL(url)); }
    void invalidateKey(std::string_view key);
    void invalidateAll();
    void logMemoryUsage() const {}

    // Temporary entries, "temp:N".
    std::string createTemporaryURL();
    std::string createUniqueTemporaryURL();
    std::string storeTemporaryData(const Data& data);
    std::string storeTemporaryImage(const Ref<UIImage>& image, bool toDisk);
    // A "file://" URL of an existing file, moved under a temporary URL.
    std::optional<std::string> storeTemporaryFile(std::string_view fileURL);
    void moveDataFromPath(const std::string& path, std::string_view url);
    std::string moveDataFromPathToTemporaryURL(const std::string& path);
    void moveDataForURL(std::string_view oldURL, std::string_view newURL);

    std::uint32_t totalPixelCount() const { return totalPixelCount_; }
    std::uint64_t totalByteCount() const { return totalByteCount_; }

private:
    class Writer;

    bool overBudget() const;
    void expireImagesFromMemory();
    void forgetImage(std::string_view url);
    Writer& writer();
    // Whether the folder may hold the key's file. Its names are read once,
    // on first use, and then kept by this object's own stores, moves and
    // removals, so a key it never saw costs no system call. A file another
    // program put there since reads as missing: one download more, never a
    // wrong answer.
    bool mayHaveFile(std::string_view key) const;
    void noteFile(std::string_view key, bool present);
    // The names, read from the folder the first time; filesMutex_ held.
    std::unordered_set<std::string>& knownFiles() const;
    void forgetFiles(bool folderEmptied);

    std::string name_;
    std::string cachePath_;
    std::unordered_map<std::string, Ref<UIImage>> imageCache_;
    std::deque<std::string> imageSortedList_;
    std::uint32_t totalPixelCount_ = 0;
    std::uint32_t maxPixelCount_ = 0;
    std::uint64_t totalByteCount_ = 0;
    std::uint64_t maxByteCount_ = DefaultMaxByteCount;
    std::unique_ptr<Writer> writer_;
    mutable std::mutex filesMutex_;
    mutable std::optional<std::unordered_set<std::string>> files_;
    double invalidationAge_ = 86400;
    bool disableDiskCache_ = false;
    bool disableImageCache_ = false;
    ObservationToken memoryWarning_;
};

// The file a "bundle://" or "documents://" URL names; empty for other URLs
// and for names that would leave their folder.
std::string LTPathForLocalURL(std::string_view url);

} // namespace zd
