/*
 * Holds photos in memory and presents them as a set that loads. One list, photos_, is what callers
 * can index; another, tempPhotos_, waits until fakeLoadReady moves it across, either straight from
 * create or when the timer set by load fires. Each time photos_ gets a new list, adopt gives its
 * photos their back pointer and index. An unset photos_ means not loaded, which differs from an
 * empty one.
 */
#include "screens/photos/ListedPhotoSource.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Timer.h"

#include <algorithm>

namespace zd {

namespace {
constexpr double kFakeLoadDelay = 2.0;
}

// Members are initialised in declaration order, thumbURL_ before smallURL_, so the copy is taken
// before the move empties the parameter.
ListedPhoto::ListedPhoto(std::string URL, std::string smallURL, CGSize size, std::optional<std::string> caption)
    : thumbURL_(smallURL), smallURL_(std::move(smallURL)), URL_(std::move(URL)), size_(size),
      caption_(std::move(caption)) {}

std::string ListedPhoto::URLForVersion(int version) const {
    switch (version) {
    case LTPhotoVersionLarge:
    case LTPhotoVersionMedium: return URL_;
    case LTPhotoVersionSmall: return smallURL_;
    case LTPhotoVersionThumbnail: return thumbURL_;
    default: return {};
    }
}

Ref<ListedPhotoSource> ListedPhotoSource::create(int type, std::string title, std::vector<Ref<LTPhoto>> photos,
                                             std::optional<std::vector<Ref<LTPhoto>>> photos2) {
    auto source = make<ListedPhotoSource>();
    source->type_ = type;
    source->title_ = std::move(title);
    if (photos2) {
        source->photos_ = std::move(photos);
        source->tempPhotos_ = std::move(photos2);
    } else {
        // Empty rather than unset, so a delayed source already counts as loaded.
        source->photos_ = std::vector<Ref<LTPhoto>>();
        source->tempPhotos_ = std::move(photos);
    }
    source->adopt();
    if (!(type & DelayLoad) && !photos2) source->fakeLoadReady();
    return source;
}

ListedPhotoSource::~ListedPhotoSource() { stopTimer(); }

void ListedPhotoSource::adopt() {
    if (!photos_) return;
    const Ref<LTPhotoSource> self = this->self<ListedPhotoSource>();
    for (size_t i = 0; i < photos_->size(); ++i) {
        if (const Ref<LTPhoto>& photo = (*photos_)[i]) {
            photo->setPhotoSource(self);
            // Gaps keep their place in the numbering: in a, null, b the photo b gets index 2.
            photo->setIndex(static_cast<int>(i));
        }
    }
}

void ListedPhotoSource::stopTimer() {
    if (fakeLoadTimer_) fakeLoadTimer_->invalidate();
    fakeLoadTimer_ = nullptr;
}

void ListedPhotoSource::fakeLoadReady() {
    stopTimer();
    if (type_ & LoadError) {
        didFailLoadWithError(Error::withDescription("ListedPhotoSourceErrorDomain", 1, "Unable to load this photo set."));
        return;
    }
    // Gaps already held are dropped, while the photos to come are appended as they are. With a,
    // null, b held and c to come the result is a, b, c, and adopt moves b from index 2 to 1.
    std::vector<Ref<LTPhoto>> photos;
    if (photos_) std::copy_if(photos_->begin(), photos_->end(), std::back_inserter(photos), [](const auto& p) { return p != nullptr; });
    if (tempPhotos_) photos.insert(photos.end(), tempPhotos_->begin(), tempPhotos_->end());
    tempPhotos_.reset();
    photos_ = std::move(photos);
    adopt();
    didFinishLoad();
}

void ListedPhotoSource::load(std::int32_t cachePolicy, bool) {
    if (!(cachePolicy & LTURLRequestCachePolicyNetwork)) return;
    didStartLoad();
    photos_.reset();
    stopTimer();
    // A weak reference, so a waiting timer does not keep the source alive.
    Weak<ListedPhotoSource> weak = self<ListedPhotoSource>();
    fakeLoadTimer_ = Timer::scheduled(kFakeLoadDelay, false, [weak](Timer&) {
        if (auto source = weak.lock()) source->fakeLoadReady();
    });
}

void ListedPhotoSource::cancel() { stopTimer(); }

int ListedPhotoSource::numberOfPhotos() const {
    const int taken = photos_ ? static_cast<int>(photos_->size()) : 0;
    const int toCome = tempPhotos_ && !(type_ & LoadPartial) ? static_cast<int>(tempPhotos_->size()) : 0;
    return taken + toCome;
}

int ListedPhotoSource::maxPhotoIndex() const { return (photos_ ? static_cast<int>(photos_->size()) : 0) - 1; }

Ref<LTPhoto> ListedPhotoSource::photoAtIndex(int index) const {
    if (!photos_ || index < 0 || index >= static_cast<int>(photos_->size())) return nullptr;
    return (*photos_)[static_cast<size_t>(index)];
}

} // namespace zd
