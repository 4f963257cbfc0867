// ListedPhoto and ListedPhotoSource: photos held in memory, from a list the
// server sent with a post, a message or an album.
//
// The source takes its photos over as if it had loaded them: at once when
// made (the usual case), or later on a timer, and it can be told to fail
// or to count only the photos it has. Asked to load again from the network,
// it drops its list and takes over what it still has to come two seconds
// later; for a source whose photos were all taken over at creation that is
// nothing, so a reload leaves it empty.
#pragma once

#include "lattice/photos/LTPhotoSource.h"

#include <optional>
#include <string>
#include <vector>

namespace zd {

class Timer;

class ListedPhoto : public LTPhoto {
public:
    // The thumbnail is the small address.
    ListedPhoto(std::string URL, std::string smallURL, CGSize size, std::optional<std::string> caption = std::nullopt);

    Ref<LTPhotoSource> photoSource() const override { return photoSource_.lock(); }
    void setPhotoSource(const Ref<LTPhotoSource>& source) override { photoSource_ = source; }
    CGSize size() const override { return size_; }
    void setSize(CGSize size) override { size_ = size; }
    int index() const override { return index_; }
    void setIndex(int index) override { index_ = index; }
    std::optional<std::string> caption() const override { return caption_; }
    void setCaption(std::optional<std::string> caption) { caption_ = std::move(caption); }
    // Large and medium: the full image; small; thumbnail; else empty.
    std::string URLForVersion(int version) const override;

private:
    Weak<LTPhotoSource> photoSource_;
    std::string thumbURL_;
    std::string smallURL_;
    std::string URL_;
    CGSize size_;
    int index_ = LTPhotoIndexNone;
    std::optional<std::string> caption_;
};

class ListedPhotoSource : public LTPhotoSource {
public:
    enum Type : int {
        // The photos are not taken over at creation.
        DelayLoad = 1,
        // numberOfPhotos counts only the photos taken over.
        LoadPartial = 2,
        // Taking them over fails.
        LoadError = 4,
    };

    // With a second list the source starts with the first and has the
    // second still to come; without, it has the first to come and, unless
    // DelayLoad, takes it over at once. A null photo marks a gap.
    static Ref<ListedPhotoSource> create(int type, std::string title, std::vector<Ref<LTPhoto>> photos,
                                       std::optional<std::vector<Ref<LTPhoto>>> photos2 = std::nullopt);
    ~ListedPhotoSource() override;

    std::string title() const override { return title_; }
    void setTitle(std::string title) override { title_ = std::move(title); }
    int numberOfPhotos() const override;
    int maxPhotoIndex() const override;
    Ref<LTPhoto> photoAtIndex(int index) const override;

    bool isLoading() const override { return fakeLoadTimer_ != nullptr; }
    bool isLoaded() const override { return photos_.has_value(); }
    // Only a load that may use the network starts anything.
    void load(std::int32_t cachePolicy, bool more) override;
    void cancel() override;

    // Takes over the photos still to come (or fails, for LoadError).
    void fakeLoadReady();

private:
    void stopTimer();
    void adopt();

    int type_ = 0;
    std::string title_;
    std::optional<std::vector<Ref<LTPhoto>>> photos_;
    std::optional<std::vector<Ref<LTPhoto>>> tempPhotos_;
    Ref<Timer> fakeLoadTimer_;
};

} // namespace zd
