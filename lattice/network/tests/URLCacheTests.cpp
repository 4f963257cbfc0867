/*
 * Tests the cache alone, without any network: images in memory under byte and pixel budgets, data
 * files written by a background thread, their ages, and temporary and documents URLs. A URL is
 * hashed to a key, and that key names its file on disk. Lookups through the cache see a store at
 * once, but the file follows later, so tests that compare a new file's contents wait for pending
 * writes first. The fixture holds the clock still, so ages come out exact to the second.
 */
#include "lattice/network/LTURLCache.h"
#include "lattice/network/tests/NetworkTestSupport.h"
#include "lattice/core/LTStringAdditions.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"

using namespace zd;
using namespace zd::test;

using URLCache = LoaderTest;

// An image is kept when its decoded size, four bytes a pixel, is at most half of the byte budget.
// Forcing a store passes both this limit and the switch that turns the image cache off.
TEST_F(URLCache, KeepsImagesWithinHalfTheByteBudgetUnlessForced) {
    // A photo of a few megapixels stays under the default budget, so it is
    // not decoded again each time it shows.
    cache->storeImage(solidImage(1024, 768), "http://x/photo");
    EXPECT_TRUE(cache->hasImageForURL("http://x/photo", false));
    EXPECT_EQ(cache->totalByteCount(), 1024u * 768 * 4);
    cache->removeAll(false);

    cache->setMaxByteCount(1'048'576);
    cache->storeImage(solidImage(512, 256), "http://x/half");   // 524288 bytes: half the budget
    cache->storeImage(solidImage(513, 256), "http://x/larger"); // 525312
    // Exactly half is still kept. The refused image adds nothing to either total.
    EXPECT_TRUE(cache->hasImageForURL("http://x/half", false));
    EXPECT_FALSE(cache->hasImageForURL("http://x/larger", false));
    EXPECT_EQ(cache->totalByteCount(), 524288u);
    EXPECT_EQ(cache->totalPixelCount(), 512u * 256);

    // Together with the image already held this would make 1049600 bytes, 1024 over the budget.
    // The test asks only that the forced image is there afterwards.
    cache->storeImage(solidImage(513, 256), "http://x/larger", true);
    EXPECT_TRUE(cache->hasImageForURL("http://x/larger", false));

    cache->setDisableImageCache(true);
    cache->storeImage(solidImage(10, 10), "http://x/off");
    cache->storeImage(solidImage(10, 10), "http://x/forced", true);
    EXPECT_FALSE(cache->hasImageForURL("http://x/off", false));
    EXPECT_TRUE(cache->hasImageForURL("http://x/forced", false));
}

// Each image takes 40000 bytes, so three fill the budget and the fourth pushes out the first.
TEST_F(URLCache, AByteBudgetEvictsTheOldestFirst) {
    cache->setMaxByteCount(3 * 40000); // three images of 100 × 100
    for (const char* url : {"http://x/1", "http://x/2", "http://x/3"}) cache->storeImage(solidImage(100, 100), url);
    EXPECT_EQ(cache->totalByteCount(), 120000u);
    EXPECT_TRUE(cache->hasImageForURL("http://x/1", false));

    // Stored again, an image replaces itself rather than counting twice.
    cache->storeImage(solidImage(100, 100), "http://x/2");
    EXPECT_EQ(cache->totalByteCount(), 120000u);
    EXPECT_TRUE(cache->hasImageForURL("http://x/1", false));

    cache->storeImage(solidImage(100, 100), "http://x/4");
    // The first image was looked up just before this and still goes: asking whether an image is
    // there does not make it newer.
    EXPECT_FALSE(cache->hasImageForURL("http://x/1", false));
    for (const char* url : {"http://x/2", "http://x/3", "http://x/4"}) EXPECT_TRUE(cache->hasImageForURL(url, false)) << url;
    EXPECT_EQ(cache->totalByteCount(), 120000u);

    // A smaller budget evicts at once; a removed image leaves the totals.
    cache->setMaxByteCount(2 * 40000);
    // Storing the second image again made it newer than the third. The order was 3, 2, 4, so the
    // third is the one to go.
    EXPECT_FALSE(cache->hasImageForURL("http://x/3", false));
    cache->removeURL("http://x/4", false);
    EXPECT_EQ(cache->totalByteCount(), 40000u);
    EXPECT_EQ(cache->totalPixelCount(), 10000u);
}

