// An in-memory photo source for the toolkit's tests: photos with the
// addresses the test gives, a declared count that may exceed what is
// loaded, and a load the test finishes when it likes.
#pragma once

#include "lattice/photos/LTPhotoSource.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

#include <map>
#include <string>
#include <vector>

namespace zd::test {

class TestPhoto : public LTPhoto {
public:
    TestPhoto(std::map<int, std::string> urls, std::optional<std::string> caption = std::nullopt)
        : urls_(std::move(urls)), caption_(std::move(caption)) {}

    Ref<LTPhotoSource> photoSource() const override { return source_.lock(); }
    void setPhotoSource(const Ref<LTPhotoSource>& source) override { source_ = source; }
    CGSize size() const override { return size_; }
    void setSize(CGSize size) override { size_ = size; }
    int index() const override { return index_; }
    void setIndex(int index) override { index_ = index; }
    std::optional<std::string> caption() const override { return caption_; }
    // A version with no address gives an empty string; no other version is tried in its place.
    std::string URLForVersion(int version) const override {
        auto it = urls_.find(version);
        return it == urls_.end() ? std::string() : it->second;
    }

private:
    // Weak because the source holds its photos strongly; a strong reference back would keep both
    // alive for good. Once the source is gone, photoSource() returns null.
    Weak<LTPhotoSource> source_;
    std::map<int, std::string> urls_;
    std::optional<std::string> caption_;
    CGSize size_ = CGSizeZero;
    int index_ = LTPhotoIndexNone;
};

// Loading is split in two: load() only counts the call and announces the start, and the source
// stays loading until the test calls finishLoad().
class TestPhotoSource : public LTPhotoSource {
public:
    int declared = -1; // -1: as many as are loaded
    bool loading = false;
    int loads = 0;

    // Photos "<prefix>N-<version>" for the given count.
    static Ref<TestPhotoSource> withPhotos(int count, const std::string& prefix = "test://photo") {
        auto source = make<TestPhotoSource>();
        std::vector<Ref<LTPhoto>> photos;
        for (int i = 0; i < count; ++i) {
            std::map<int, std::string> urls;
            for (int version = 1; version <= 4; ++version)
                urls[version] = prefix + std::to_string(i) + "-" + std::to_string(version);
            photos.push_back(make<TestPhoto>(urls, "Caption " + std::to_string(i)));
        }
        // The photos go in only once the source exists, since setPhotos hands each one a reference
        // to it.
        source->setPhotos(std::move(photos));
        return source;
    }
    // Replaces the whole list and numbers it again from 0, so a test that loads more must pass the
    // earlier photos along too. Entries must not be null.
    void setPhotos(std::vector<Ref<LTPhoto>> photos) {
        photos_ = std::move(photos);
        for (size_t i = 0; i < photos_.size(); ++i) {
            photos_[i]->setPhotoSource(self<TestPhotoSource>());
            photos_[i]->setIndex(static_cast<int>(i));
        }
    }
    // The list and the flag change before the announcement, so whoever hears it sees the new
    // photos and a source no longer loading.
    void finishLoad(std::vector<Ref<LTPhoto>> photos) {
        setPhotos(std::move(photos));
        loading = false;
        didFinishLoad();
    }

    std::string title() const override { return title_; }
    void setTitle(std::string title) override { title_ = std::move(title); }
    int numberOfPhotos() const override { return declared >= 0 ? declared : static_cast<int>(photos_.size()); }
    // Counts loaded photos only, and is -1 when there are none. With 10 loaded and 25 declared
    // this is 9 while numberOfPhotos() is 25.
    int maxPhotoIndex() const override { return static_cast<int>(photos_.size()) - 1; }
    Ref<LTPhoto> photoAtIndex(int index) const override {
        // An index that is declared but not yet loaded gives null as well, such as 12 with 10 of
        // 25 loaded.
        if (index < 0 || index >= static_cast<int>(photos_.size())) return nullptr;
        return photos_[static_cast<size_t>(index)];
    }
    const std::vector<Ref<LTPhoto>>& photos() const { return photos_; }

    bool isLoading() const override { return loading; }
    // Both arguments are ignored, and a call made while already loading is counted again.
    void load(std::int32_t, bool) override {
        ++loads;
        loading = true;
        didStartLoad();
    }

private:
    std::string title_ = "Holiday";
    std::vector<Ref<LTPhoto>> photos_;
};

// Nothing is drawn, so the image has only its size. It must be taken before the context ends, and
// ending it restores the context that was current before.
inline Ref<UIImage> blankImage(CGSize size) {
    UIGraphicsBeginImageContext(size);
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

} // namespace zd::test
