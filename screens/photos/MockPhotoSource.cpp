/*
 * Simulates a photo set that arrives over time, without fetching anything. create splits the
 * photos into those available now and those still to come; load with the network flag clears the
 * available ones and starts a two-second timer; fakeLoadReady ends the wait by merging the lists
 * or reporting an error. didStartLoad is followed by didFinishLoad or didFailLoadWithError unless
 * the timer is stopped first.
 */
#include "screens/photos/MockPhotoSource.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Timer.h"

#include <algorithm>

namespace zd {

namespace {
constexpr double kFakeLoadDelay = 2.0;
}

// thumbURL_ is declared ahead of smallURL_, so it copies the argument while that still holds its
// text.
MockPhoto::MockPhoto(std::string URL, std::string smallURL, CGSize size, std::optional<std::string> caption)
    : thumbURL_(smallURL), smallURL_(std::move(smallURL)), URL_(std::move(URL)), size_(size),
      caption_(std::move(caption)) {}

std::string MockPhoto::URLForVersion(int version) const {
    switch (version) {
    case LTPhotoVersionLarge:
    case LTPhotoVersionMedium: return URL_;
    case LTPhotoVersionSmall: return smallURL_;
    case LTPhotoVersionThumbnail: return thumbURL_;
    default: return {};
    }
}

Ref<MockPhotoSource> MockPhotoSource::create(int type, std::string title, std::vector<Ref<LTPhoto>> photos,
                                             std::optional<std::vector<Ref<LTPhoto>>> photos2) {
    auto source = make<MockPhotoSource>();
    source->type_ = type;
    source->title_ = std::move(title);
    if (photos2) {
        source->photos_ = std::move(photos);
        source->tempPhotos_ = std::move(photos2);
    } else {
        source->photos_ = std::vector<Ref<LTPhoto>>();
        source->tempPhotos_ = std::move(photos);
    }
    // Numbers the first of two lists; with one list photos_ is still empty here and this changes
    // nothing.
    source->adopt();
    if (!(type & DelayLoad) && !photos2) source->fakeLoadReady();
    return source;
}

MockPhotoSource::~MockPhotoSource() { stopTimer(); }

void MockPhotoSource::adopt() {
    if (!photos_) return;
    const Ref<LTPhotoSource> self = this->self<MockPhotoSource>();
    for (size_t i = 0; i < photos_->size(); ++i) {
        if (const Ref<LTPhoto>& photo = (*photos_)[i]) {
            photo->setPhotoSource(self);
            photo->setIndex(static_cast<int>(i));
        }
    }
}

void MockPhotoSource::stopTimer() {
    if (fakeLoadTimer_) fakeLoadTimer_->invalidate();
    fakeLoadTimer_ = nullptr;
}

void MockPhotoSource::fakeLoadReady() {
    stopTimer();
    if (type_ & LoadError) {
        didFailLoadWithError(Error::withDescription("MockPhotoSourceErrorDomain", 1, "Unable to load this photo set."));
        return;
    }
    std::vector<Ref<LTPhoto>> photos;
    if (photos_) std::copy_if(photos_->begin(), photos_->end(), std::back_inserter(photos), [](const auto& p) { return p != nullptr; });
    if (tempPhotos_) photos.insert(photos.end(), tempPhotos_->begin(), tempPhotos_->end());
    // Cleared so that a second call does not append the same photos again.
    tempPhotos_.reset();
    photos_ = std::move(photos);
    adopt();
    didFinishLoad();
}

void MockPhotoSource::load(std::int32_t cachePolicy, bool) {
    if (!(cachePolicy & LTURLRequestCachePolicyNetwork)) return;
    didStartLoad();
    // isLoaded turns false here. tempPhotos_ is left alone, and it is what the reload will bring.
    photos_.reset();
    // A repeated load restarts the wait instead of leaving two timers running.
    stopTimer();
    Weak<MockPhotoSource> weak = self<MockPhotoSource>();
    fakeLoadTimer_ = Timer::scheduled(kFakeLoadDelay, false, [weak](Timer&) {
        if (auto source = weak.lock()) source->fakeLoadReady();
    });
}

void MockPhotoSource::cancel() { stopTimer(); }

int MockPhotoSource::numberOfPhotos() const {
    const int taken = photos_ ? static_cast<int>(photos_->size()) : 0;
    // With 2 held and 3 to come the total is 5, or 2 under LoadPartial.
    const int toCome = tempPhotos_ && !(type_ & LoadPartial) ? static_cast<int>(tempPhotos_->size()) : 0;
    return taken + toCome;
}

// An empty or unset list gives -1, so index 0 is already out of range.
int MockPhotoSource::maxPhotoIndex() const { return (photos_ ? static_cast<int>(photos_->size()) : 0) - 1; }

Ref<LTPhoto> MockPhotoSource::photoAtIndex(int index) const {
    if (!photos_ || index < 0 || index >= static_cast<int>(photos_->size())) return nullptr;
    return (*photos_)[static_cast<size_t>(index)];
}

} // namespace zd