// Each image has 60000 pixels and two make 120000, over the budget of 100000, so the first goes.
// One image alone is more than half of this budget and is still kept: the half rule applies to
// bytes, not to pixels.
TEST_F(URLCache, APixelBudgetEvictsTheOldestFirst) {
    cache->setMaxPixelCount(100000);
    cache->storeImage(solidImage(300, 200), "http://x/1");
    cache->storeImage(solidImage(300, 200), "http://x/2");
    EXPECT_FALSE(cache->hasImageForURL("http://x/1", false));
    EXPECT_TRUE(cache->hasImageForURL("http://x/2", false));
    EXPECT_EQ(cache->totalPixelCount(), 60000u);
}

// Makes changes faster than the writer can follow and checks that the folder ends as if each had
// been done in turn.
TEST_F(URLCache, WritesLandBehindAndLaterOperationsWinOverThem) {
    // Readable at once, before the writer has put the file in place.
    const Data body = {'a', 'b', 'c'};
    cache->storeData(body, "http://x/a");
    EXPECT_TRUE(cache->hasDataForURL("http://x/a"));
    EXPECT_EQ(cache->dataForURL("http://x/a"), body);
    cache->waitForPendingWrites();
    EXPECT_EQ(FileManager::contentsOfFile(cache->cachePathForURL("http://x/a")), body);

    // A newer store replaces an older one; a removal or move made right
    // after a store leaves the disk as it would with every write done at
    // once (a move onto an existing entry is refused).
    auto file = [&](const char* url) { return FileManager::contentsOfFile(cache->cachePathForURL(url)); };
    // Repeated because the two threads may meet at a different point each time.
    for (int round = 0; round < 20; ++round) {
        cache->storeData({'1'}, "http://x/b");
        cache->storeData({'r'}, "http://x/removed");
        cache->removeURL("http://x/removed", true);
        cache->storeData({'g'}, "http://x/gone");
        // The stores above may still be waiting, and none of them may land after this. It also
        // clears what the last round left at /to, onto which the move below would otherwise be
        // refused.
        cache->removeAll(true);
        cache->storeData({'1'}, "http://x/b");
        cache->storeData({'2'}, "http://x/b");
        cache->storeData({'m'}, "http://x/from");
        cache->moveDataForURL("http://x/from", "http://x/to");
        cache->storeData({'n'}, "http://x/next");
        cache->storeData({'o'}, "http://x/occupied");
        // Refused, since the target exists, even if only as a write still waiting. Both entries
        // keep their own data.
        cache->moveDataForURL("http://x/next", "http://x/occupied");
        cache->waitForPendingWrites();
        EXPECT_EQ(file("http://x/b"), Data{'2'});
        EXPECT_FALSE(file("http://x/removed"));
        EXPECT_FALSE(file("http://x/gone"));
        EXPECT_FALSE(file("http://x/from"));
        EXPECT_EQ(file("http://x/to"), Data{'m'});
        EXPECT_EQ(file("http://x/next"), Data{'n'});
        EXPECT_EQ(file("http://x/occupied"), Data{'o'});
    }
}

TEST_F(URLCache, LookupsAgreeWithTheFolder) {
    // The cache answers a miss from the names it knows; after stores,
    // moves, removals and files moved in, it must say what the folder
    // holds, as must a cache opened afresh on it.
    cache->storeData({'r'}, "http://x/removed");
    // Puts the file in place first, so that the removal below meets a real file and not a waiting
    // write.
    cache->waitForPendingWrites();
    cache->storeData({'1'}, "http://x/b");
    cache->removeURL("http://x/removed", true);
    cache->storeData({'m'}, "http://x/from");
    cache->moveDataForURL("http://x/from", "http://x/to");
    cache->storeData({'n'}, "http://x/next");
    cache->storeData({'o'}, "http://x/occupied");
    cache->moveDataForURL("http://x/next", "http://x/occupied");
    // The cache name contains the process number, which keeps test programs that run side by side
    // from using the same file.
    const std::string outside = Paths::join(Paths::cachesDirectory(), cacheName + "-outside");
    ASSERT_TRUE(FileManager::writeAtomically(outside, std::string("f")));
    cache->moveDataFromPath(outside, "http://x/moved-in");
    // The source does not exist, so nothing is stored and no name may be remembered for it.
    const std::optional<std::string> temporary = cache->storeTemporaryFile("file://" + outside + "-none");
    EXPECT_FALSE(temporary);
    cache->waitForPendingWrites();

    // Opened once all writes have landed, so what it knows comes from the folder alone.
    const auto fresh = make<LTURLCache>(cacheName);
    for (const char* url : {"http://x/b", "http://x/removed", "http://x/from", "http://x/to", "http://x/next",
                            "http://x/occupied", "http://x/moved-in", "http://x/never"}) {
        // The folder decides what is expected of both caches, for entries that exist and for those
        // that do not.
        const bool onDisk = FileManager::contentsOfFile(cache->cachePathForURL(url)).has_value();
        EXPECT_EQ(cache->hasDataForURL(url), onDisk) << url;
        EXPECT_EQ(cache->dataForURL(url).has_value(), onDisk) << url;
        EXPECT_EQ(fresh->hasDataForURL(url), onDisk) << url;
    }
    // The loop would also pass if the move had done nothing, so this result is checked by itself.
    EXPECT_TRUE(cache->hasDataForURL("http://x/moved-in"));

    // Emptying the folder must also clear the names the cache remembers, and a store made right
    // afterwards must be known again.
    cache->removeAll(true);
    cache->storeData({'a'}, "http://x/after");
    cache->waitForPendingWrites();
    EXPECT_TRUE(cache->hasDataForURL("http://x/after"));
    EXPECT_FALSE(cache->hasDataForURL("http://x/b"));
}

