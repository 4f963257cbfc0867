/*
 * Keeps decoded images in memory and reply bodies on disk. A stored body first has its key noted
 * among the known file names, then goes to Writer, whose thread writes it beside its target and
 * renames it. Reads ask Writer first, then the known names, then the disk itself. Operations that
 * move, remove or re-date one cache file first settle or drop that file's queued write, so it
 * cannot land later on top of their result. Images follow a separate path, where the map, the
 * eviction list and the two running totals must change together.
 */
#include "lattice/network/LTURLCache.h"

#include "lattice/core/LTCoreFunctions.h"
#include "lattice/core/LTStringAdditions.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/UIImage.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zd {

namespace {

constexpr std::string_view BundlePrefix = "bundle://";
constexpr std::string_view DocumentsPrefix = "documents://";
// Posted by the application object; named here so the cache needs no UI.
constexpr const char* MemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";

// Built on first use, so it does not depend on the order in which globals of other translation
// units are initialised.
Ref<LTURLCache>& sharedSlot() {
    static Ref<LTURLCache> shared;
    return shared;
}

std::unordered_map<std::string, Ref<LTURLCache>>& namedCaches() {
    static std::unordered_map<std::string, Ref<LTURLCache>> caches;
    return caches;
}

// One counter for all caches of the process. It starts at 0 again with each launch, which is why
// createUniqueTemporaryURL() has to check what is already on disk.
int& temporaryCounter() {
    static int counter = 0;
    return counter;
}

// Rounds the area down and clamps it to the 32-bit range: 10.5 by 10.5 is 110.25 and counts as
// 110. The negated comparison also sends a NaN area to 0, which a plain "pixels <= 0" would let
// through to the cast.
std::uint32_t pixelsOf(const UIImage& image) {
    const CGSize size = image.size();
    const double pixels = std::floor(double(size.width) * double(size.height));
    if (!(pixels > 0)) return 0;
    return pixels >= double(std::numeric_limits<std::uint32_t>::max()) ? std::numeric_limits<std::uint32_t>::max()
                                                                         : static_cast<std::uint32_t>(pixels);
}

// What an image holds in memory: its pixels, four bytes each.
std::uint64_t bytesOf(const UIImage& image) {
    // Widened to 64 bits before multiplying, so large dimensions cannot overflow: 1000 by 500
    // gives 2,000,000 bytes. An image with no CGImage behind it counts as 0 and so uses none of
    // the byte budget.
    const Ref<CGImage>& pixels = image.CGImage();
    return pixels ? std::uint64_t(pixels->height()) * std::uint64_t(pixels->width()) * 4 : 0;
}

// True for plain files only. A directory such as the "etag" subfolder, or an empty path, counts as
// absent.
bool fileExists(const std::string& path) {
    bool isDirectory = false;
    return !path.empty() && FileManager::fileExists(path, &isDirectory) && !isDirectory;
}

// Sets the date on every file below the folder, descending into subfolders. A name that has gone
// since the listing is skipped, and an unreadable folder is left as it is.
void touchTree(const std::string& folder, Date date) {
    const auto names = FileManager::contentsOfDirectory(folder);
    if (!names) return;
    for (const std::string& name : *names) {
        const std::string path = Paths::join(folder, name);
        bool isDirectory = false;
        if (!FileManager::fileExists(path, &isDirectory)) continue;
        if (isDirectory) touchTree(path, date);
        else FileManager::setModificationDate(path, date);
    }
}

// An entry appears whole or not at all (written beside, then renamed), but
// is not flushed to the disk: the cache can always load it again, and a
// flush per image would cost more than the download.
bool writeEntry(const std::string& path, const Data& data, Date date) {
    // The temporary file sits in the target's own folder because rename() is atomic only within
    // one file system. Its name is the same for every write of one path in this process, so two
    // writes of the same path must not overlap; settle() waits on writing_ for this reason.
    const std::string temporary = path + std::string(FileManager::TemporarySuffix) + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        // A signal may interrupt the write before any byte went out, so that case is retried. Any
        // other failure leaves written short of the size, and the check below then discards the
        // temporary file.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += size_t(n);
    }
    // The entry's date is its age: stamped from the application's clock.
    const double whole = std::floor(date.seconds);
    // floor() keeps the nanoseconds from going negative, as futimens() requires, even for negative
    // times: 10.75 becomes 10 s and 750,000,000 ns, and -1.25 becomes -2 s and 750,000,000 ns.
    const timespec times[2] = {{time_t(whole), long((date.seconds - whole) * 1e9)},
                               {time_t(whole), long((date.seconds - whole) * 1e9)}};
    // Stamped before the rename, so the entry is never visible under its final name with another
    // age.
    const bool stamped = ::futimens(fd, times) == 0;
    // close() stands first in the condition so that it runs even when the stamping or the writing
    // failed; otherwise the descriptor would leak.
    const bool complete = ::close(fd) == 0 && stamped && written == data.size();
    if (!complete || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

// Writes reply bodies to disk behind the loads, in the order stored, on a
// thread started with the first write. A body stays readable from here
// until its file is in place (or its write failed, which reads as never
// stored, as a synchronous failed write would). A newer store for a file
// replaces the older one not yet written.
class LTURLCache::Writer {
public:
    struct Entry {
        std::shared_ptr<const Data> data;
        Date date;
    };

    // Stopping does not abandon the queue: run() returns only once order_ is empty, so the join
    // waits for the remaining writes. The thread exists only if something was ever stored, hence
    // the joinable() check.
    ~Writer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void store(const std::string& path, std::shared_ptr<const Data> data, Date date) {
        {
            std::lock_guard lock(mutex_);
            // The map keeps only the newest body per path, while order_ gains an entry for each
            // store. The new serial makes older order_ entries for this path stale, and run()
            // skips those.
            pending_[path] = Job{{std::move(data), date}, ++serial_};
            order_.emplace_back(path, serial_);
            // The new thread blocks on mutex_ until this call releases it, and then finds the
            // entry queued. sleeping_ is still false here, so no wake-up is sent.
            if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
            // A busy writer finds the entry when it looks again: waking
            // it costs the storing thread a system call.
            if (!sleeping_) return;
        }
        wake_.notify_one();
    }

    // An entry stays in the map while its file is being written, so a body remains readable until
    // the rename is done. The returned copy shares the bytes, which therefore outlive the removal
    // of the entry.
    std::optional<Entry> find(const std::string& path) const {
        std::lock_guard lock(mutex_);
        if (pending_.empty()) return std::nullopt;
        auto found = pending_.find(path);
        if (found == pending_.end()) return std::nullopt;
        return found->second.entry;
    }

    // The file's pending write done now, on the caller's thread, or waited
    // for when the writer has it in hand; the file is then as a synchronous
    // store would have left it.
    void settle(const std::string& path) {
        std::unique_lock lock(mutex_);
        // writing_ is empty while nothing is being written, so this blocks only when the thread
        // has this very path in hand.
        landed_.wait(lock, [&] { return writing_ != path; });
        auto found = pending_.find(path);
        if (found == pending_.end()) return;
        const Entry entry = std::move(found->second.entry);
        pending_.erase(found);
        // Written without the lock so the thread can go on with other paths. The order_ entry left
        // behind is harmless: run() no longer finds the path in the map and moves on.
        lock.unlock();
        writeEntry(path, *entry.data, entry.date);
    }

    // The file's pending write given up (the file is about to be removed).
    void drop(const std::string& path) {
        std::unique_lock lock(mutex_);
        // Without this wait, a write already under way could rename its file into place after the
        // caller had removed the old one.
        landed_.wait(lock, [&] { return writing_ != path; });
        pending_.erase(path);
    }

    void dropAll() {
        std::unique_lock lock(mutex_);
        // Once this returns, the lock is held and no write is under way, so clearing both
        // containers leaves the thread nothing that could recreate a file.
        landed_.wait(lock, [&] { return writing_.empty(); });
        pending_.clear();
        order_.clear();
    }

    void waitUntilDone() {
        std::unique_lock lock(mutex_);
        // Tests pending_ rather than order_, since order_ may still hold stale entries that lead
        // to no write. With nothing stored it returns at once, even if the thread was never
        // started.
        landed_.wait(lock, [&] { return pending_.empty() && writing_.empty(); });
    }

private:
    struct Job {
        Entry entry;
        std::uint64_t serial = 0;
    };

    void run() {
        std::unique_lock lock(mutex_);
        const auto due = [&] { return stopping_ || !order_.empty(); };
        for (;;) {
            // Stores come in bursts as loads end. Staying awake a moment
            // after the last one, unseen by store(), spares each storing
            // thread a wake-up call; what comes meanwhile waits at most
            // that long, readable from memory.
            if (!due()) wake_.wait_for(lock, Linger, due);
            // Set and cleared under mutex_, the lock under which store() reads it. The wait tests
            // its condition before sleeping, so an entry queued during the linger is seen and no
            // wake-up is lost.
            sleeping_ = true;
            wake_.wait(lock, due);
            sleeping_ = false;
            // The wait ends only when stopping or when there is work, so an empty queue here means
            // stopping with everything handled.
            if (order_.empty()) return;
            auto [path, serial] = std::move(order_.front());
            order_.pop_front();
            // The serial tells whether this turn is still current. Storing A, B and A again queues
            // A1, B2 and A3; A1 is skipped because the map holds serial 3, then B is written, then
            // the newer A.
            auto found = pending_.find(path);
            // Replaced by a newer store, settled or dropped meanwhile.
            if (found == pending_.end() || found->second.serial != serial) continue;
            const Entry entry = found->second.entry;
            // Names the path for settle() and drop() while the lock is released, so that stores
            // and reads need not wait for the disk.
            writing_ = path;
            lock.unlock();
            writeEntry(path, *entry.data, entry.date);
            lock.lock();
            writing_.clear();
            found = pending_.find(path);
            // A newer store for the same path may have replaced the entry during the write. It
            // carries another serial, must stay readable, and has its own turn in order_.
            if (found != pending_.end() && found->second.serial == serial) pending_.erase(found);
            landed_.notify_all();
        }
    }

    static constexpr std::chrono::milliseconds Linger{2};

    // Guards all the mutable state below. landed_ is notified after each write, whether it
    // succeeded or not, because waiters need to know that it ended.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable landed_;
    std::unordered_map<std::string, Job> pending_;
    std::deque<std::pair<std::string, std::uint64_t>> order_;
    std::string writing_;
    std::uint64_t serial_ = 0;
    bool sleeping_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

std::string LTPathForLocalURL(std::string_view url) {
    if (url.starts_with(BundlePrefix)) return LTPathForBundleResource(url.substr(BundlePrefix.size()));
    if (url.starts_with(DocumentsPrefix)) return LTPathForDocumentsResource(url.substr(DocumentsPrefix.size()));
    return {};
}

LTURLCache::LTURLCache() : LTURLCache("Lattice") {}

// cachePath_ is computed from name_, so name_ has to stay declared before it in the class.
// Computing the path also creates the cache folder and its "etag" subfolder.
LTURLCache::LTURLCache(std::string name)
    : name_(std::move(name)), cachePath_(cachePathWithName(name_)), writer_(std::make_unique<Writer>()) {
    // A memory warning gives up the decoded images only; files on disk and queued writes are kept.
    memoryWarning_ = NotificationCenter::defaultCenter().observe(MemoryWarningNotification, [this](const Notification&) {
        removeAll(false);
    });
}

LTURLCache::~LTURLCache() { writer_->waitUntilDone(); }

LTURLCache::Writer& LTURLCache::writer() { return *writer_; }

const Ref<LTURLCache>& LTURLCache::sharedCache() {
    Ref<LTURLCache>& shared = sharedSlot();
    if (!shared) shared = make<LTURLCache>();
    return shared;
}

// A null cache is allowed: the next sharedCache() call then makes a default one. The reference
// sharedCache() returns is to the slot itself, so a caller that keeps it sees the replacement.
void LTURLCache::setSharedCache(Ref<LTURLCache> cache) { sharedSlot() = std::move(cache); }

// The map holds a strong reference, so a named cache lives on after its callers drop it, and the
// same name gives the same object again.
Ref<LTURLCache> LTURLCache::cacheWithName(const std::string& name) {
    Ref<LTURLCache>& cache = namedCaches()[name];
    if (!cache) cache = make<LTURLCache>(name);
    return cache;
}

std::string LTURLCache::cachePathWithName(std::string_view name) {
    const std::string caches = Paths::cachesDirectory();
    const std::string path = Paths::join(caches, name);
    createPathIfNecessary(caches);
    createPathIfNecessary(path);
    createPathIfNecessary(Paths::join(path, "etag"));
    return path;
}

bool LTURLCache::createPathIfNecessary(const std::string& path) {
    if (FileManager::fileExists(path)) return true;
    return FileManager::createDirectory(path, true);
}

std::string LTURLCache::doubleImageURLPath(std::string_view path) {
    if (path.starts_with('.')) return std::string(path);
    const std::string extension = Paths::extension(path);
    std::string result(path.substr(0, extension.empty() ? path.size() : path.size() - extension.size() - 1));
    result += "@2x";
    if (!extension.empty()) result += "." + extension;
    return result;
}

std::string LTURLCache::etagCachePath() const { return Paths::join(cachePath_, "etag"); }

std::string LTURLCache::keyForURL(std::string_view url) const { return md5Hash(url); }
std::string LTURLCache::cachePathForURL(std::string_view url) const { return cachePathForKey(keyForURL(url)); }
std::string LTURLCache::cachePathForKey(std::string_view key) const { return Paths::join(cachePath_, key); }
std::string LTURLCache::etagCachePathForKey(std::string_view key) const { return Paths::join(etagCachePath(), key); }

// The known names belong to the old folder, so they are dropped and read again on next use. Queued
// writes carry their full path and still land in the old folder.
void LTURLCache::setCachePath(std::string path) {
    cachePath_ = std::move(path);
    forgetFiles(false);
}

std::unordered_set<std::string>& LTURLCache::knownFiles() const {
    if (!files_) {
        // The set is created before the listing, so a folder that cannot be read counts as empty
        // and is not listed again at each lookup.
        files_.emplace();
        if (auto names = FileManager::contentsOfDirectory(cachePath_))
            for (std::string& name : *names) files_->insert(std::move(name));
    }
    return *files_;
}

bool LTURLCache::mayHaveFile(std::string_view key) const {
    std::lock_guard lock(filesMutex_);
    return knownFiles().contains(std::string(key));
}

void LTURLCache::noteFile(std::string_view key, bool present) {
    std::lock_guard lock(filesMutex_);
    if (present) knownFiles().emplace(key);
    else knownFiles().erase(std::string(key));
}

// After emptying the folder the names are known to be none, so an empty set saves a listing.
// Otherwise the set is reset, which makes knownFiles() read the folder again.
void LTURLCache::forgetFiles(bool folderEmptied) {
    std::lock_guard lock(filesMutex_);
    if (folderEmptied) files_.emplace();
    else files_.reset();
}

bool LTURLCache::hasDataForURL(std::string_view url) const {
    const std::string key = keyForURL(url);
    const std::string path = cachePathForKey(key);
    // Pending writes are asked before the disk. In the other order, a body landing between the two
    // checks would be missed by both.
    return writer_->find(path) || (mayHaveFile(key) && fileExists(path));
}

// The age limit is inclusive, and a pending body is aged from the moment it was stored, the same
// date its file will carry.
bool LTURLCache::hasDataForKey(std::string_view key, double expires) const {
    const std::string path = cachePathForKey(key);
    std::optional<Date> date;
    if (auto pending = writer_->find(path)) date = pending->date;
    else if (mayHaveFile(key)) date = FileManager::modificationDate(path);
    return date && Clock::now().seconds - date->seconds <= expires;
}

std::optional<Data> LTURLCache::dataForURL(std::string_view url) const {
    return dataForURL(url, std::numeric_limits<double>::infinity(), nullptr);
}

std::optional<Data> LTURLCache::dataForURL(std::string_view url, double expires, Date* timestamp) const {
    return dataForKey(keyForURL(url), expires, timestamp);
}

std::optional<Data> LTURLCache::dataForKey(std::string_view key, double expires, Date* timestamp) const {
    const std::string path = cachePathForKey(key);
    // A pending body is newer than any file under the key, so when it is too old the answer is
    // nothing, without a look at the disk. The timestamp is written only when data is returned.
    if (auto pending = writer_->find(path)) {
        if (Clock::now().seconds - pending->date.seconds > expires) return std::nullopt;
        if (timestamp) *timestamp = pending->date;
        return *pending->data;
    }
    if (!mayHaveFile(key)) return std::nullopt;
    const auto date = FileManager::modificationDate(path);
    if (!date || Clock::now().seconds - date->seconds > expires) return std::nullopt;
    auto data = FileManager::contentsOfFile(path);
    if (data && timestamp) *timestamp = *date;
    return data;
}

void LTURLCache::storeDataForKey(const Data& data, std::string_view key) {
    // Tested here as well as in the overload below, to avoid copying the bytes when they would be
    // discarded.
    if (disableDiskCache_) return;
    storeDataForKey(std::make_shared<const Data>(data), key);
}

void LTURLCache::storeDataForKey(std::shared_ptr<const Data> data, std::string_view key) {
    if (disableDiskCache_ || !data) return;
    // Noted before the write is queued: once the writer drops the entry from memory, readers reach
    // the file only through the known names. If the write fails the name stays, and the lookup on
    // disk then reports the entry missing.
    noteFile(key, true);
    writer().store(cachePathForKey(key), std::move(data), Clock::now());
}

void LTURLCache::waitForPendingWrites() { writer().waitUntilDone(); }

// Written at once on the calling thread, not through Writer, and skipped when the subfolder does
// not exist.
void LTURLCache::storeEtag(std::string_view etag, std::string_view key) {
    if (!FileManager::fileExists(etagCachePath())) return;
    FileManager::writeAtomically(etagCachePathForKey(key), etag);
}

std::optional<std::string> LTURLCache::etagForKey(std::string_view key) const {
    auto data = FileManager::contentsOfFile(etagCachePathForKey(key));
    if (!data) return std::nullopt;
    return std::string(data->begin(), data->end());
}

// Only the two local schemes can produce an image that is not in memory. For other URLs the result
// is null even when a body is on disk; dataForURL() reads that.
Ref<UIImage> LTURLCache::imageForURL(std::string_view url, bool fromDisk) {
    if (auto found = imageCache_.find(std::string(url)); found != imageCache_.end()) return found->second;
    if (!fromDisk) return nullptr;
    Ref<UIImage> image;
    if (url.starts_with(BundlePrefix)) {
        if (!LTPathForLocalURL(url).empty()) image = UIImage::imageNamed(url.substr(BundlePrefix.size()));
    } else if (url.starts_with(DocumentsPrefix)) {
        if (const std::string path = LTPathForLocalURL(url); !path.empty()) image = UIImage::imageWithContentsOfFile(path);
    }
    // The store may decline the image, because image caching is off or it is too large, but the
    // caller still receives it.
    if (image) storeImage(image, url);
    return image;
}

bool LTURLCache::hasImageForURL(std::string_view url, bool fromDisk) const {
    if (imageCache_.contains(std::string(url))) return true;
    if (!fromDisk) return false;
    const std::string path = LTPathForLocalURL(url);
    // A local image also counts as present when only its "@2x" variant exists.
    return !path.empty() && (fileExists(path) || fileExists(doubleImageURLPath(path)));
}

// A lower budget takes effect at once by evicting the oldest images.
void LTURLCache::setMaxByteCount(std::uint64_t bytes) {
    maxByteCount_ = bytes;
    if (overBudget()) expireImagesFromMemory();
}

// A limit of 0 switches that budget off, and a total exactly at its limit is still within it.
bool LTURLCache::overBudget() const {
    return (maxPixelCount_ && totalPixelCount_ > maxPixelCount_) || (maxByteCount_ && totalByteCount_ > maxByteCount_);
}

void LTURLCache::storeImage(const Ref<UIImage>& image, std::string_view url, bool force) {
    if (!image) return;
    if (!force && disableImageCache_) return;
    // With the default 32 MiB the per-image limit is 16,777,216 bytes: an image of 2048 by 2048
    // pixels takes exactly that and is kept, one row more is refused unless forced.
    const std::uint64_t bytes = bytesOf(*image);
    // One image may not take the place of most others.
    if (!force && maxByteCount_ && bytes > maxByteCount_ / 2) return;
    // An image stored again replaces the one kept, in the totals too.
    forgetImage(url);
    const std::uint32_t pixels = pixelsOf(*image);
    // The comparison is arranged so that it cannot wrap. With a total of 4,294,967,290 and 10 more
    // pixels, the sum is held at 4,294,967,295.
    totalPixelCount_ = totalPixelCount_ > std::numeric_limits<std::uint32_t>::max() - pixels
                           ? std::numeric_limits<std::uint32_t>::max()
                           : totalPixelCount_ + pixels;
    totalByteCount_ += bytes;
    // The new image is already in the totals but not yet in the list, so it makes room without
    // being evicted itself. With 32 MiB and images of 12 MiB, the third brings the total to 36,
    // the oldest goes, and 24 remain.
    if (overBudget()) expireImagesFromMemory();
    imageSortedList_.emplace_back(url);
    imageCache_[std::string(url)] = image;
}

void LTURLCache::forgetImage(std::string_view url) {
    auto found = imageCache_.find(std::string(url));
    if (found == imageCache_.end()) return;
    const std::uint32_t pixels = pixelsOf(*found->second);
    const std::uint64_t bytes = bytesOf(*found->second);
    // Clamped at zero because the pixel total may have been capped earlier and can then be less
    // than the images it stands for.
    totalPixelCount_ = pixels > totalPixelCount_ ? 0 : totalPixelCount_ - pixels;
    totalByteCount_ = bytes > totalByteCount_ ? 0 : totalByteCount_ - bytes;
    imageCache_.erase(found);
    std::erase(imageSortedList_, url);
}

// Evicts in the order of storing; reading an image does not move it back in the list. It stops as
// soon as both budgets are met, or when the list is empty.
void LTURLCache::expireImagesFromMemory() {
    while (!imageSortedList_.empty()) {
        const std::string url = std::move(imageSortedList_.front());
        imageSortedList_.pop_front();
        if (auto found = imageCache_.find(url); found != imageCache_.end()) {
            const std::uint32_t pixels = pixelsOf(*found->second);
            const std::uint64_t bytes = bytesOf(*found->second);
            totalPixelCount_ = pixels > totalPixelCount_ ? 0 : totalPixelCount_ - pixels;
            totalByteCount_ = bytes > totalByteCount_ ? 0 : totalByteCount_ - bytes;
            imageCache_.erase(found);
        }
        if (!overBudget()) break;
    }
}

void LTURLCache::removeURL(std::string_view url, bool fromDisk) {
    forgetImage(url);
    if (fromDisk) removeKey(keyForURL(url));
}

void LTURLCache::removeKey(std::string_view key) {
    const std::string path = cachePathForKey(key);
    // Dropped before the file is removed, otherwise the queued write would bring the entry back.
    writer().drop(path);
    if (fileExists(path)) FileManager::removeItem(path);
    noteFile(key, false);
}

void LTURLCache::removeAll(bool fromDisk) {
    imageCache_.clear();
    imageSortedList_.clear();
    totalPixelCount_ = 0;
    totalByteCount_ = 0;
    if (fromDisk) {
        // The queue is emptied first, so the writer is not putting files into a folder that is
        // being removed.
        writer().dropAll();
        FileManager::removeItem(cachePath_);
        createPathIfNecessary(cachePath_);
        createPathIfNecessary(etagCachePath());
        forgetFiles(true);
    }
}

void LTURLCache::invalidateKey(std::string_view key) {
    const std::string path = cachePathForKey(key);
    // The pending write has to land first; it would otherwise arrive later with its original date
    // and undo the ageing. With the default age of 86,400 seconds, a read that accepts 3,600 is
    // then refused, while one that accepts any age still succeeds.
    writer().settle(path);
    if (fileExists(path)) FileManager::setModificationDate(path, Date{Clock::now().seconds - invalidationAge_});
}

void LTURLCache::invalidateAll() {
    // Files still queued would be missed by the walk below and would land with a fresh date.
    writer().waitUntilDone();
    touchTree(cachePath_, Date{Clock::now().seconds - invalidationAge_});
}

std::string LTURLCache::createTemporaryURL() { return "temp:" + std::to_string(temporaryCounter()++); }

// Skips numbers whose entries are on disk or queued: with "temp:0" and "temp:1" left from an
// earlier run, the first call gives "temp:2".
std::string LTURLCache::createUniqueTemporaryURL() {
    std::string url = createTemporaryURL();
    while (hasDataForURL(url)) url = createTemporaryURL();
    return url;
}

std::string LTURLCache::storeTemporaryData(const Data& data) {
    std::string url = createUniqueTemporaryURL();
    storeData(data, url);
    return url;
}

std::string LTURLCache::storeTemporaryImage(const Ref<UIImage>& image, bool /*toDisk*/) {
    std::string url = createUniqueTemporaryURL();
    // Forced, so the image is kept in memory even when image caching is off or it exceeds half the
    // byte budget.
    storeImage(image, url, true);
    if (auto png = UIImagePNGRepresentation(image)) storeData(*png, url);
    return url;
}

std::optional<std::string> LTURLCache::storeTemporaryFile(std::string_view fileURL) {
    constexpr std::string_view FileScheme = "file://";
    if (!fileURL.starts_with(FileScheme)) return std::nullopt;
    const std::string path(fileURL.substr(FileScheme.size()));
    if (!fileExists(path)) return std::nullopt;
    std::string url = createUniqueTemporaryURL();
    const std::string key = keyForURL(url);
    const std::string destination = cachePathForKey(key);
    writer().settle(destination);
    if (!FileManager::moveItem(path, destination)) return std::nullopt;
    noteFile(key, true);
    return url;
}

void LTURLCache::moveDataFromPath(const std::string& path, std::string_view url) {
    if (!fileExists(path)) return;
    const std::string key = keyForURL(url);
    const std::string destination = cachePathForKey(key);
    // An older body queued for this URL is written now, so it cannot land after the move and
    // replace the moved file.
    writer().settle(destination);
    if (FileManager::moveItem(path, destination)) noteFile(key, true);
}

// The URL is returned even when there was no file to move; hasDataForURL() tells whether it holds
// anything.
std::string LTURLCache::moveDataFromPathToTemporaryURL(const std::string& path) {
    std::string url = createUniqueTemporaryURL();
    moveDataFromPath(path, url);
    return url;
}

void LTURLCache::moveDataForURL(std::string_view oldURL, std::string_view newURL) {
    // The local reference keeps the image alive while both map entries are forgotten. The image
    // under the new URL is forgotten too, so that its size leaves the totals before this one is
    // added.
    if (Ref<UIImage> image = imageForURL(oldURL, true)) {
        forgetImage(oldURL);
        forgetImage(newURL);
        // Adds no more than the room left below the 32-bit maximum, so the total stops there
        // instead of wrapping.
        totalPixelCount_ += std::min(pixelsOf(*image), std::numeric_limits<std::uint32_t>::max() - totalPixelCount_);
        totalByteCount_ += bytesOf(*image);
        imageSortedList_.emplace_back(newURL);
        imageCache_[std::string(newURL)] = image;
    }
    const std::string oldKey = keyForURL(oldURL);
    const std::string oldPath = cachePathForKey(oldKey);
    // A body not yet written has no file to move, so it is put on disk first. The new path is
    // settled as well, so that an older write queued for it cannot overwrite the moved file.
    writer().settle(oldPath);
    if (fileExists(oldPath)) {
        const std::string newKey = keyForURL(newURL);
        const std::string newPath = cachePathForKey(newKey);
        writer().settle(newPath);
        if (FileManager::moveItem(oldPath, newPath)) {
            noteFile(oldKey, false);
            noteFile(newKey, true);
        }
    }
}

} // namespace zd