TEST_F(URLCache, AFailedWriteReadsAsNeverStored) {
    // No folder can be made under a file: every write fails.
    const std::string folder = cache->cachePath();
    cache->setCachePath("/dev/null/cache");
    cache->storeData({'x'}, "http://x/a");
    // Before the writer has failed, the data would still be found, as it is served while it waits.
    cache->waitForPendingWrites();
    EXPECT_FALSE(cache->hasDataForURL("http://x/a"));
    EXPECT_FALSE(cache->dataForURL("http://x/a"));
    cache->setCachePath(folder);
}

// An entry's age is the clock's time less the date of its file. The age limit is inclusive: at
// 604800 seconds a limit of 604800 still lets it through, and one second later it does not.
TEST_F(URLCache, DiskEntriesAgeByTheirFileDate) {
    const Data body = {'a', 'b', 'c'};
    cache->storeData(body, "http://x/a");
    const std::string key = cache->keyForURL("http://x/a");
    EXPECT_EQ(key, md5Hash("http://x/a"));
    EXPECT_EQ(Paths::lastComponent(cache->cachePathForURL("http://x/a")), key);

    Date stamp;
    Clock::advance(604800);
    EXPECT_EQ(cache->dataForKey(key, 604800, &stamp), body);
    EXPECT_EQ(stamp.seconds, Clock::now().seconds - 604800);
    EXPECT_TRUE(cache->hasDataForKey(key, 604800));
    Clock::advance(1);
    EXPECT_FALSE(cache->dataForKey(key, 604800, nullptr));
    EXPECT_FALSE(cache->hasDataForKey(key, 604800));
    EXPECT_EQ(cache->dataForURL("http://x/a"), body); // no age limit

    // Invalidated: a day old, so still inside a week.
    cache->invalidateKey(key);
    EXPECT_TRUE(cache->hasDataForKey(key, 604800));
    // Invalidating sets the date to 86400 seconds ago instead of removing the file. The limit of
    // 86400 therefore passes and 86399 does not, and the entry, too old a moment before, is back
    // inside the week.
    EXPECT_TRUE(cache->hasDataForKey(key, 86400));
    EXPECT_FALSE(cache->hasDataForKey(key, 86399));

    cache->storeEtag("\"v1\"", key);
    EXPECT_EQ(cache->etagForKey(key), "\"v1\"");
    EXPECT_FALSE(cache->etagForKey("missing"));

    // With the disk cache off, a store leaves nothing behind, not even data that waits to be
    // written.
    cache->setDisableDiskCache(true);
    cache->storeData(body, "http://x/b");
    EXPECT_FALSE(cache->hasDataForURL("http://x/b"));
}

// With false only the images in memory go; with true the data and ETag files go as well.
TEST_F(URLCache, RemoveAllEmptiesMemoryAndOnRequestTheFolder) {
    cache->storeData({'1'}, "http://x/a");
    cache->storeEtag("\"e\"", cache->keyForURL("http://x/a"));
    cache->storeImage(solidImage(4, 4), "http://x/img");

    cache->removeAll(false);
    EXPECT_FALSE(cache->hasImageForURL("http://x/img", false));
    EXPECT_TRUE(cache->hasDataForURL("http://x/a"));

    cache->removeAll(true);
    EXPECT_FALSE(cache->hasDataForURL("http://x/a"));
    // The one entry left is the ETag folder, which stays in place but is emptied.
    EXPECT_TRUE(FileManager::contentsOfDirectory(cache->cachePath())->size() == 1);
    EXPECT_TRUE(FileManager::contentsOfDirectory(cache->etagCachePath())->empty());

    cache->storeImage(solidImage(4, 4), "http://x/img");
    // The cache listens for the system's memory warning and drops its images before post returns.
    NotificationCenter::defaultCenter().post("UIApplicationDidReceiveMemoryWarningNotification");
    EXPECT_FALSE(cache->hasImageForURL("http://x/img", false));
}

// Data and ETag files are both dated one day back. The test does not wait for writes, so
// invalidateAll also has to deal with stores that are still pending.
TEST_F(URLCache, InvalidateAllAgesEveryFile) {
    cache->storeData({'1'}, "http://x/a");
    cache->storeData({'2'}, "http://x/b");
    cache->storeEtag("\"e\"", cache->keyForURL("http://x/a"));
    cache->invalidateAll();
    const double dayAgo = Clock::now().seconds - 86400;
    EXPECT_EQ(FileManager::modificationDate(cache->cachePathForURL("http://x/a"))->seconds, dayAgo);
    EXPECT_EQ(FileManager::modificationDate(cache->cachePathForURL("http://x/b"))->seconds, dayAgo);
    EXPECT_EQ(FileManager::modificationDate(cache->etagCachePathForKey(cache->keyForURL("http://x/a")))->seconds, dayAgo);
}

// The suffix goes before the extension of the last part of the path. A name without an extension
// gets it at the end, and a name that only begins with a dot has no extension and comes back
// unchanged.
TEST_F(URLCache, DoubleImagePathPutsTheSuffixBeforeTheExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"smile.png", "smile@2x.png"},
        {"Smilies.bundle/wink.gif", "Smilies.bundle/wink@2x.gif"},
        {"noext", "noext@2x"},
        {".hidden", ".hidden"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(LTURLCache::doubleImageURLPath(path), expected) << path;
}

// A documents URL is read as a path below the documents folder. With true the lookup also asks the
// disk; with false it knows only images already loaded.
TEST_F(URLCache, DocumentsURLsResolveInsideTheirFolderOnly) {
    const std::string folder = Paths::join(Paths::documentsDirectory(), cacheName);
    FileManager::createDirectory(folder, true);
    const std::string png = pngOf(3, 2);
    FileManager::writeAtomically(Paths::join(folder, "pic.png"), png);
    FileManager::writeAtomically(Paths::join(folder, "only@2x.png"), png);
    const std::string base = "documents://" + cacheName + "/";

    EXPECT_TRUE(cache->hasImageForURL(base + "pic.png", true));
    EXPECT_FALSE(cache->hasImageForURL(base + "pic.png", false));
    EXPECT_TRUE(cache->hasImageForURL(base + "only.png", true)); // the "@2x" file alone
    Ref<UIImage> image = cache->imageForURL(base + "pic.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size().width, 3);
    EXPECT_TRUE(cache->hasImageForURL(base + "pic.png", false)); // kept once loaded

    // This path leaves the folder and comes back to a picture that exists, so the refusal is due
    // to the way it goes and not to a missing file.
    EXPECT_FALSE(cache->imageForURL("documents://../" + Paths::lastComponent(Paths::documentsDirectory()) + "/" +
                                    cacheName + "/pic.png"));
    EXPECT_FALSE(cache->hasImageForURL("documents:///etc/passwd", true));
    // The cache does not own this folder, so TearDown would leave it behind.
    FileManager::removeItem(folder);
}

TEST_F(URLCache, TemporaryEntriesAndMoves) {
    const std::string first = cache->storeTemporaryData({'t'});
    EXPECT_TRUE(first.starts_with("temp:"));
    EXPECT_TRUE(cache->hasDataForURL(first));
    const std::string second = cache->createUniqueTemporaryURL();
    EXPECT_NE(first, second);

    const std::string imageURL = cache->storeTemporaryImage(solidImage(600, 600), false);
    EXPECT_TRUE(cache->hasImageForURL(imageURL, false)); // forced in despite its size
    EXPECT_TRUE(cache->hasDataForURL(imageURL));         // and written to disk all the same

    // A move takes the image in memory and the file on disk together, leaving nothing under the
    // old URL.
    cache->moveDataForURL(imageURL, "http://x/moved");
    EXPECT_FALSE(cache->hasImageForURL(imageURL, false));
    EXPECT_FALSE(cache->hasDataForURL(imageURL));
    EXPECT_TRUE(cache->hasImageForURL("http://x/moved", false));
    EXPECT_TRUE(cache->hasDataForURL("http://x/moved"));

    const auto file = FileManager::createTemporaryFile();
    ASSERT_TRUE(file);
    const auto stored = cache->storeTemporaryFile("file://" + *file);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(cache->hasDataForURL(*stored));
    // The file is moved into the cache, not copied. The next call therefore finds no source and
    // stores nothing, and the last is refused because its URL does not name a file.
    EXPECT_FALSE(FileManager::fileExists(*file));
    EXPECT_FALSE(cache->storeTemporaryFile("file://" + *file));
    EXPECT_FALSE(cache->storeTemporaryFile("http://x/y"));
}
