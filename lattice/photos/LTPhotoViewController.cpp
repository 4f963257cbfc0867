/*
 * Keeps a photo source, a centre index and the centre photo in step with a paging scroller, the
 * bars and the model's load state. A new position is recorded by moveToPhotoAtIndex;
 * didRefreshModel and the first didLoadModel then call updatePhotoView, which moves the scroller,
 * starts image loads and redraws title and buttons. Swipes come the other way, through
 * scrollViewDidMoveToPageAtIndex. The scroller and toolbar exist between loadView and
 * viewDidUnload, so methods that can run outside that span test them for null, while source, photo
 * and index outlive them. Saving a picture runs beside all this on its own request, with
 * saveRequest_ as the busy flag.
 */
#include "lattice/photos/LTPhotoViewController.h"

#include "lattice/core/LTCoreFunctions.h"
#include "lattice/navigator/LTBaseNavigationController.h"
#include "lattice/navigator/LTControllerAdditions.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTNavigatorEntryPoints.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/network/LTURLCache.h"
#include "lattice/network/LTURLResponse.h"
#include "lattice/photos/LTPhotoSource.h"
#include "lattice/photos/LTPhotoView.h"
#include "lattice/views/LTActivityLabel.h"
#include "lattice/views/LTSheetValues.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIImageWriteToSavedPhotosAlbum.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIToolbar.h"

#include <algorithm>
#include <utility>

namespace zd {

namespace {

// No field holds the activity label; showActivity finds it again by this tag, so no other view
// inside innerView_ may carry the same one.
constexpr long kActivityLabelTag = 96;
constexpr const char* kDefaultImageURL = "bundle://Lattice.bundle/images/photoDefault.png";
// Seconds before the centre photo's large image is loaded: the first after a page change, the
// second after scrolling has come to rest. Both go through startImageLoadTimer, so the later call
// replaces the earlier one.
constexpr double kCentreLoadDelay = 0.5;
constexpr double kSettledLoadDelay = 0.25;

Ref<UIImage> bundleImage(const char* url) { return LTURLCache::sharedCache()->imageForURL(url); }

} // namespace

LTPhotoViewController::LTPhotoViewController() {
    // The back item belongs to the screen pushed on top of this one, which shows "Photo" on its
    // way back here.
    navigationItem()->setBackBarButtonItem(make<UIBarButtonItem>(LTLocalizedString("Photo"), UIBarButtonItemStylePlain));
    setStatusBarStyle(UIStatusBarStyleBlackTranslucent);
    // loadView also reads this style for the toolbar, so a change made after the view is built
    // does not reach the toolbar by itself.
    setNavigationBarStyle(UIBarStyleBlackTranslucent);
    setNavigationBarTintColor(nullptr);
    setWantsFullScreenLayout(true);
    setHidesBottomBarWhenPushed(true);
    // Pages copy this placeholder when they are created, so a replacement given to setDefaultImage
    // has to arrive before then to be seen on them.
    defaultImage_ = bundleImage(kDefaultImageURL);
}

LTPhotoViewController::~LTPhotoViewController() {
    if (loadTimer_) loadTimer_->invalidate();
    if (saveRequest_) {
        // The request is moved out first, so that a cancel callback arriving during cancel() finds
        // saveRequest_ empty, fails the identity test and does not run finishSaving on an object
        // being destroyed.
        auto request = std::move(saveRequest_);
        request->cancel();
    }
}

// ---- Source and centre photo -----------------------------------------------------

void LTPhotoViewController::setPhotoSource(const Ref<LTPhotoSource>& source) {
    if (source == photoSource_) return;
    // The source has to be stored before the move, which reads the photo from it. setModel comes
    // last so that whatever it sets off already sees the new source and centre.
    photoSource_ = source;
    moveToPhotoAtIndex(0, false);
    setModel(source);
}

void LTPhotoViewController::setCenterPhoto(const Ref<LTPhoto>& photo) {
    // A null photo is ignored and the current one stays.
    if (photo == centerPhoto_ || !photo) return;
    Ref<LTPhotoSource> source = photo->photoSource();
    // Within the same source the model is unchanged, so moving the index and refreshing is enough;
    // the scroller follows in updatePhotoView.
    if (source && source == photoSource_) {
        moveToPhotoAtIndex(photo->index(), false);
        refresh();
        return;
    }
    photoSource_ = source;
    moveToPhotoAtIndex(photo->index(), false);
    setModel(source);
}

int LTPhotoViewController::numberOfPhotos() const { return photoSource_ ? photoSource_->numberOfPhotos() : 0; }

// The single place that writes centerPhotoIndex_ and centerPhoto_. It leaves the scroller alone
// and does not clamp the index. The photo may come out null when the source has nothing at that
// index, and shouldLoadMore then answers true. withDelay is kept in delayLoad_ until the next
// loadImages uses it up.
void LTPhotoViewController::moveToPhotoAtIndex(int index, bool withDelay) {
    if (index == LTPhotoIndexNone) index = 0;
    // Moved out so that the didMoveToPhoto hook gets both the new photo and the one before it.
    Ref<LTPhoto> previous = std::move(centerPhoto_);
    centerPhotoIndex_ = index;
    centerPhoto_ = photoSource_ ? photoSource_->photoAtIndex(index) : nullptr;
    didMoveToPhoto(centerPhoto_, previous);
    delayLoad_ = withDelay;
}

// Keeps the index where it is if a photo still exists there, otherwise falls back to the last one.
// After a deletion from five photos, index 2 stays 2 and now names the following photo, while
// index 4 becomes 3. With no photos left the result is 0, not -1.
void LTPhotoViewController::moveToNextValidPhoto() {
    const int count = numberOfPhotos();
    moveToPhotoAtIndex(centerPhotoIndex_ < count ? centerPhotoIndex_ : std::max(0, count - 1), false);
}

// Null before the view is loaded, and also while the scroller has no page in the centre, so
// callers test the result.
Ref<LTPhotoView> LTPhotoViewController::centerPhotoView() {
    return scrollView_ ? std::dynamic_pointer_cast<LTPhotoView>(scrollView_->centerPage()) : nullptr;
}

// ---- View ------------------------------------------------------------------------

void LTPhotoViewController::loadView() {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    auto view = make<UIView>(screen);
    view->setBackgroundColor(UIColor::blackColor());
    setView(view);

    // Holds the scroller, the toolbar, the status page and the activity label. The toolbar is
    // added after the scroller and so lies above it.
    innerView_ = make<UIView>(screen);
    innerView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view->addSubview(innerView_);

    scrollView_ = make<LTScrollView>(screen);
    scrollView_->setBackgroundColor(UIColor::blackColor());
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // The scroller calls back into this controller for pages and events; viewDidUnload undoes both
    // links.
    scrollView_->setDelegate(std::static_pointer_cast<LTScrollViewDelegate>(self<LTPhotoViewController>()));
    scrollView_->setDataSource(std::static_pointer_cast<LTScrollViewDataSource>(self<LTPhotoViewController>()));
    innerView_->addSubview(scrollView_);

    auto me = self<LTPhotoViewController>();
    actionButton_ = make<UIBarButtonItem>(UIBarButtonSystemItemAction, UIAction(me, &LTPhotoViewController::actionAction));
    previousButton_ = make<UIBarButtonItem>(bundleImage("bundle://Lattice.bundle/images/previousIcon.png"),
                                            UIBarButtonItemStylePlain,
                                            UIAction(me, &LTPhotoViewController::previousAction));
    previousButton_->setAccessibilityLabel(LTLocalizedString("Previous"));
    nextButton_ = make<UIBarButtonItem>(bundleImage("bundle://Lattice.bundle/images/nextIcon.png"),
                                        UIBarButtonItemStylePlain, UIAction(me, &LTPhotoViewController::nextAction));
    nextButton_->setAccessibilityLabel(LTLocalizedString("Next"));
    auto space = [] { return make<UIBarButtonItem>(UIBarButtonSystemItemFlexibleSpace); };

    // Placed against the bottom edge: on a screen 480 high, a bar 44 high would start at 436. The
    // flexible top margin set below keeps it there when the container changes height.
    toolbar_ = make<UIToolbar>(CGRectMake(0, screen.size.height - ltkDefaultPortraitToolbarHeight, screen.size.width,
                                          ltkDefaultPortraitToolbarHeight));
    // The constructor asks for the black style, so the sheet's tint applies only if the style has
    // since been set back to the default.
    if (navigationBarStyle() == UIBarStyleDefault) toolbar_->setTintColor(LTSheet().toolbarTintColor());
    toolbar_->setBarStyle(navigationBarStyle());
    toolbar_->setTranslucent(true);
    toolbar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    toolbar_->setItems({actionButton_, space(), previousButton_, space(), nextButton_, space()});
    innerView_->addSubview(toolbar_);
}

void LTPhotoViewController::viewDidUnload() {
    LTModelViewController::viewDidUnload();
    if (scrollView_) {
        // Someone else may still hold the scroller after this, so it is cut off from the
        // controller before the reference is dropped.
        scrollView_->setDelegate(nullptr);
        scrollView_->setDataSource(nullptr);
    }
    // Only objects built for the view go. The source, index, photo and status text stay, so that
    // loadView can start again from the same position.
    innerView_ = nullptr;
    scrollView_ = nullptr;
    photoStatusView_ = nullptr;
    nextButton_ = previousButton_ = actionButton_ = nullptr;
    toolbar_ = nullptr;
}

void LTPhotoViewController::viewWillAppear(bool animated) {
    LTModelViewController::viewWillAppear(animated);
    // loadView builds the toolbar at its portrait height, so it is fitted here to the orientation
    // in which the screen really appears.
    updateToolbarWithOrientation(interfaceOrientation());
}

void LTPhotoViewController::viewWillDisappear(bool animated) {
    LTModelViewController::viewWillDisappear(animated);
    if (scrollView_) scrollView_->cancelTouches();
    // Another screen over this one must find the bars where it expects them.
    Ref<UINavigationController> navigation = navigationController();
    if (navigation && navigation->topViewController().get() != this) {
        const auto& stack = navigation->viewControllers();
        // Still being in the stack without being on top means that another controller was pushed.
        // After a pop this one is no longer listed and the bars are left as they are.
        if (std::any_of(stack.begin(), stack.end(), [this](const Ref<UIViewController>& c) { return c.get() == this; }))
            showBars(true, false);
    }
}

void LTPhotoViewController::willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation orientation,
                                                                      double duration) {
    LTModelViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
    updateToolbarWithOrientation(orientation);
}

bool LTPhotoViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return LTIsSupportedOrientation(orientation);
}

Ref<UIView> LTPhotoViewController::rotatingFooterView() { return toolbar_; }

void LTPhotoViewController::updateToolbarWithOrientation(UIInterfaceOrientation orientation) {
    if (!toolbar_) return;
    const CGFloat height = UIInterfaceOrientationIsPortrait(orientation) ? ltkDefaultPortraitToolbarHeight
                                                                         : ltkDefaultLandscapeToolbarHeight + 1;
    CGRect frame = toolbar_->frame();
    frame.size.height = height;
    // The origin moves with the height so that the bottom edge stays on the view's: in a view 320
    // high, a height of 33 gives 287.
    frame.origin.y = view()->frame().size.height - height;
    toolbar_->setFrame(frame);
}

// ---- Bars ------------------------------------------------------------------------

void LTPhotoViewController::setCaptionsHidden(bool hidden) {
    // Reaches the pages now visible. A page created later takes its caption state from the
    // toolbar's alpha in scrollViewPageAtIndex.
    if (!scrollView_) return;
    for (const auto& [index, page] : scrollView_->visiblePages())
        if (auto* photoView = dynamic_cast<LTPhotoView*>(page.get())) photoView->setHidesCaption(hidden);
}

void LTPhotoViewController::showBars(bool show, bool animated) {
    lt::showBars(*this, show, animated);
    if (!toolbar_) return;
    const CGFloat alpha = show ? 1 : 0;
    // The toolbar's alpha records whether the chrome is shown. If it already matches, captions and
    // toolbar are left untouched.
    if (toolbar_->alpha() == alpha) return;
    // When hiding with animation, end runs after the fade, by which time the controller may be
    // gone; hence the weak reference.
    Weak<LTPhotoViewController> weak = self<LTPhotoViewController>();
    auto end = [weak, show] {
        auto controller = weak.lock();
        if (!controller) return;
        if (auto navigation = controller->navigationController()) navigation->navigationBar()->setHidden(!show);
    };
    auto change = [this, show, alpha] {
        setCaptionsHidden(!show);
        toolbar_->setAlpha(alpha);
    };
    if (animated) {
        // Showing un-hides the bar first so that it can fade in.
        if (show) end();
        // On hiding, the navigation bar is marked hidden in the completion, since doing it earlier
        // would remove the bar before its fade could be seen.
        UIView::animateWithDuration(ltkDefaultTransitionDuration, change, [end, show](bool) {
            if (!show) end();
        });
    } else {
        end();
        change();
    }
}

bool LTPhotoViewController::isShowingChrome() {
    Ref<UINavigationController> navigation = navigationController();
    // Tests alpha, the value that fading changes. scrollViewTapped chooses between hiding and
    // showing by this answer.
    return !navigation || navigation->navigationBar()->alpha() != 0;
}

// ---- Chrome and paging -----------------------------------------------------------

void LTPhotoViewController::updateChrome() {
    // The index counts from 0 and the title from 1, so index 2 of 12 photos reads "3 of 12". With
    // one photo or none, the source's own title is used.
    const int count = numberOfPhotos();
    if (count > 1)
        setTitle(format("%d of %d", centerPhotoIndex_ + 1, count));
    else
        setTitle(photoSource_ ? photoSource_->title() : std::string());

    Ref<UIViewController> previous = lt::previousViewController(*this);
    // With fewer than two photos there is no grid worth opening, and when the grid is the previous
    // screen the back button already leads to it.
    if (count < 2 || dynamic_cast<LTThumbsViewController*>(previous.get())) {
        if (navigationItem()->rightBarButtonItem()) navigationItem()->setRightBarButtonItem(nullptr);
    } else {
        // Made on first need and kept, so the comparison below can tell whether it is already in
        // place.
        if (!seeAllButton_)
            seeAllButton_ = make<UIBarButtonItem>(LTLocalizedString("See All"), UIBarButtonItemStyleBordered,
                                                  UIAction(self<LTPhotoViewController>(), &LTPhotoViewController::showThumbnails));
        if (navigationItem()->rightBarButtonItem() != seeAllButton_) navigationItem()->setRightBarButtonItem(seeAllButton_);
    }
    if (previousButton_) previousButton_->setEnabled(centerPhotoIndex_ > 0);
    // At the last photo the button goes dead: with 12 photos, index 11 is not below 11. With no
    // photos the bound is -1, so it is disabled as well.
    if (nextButton_) nextButton_->setEnabled(centerPhotoIndex_ >= 0 && centerPhotoIndex_ < count - 1);
}

void LTPhotoViewController::updatePhotoView() {
    if (!scrollView_) return;
    // Must come before loadImages, which tells the centre page from its neighbours by the
    // scroller's index. If the scroller reports the move back, scrollViewDidMoveToPageAtIndex sees
    // an unchanged index and stops there.
    scrollView_->setCenterPageIndex(centerPhotoIndex_);
    loadImages();
    updateChrome();
}

void LTPhotoViewController::loadImages() {
    if (!scrollView_) return;
    // Only cached versions for the centre at once; neighbours may fetch
    // their thumbnails, which are small.
    for (const auto& [index, page] : scrollView_->visiblePages())
        if (auto* photoView = dynamic_cast<LTPhotoView*>(page.get()))
            photoView->loadPreview(index != scrollView_->centerPageIndex());
    // The flag serves one call. A swipe sets it and gets the timer; setting a source or photo
    // clears it, and the large image is requested at once.
    if (delayLoad_) {
        delayLoad_ = false;
        startImageLoadTimer(kCentreLoadDelay);
    } else if (auto centre = centerPhotoView()) {
        centre->loadImage();
    }
}

void LTPhotoViewController::startImageLoadTimer(double delay) {
    // At most one timer is pending. If a page change at time 0 arms it for 0.5 and scrolling
    // settles at 0.1, the first is cancelled and the load starts at 0.35.
    cancelImageLoadTimer();
    Weak<LTPhotoViewController> weak = self<LTPhotoViewController>();
    loadTimer_ = Timer::scheduled(delay, false, [weak](Timer&) {
        auto controller = weak.lock();
        if (!controller) return;
        // Cleared before loading, so that loadTimer_ is set only while a load is still waiting.
        controller->loadTimer_ = nullptr;
        if (auto centre = controller->centerPhotoView()) centre->loadImage();
    });
}

void LTPhotoViewController::cancelImageLoadTimer() {
    if (loadTimer_) loadTimer_->invalidate();
    loadTimer_ = nullptr;
}

void LTPhotoViewController::nextAction() {
    // Moves the scroller only. The index, title and buttons change when the scroller reports the
    // new page to scrollViewDidMoveToPageAtIndex. The bound keeps the last photo from being
    // passed.
    if (scrollView_ && centerPhotoIndex_ < numberOfPhotos() - 1) scrollView_->setCenterPageIndex(centerPhotoIndex_ + 1);
}

void LTPhotoViewController::previousAction() {
    if (scrollView_ && centerPhotoIndex_ > 0) scrollView_->setCenterPageIndex(centerPhotoIndex_ - 1);
}

void LTPhotoViewController::showPhoto(const Ref<LTPhoto>& photo, LTPhotoView& view) {
    view.setPhoto(photo);
    // A page whose photo the source cannot give yet shows the last status text instead, such as a
    // load error.
    if (!photo && statusText_) view.showStatus(statusText_);
}

void LTPhotoViewController::updateVisiblePhotoViews() {
    if (!scrollView_) return;
    // Looks the centre photo up again at the same index, because a load that has just finished may
    // have put a photo where there was none.
    moveToPhotoAtIndex(centerPhotoIndex_, false);
    for (const auto& [index, page] : scrollView_->visiblePages()) {
        auto* photoView = dynamic_cast<LTPhotoView*>(page.get());
        if (!photoView) continue;
        // A negative progress stands for none, as in showLoading.
        photoView->showProgress(-1);
        showPhoto(photoSource_ ? photoSource_->photoAtIndex(index) : nullptr, *photoView);
    }
}

void LTPhotoViewController::resetVisiblePhotoViews() {
    if (!scrollView_) return;
    for (const auto& [index, page] : scrollView_->visiblePages())
        if (auto* photoView = dynamic_cast<LTPhotoView*>(page.get()); photoView && !photoView->isLoading())
            photoView->showProgress(-1);
}

// ---- Scroller --------------------------------------------------------------------

int LTPhotoViewController::numberOfPagesInScrollView(LTScrollView&) { return std::max(0, numberOfPhotos()); }

Ref<UIView> LTPhotoViewController::scrollViewPageAtIndex(LTScrollView& scrollView, int index) {
    Ref<LTPhotoView> page = std::dynamic_pointer_cast<LTPhotoView>(scrollView.dequeueReusablePage());
    if (!page) {
        page = createPhotoView();
        // These settings are made once per page object. A recycled page keeps them and is only
        // given another photo.
        page->setCaptionStyle(captionStyle_);
        page->setDefaultImage(defaultImage_);
        // A page made while the chrome is hidden must start without its caption, since
        // setCaptionsHidden ran before the page existed.
        page->setHidesCaption(toolbar_ && toolbar_->alpha() == 0);
    }
    showPhoto(photoSource_ ? photoSource_->photoAtIndex(index) : nullptr, *page);
    return page;
}

CGSize LTPhotoViewController::scrollViewSizeOfPageAtIndex(LTScrollView&, int index) {
    Ref<LTPhoto> photo = photoSource_ ? photoSource_->photoAtIndex(index) : nullptr;
    // Zero size stands for a photo that is not there.
    return photo ? photo->size() : CGSizeZero;
}

void LTPhotoViewController::scrollViewDidMoveToPageAtIndex(LTScrollView&, int index) {
    // Ends the round trip: a move made by updatePhotoView comes back with the index already
    // recorded, and refreshing again would be needless.
    if (index == centerPhotoIndex_) return;
    // Asks for the delayed load, so that a page passed in a quick swipe does not start its large
    // image.
    moveToPhotoAtIndex(index, true);
    refresh();
}

void LTPhotoViewController::scrollViewWillRotateToOrientation(LTScrollView&, int) {
    if (auto centre = centerPhotoView()) centre->setHidesExtras(true);
}

void LTPhotoViewController::scrollViewDidRotate(LTScrollView&) {
    if (auto centre = centerPhotoView()) centre->setHidesExtras(false);
}

void LTPhotoViewController::scrollViewWillBeginDragging(LTScrollView&) {
    // Keeps a pending large image from starting to load under the finger;
    // scrollViewDidEndDecelerating arms the timer again.
    cancelImageLoadTimer();
    // Done separately because showBars returns early when the toolbar is already hidden and would
    // then leave the captions alone.
    setCaptionsHidden(true);
    showBars(false, true);
}

void LTPhotoViewController::scrollViewDidEndDecelerating(LTScrollView&) { startImageLoadTimer(kSettledLoadDelay); }

bool LTPhotoViewController::scrollViewShouldZoom(LTScrollView&) {
    // Only a real picture zooms, not the placeholder.
    Ref<LTPhotoView> centre = centerPhotoView();
    return centre && centre->image() && centre->image() != centre->defaultImage();
}

void LTPhotoViewController::scrollViewDidBeginZooming(LTScrollView&) {
    if (auto centre = centerPhotoView()) centre->setHidesExtras(true);
}

void LTPhotoViewController::scrollViewDidEndZooming(LTScrollView&) {
    if (auto centre = centerPhotoView()) centre->setHidesExtras(false);
}

void LTPhotoViewController::scrollViewTapped(LTScrollView&, UITouch&) {
    if (isShowingChrome())
        showBars(false, true);
    else
        showBars(true, false);
}

// ---- Model -----------------------------------------------------------------------

bool LTPhotoViewController::canShowModel() { return numberOfPhotos() > 0; }

void LTPhotoViewController::didRefreshModel() {
    LTModelViewController::didRefreshModel();
    updatePhotoView();
}

void LTPhotoViewController::didLoadModel(bool firstTime) {
    LTModelViewController::didLoadModel(firstTime);
    // Later loads reach the visible pages through modelDidFinishLoad.
    if (firstTime) updatePhotoView();
}

void LTPhotoViewController::showLoading(bool show) { showProgress(show ? 0 : -1); }

void LTPhotoViewController::showEmpty(bool show) {
    if (show) {
        // showStatus shows its text only while there is no centre page, so the scroller first has
        // to take in that its photo count is now zero.
        if (scrollView_) scrollView_->reloadData();
        showStatus(LTLocalizedString("This photo set contains no photos."));
    } else {
        showStatus(std::nullopt);
    }
}

void LTPhotoViewController::showError(bool show) {
    if (show && modelError())
        showStatus(LTDescriptionForError(*modelError()));
    else
        showStatus(std::nullopt);
}

void LTPhotoViewController::modelDidFinishLoad(LTModel& model) {
    if (isOwnModel(model)) {
        // A reload may bring fewer photos than before: at index 7 with 5 left, the centre moves to
        // 4 and the scroller is rebuilt. Otherwise the visible pages are refilled in place. Either
        // way the index is settled before the base class goes on.
        if (centerPhotoIndex_ >= numberOfPhotos()) {
            moveToNextValidPhoto();
            if (scrollView_) scrollView_->reloadData();
            resetVisiblePhotoViews();
        } else {
            updateVisiblePhotoViews();
        }
    }
    LTModelViewController::modelDidFinishLoad(model);
}

void LTPhotoViewController::modelDidFailLoadWithError(LTModel& model, const Error& error) {
    if (isOwnModel(model)) resetVisiblePhotoViews();
    LTModelViewController::modelDidFailLoadWithError(model, error);
}

void LTPhotoViewController::modelDidCancelLoad(LTModel& model) {
    if (isOwnModel(model)) resetVisiblePhotoViews();
    LTModelViewController::modelDidCancelLoad(model);
}

void LTPhotoViewController::modelDidDeleteObject(LTModel& model, const Ref<Object>& object, LTIndexPath path) {
    LTModelViewController::modelDidDeleteObject(model, object, path);
    // Only the loss of the centre photo matters here. The activity label is then removed, the
    // index made valid, and the scroller rebuilt before the refresh.
    if (!isOwnModel(model) || !object || object != centerPhoto_) return;
    showActivity(std::nullopt);
    moveToNextValidPhoto();
    if (scrollView_) scrollView_->reloadData();
    refresh();
}

// ---- Progress and status without a page ------------------------------------------

Ref<LTPhotoView> LTPhotoViewController::statusView() {
    // Created when first needed and then reused. Without a loaded view the result may be null, so
    // callers check scrollView_ first.
    if (!photoStatusView_ && scrollView_ && innerView_) {
        photoStatusView_ = createPhotoView();
        photoStatusView_->setFrame(scrollView_->frame());
        photoStatusView_->setDefaultImage(defaultImage_);
        photoStatusView_->setPhoto(nullptr);
        // Touches must pass through to the scroller underneath, so that a tap still toggles the
        // bars.
        photoStatusView_->setUserInteractionEnabled(false);
        photoStatusView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        // Directly above the scroller means below the toolbar, whose buttons stay visible.
        innerView_->insertSubviewAboveSubview(photoStatusView_, scrollView_);
    }
    return photoStatusView_;
}

void LTPhotoViewController::showProgress(float progress) {
    // The separate page is for a screen on show with no centre page. As soon as a page exists, the
    // next call hides it.
    const bool showing = (hasViewAppeared() || isViewAppearing()) && scrollView_ && !scrollView_->centerPage();
    if (showing && progress >= 0) {
        Ref<LTPhotoView> status = statusView();
        status->showProgress(progress);
        status->setHidden(false);
    } else if (photoStatusView_) {
        photoStatusView_->setHidden(true);
    }
}

void LTPhotoViewController::showStatus(const std::optional<std::string>& text) {
    // Kept even when it cannot be shown now, because showPhoto puts it on pages that have no
    // photo.
    statusText_ = text;
    const bool showing = (hasViewAppeared() || isViewAppearing()) && scrollView_ && !scrollView_->centerPage();
    if (showing && text) {
        Ref<LTPhotoView> status = statusView();
        status->showStatus(text);
        status->setHidden(false);
    } else if (photoStatusView_) {
        photoStatusView_->setHidden(true);
    }
}

// A title puts the label up and stops scrolling; no title takes it down and lets scrolling go on.
// The calls must be paired, or the scroller stays locked.
void LTPhotoViewController::showActivity(const std::optional<std::string>& title) {
    if (!innerView_ || !scrollView_) return;
    if (title) {
        auto label = make<LTActivityLabel>(scrollView_->frame(), LTActivityLabelStyleBlackBezel, *title);
        label->setTag(kActivityLabelTag);
        innerView_->addSubview(label);
        scrollView_->setScrollEnabled(false);
    } else {
        if (auto label = innerView_->viewWithTag(kActivityLabelTag)) label->removeFromSuperview();
        scrollView_->setScrollEnabled(true);
    }
}

// Subclasses may supply their own page here. It serves both the scroller's pages and the status
// page, and callers use the result without a null test.
Ref<LTPhotoView> LTPhotoViewController::createPhotoView() { return make<LTPhotoView>(); }

// ---- Thumbnails ------------------------------------------------------------------

Ref<LTThumbsViewController> LTPhotoViewController::createThumbsViewController() {
    auto grid = make<LTThumbsViewController>();
    grid->setDelegate(std::static_pointer_cast<LTThumbsViewControllerDelegate>(self<LTPhotoViewController>()));
    return grid;
}

void LTPhotoViewController::showThumbnails() {
    // Three routes. A source with a URL opens it through the navigator the first time, and the
    // resulting grid is kept; later taps open the URL again. A source without one gets a grid made
    // here and pushed by hand.
    std::optional<std::string> path =
        photoSource_ ? photoSource_->URLValueWithName("LTThumbsViewController") : std::nullopt;
    Ref<UINavigationController> navigation = navigationController();
    if (!thumbsController_ && path) {
        auto action = LTURLAction::actionWithURLPath(*path);
        // The grid is created by the navigator, so it learns its delegate from the query instead
        // of from createThumbsViewController.
        action->applyQueryObject("delegate", self<LTPhotoViewController>());
        action->setAnimated(true);
        if (auto navigator = LTNavigator::navigator())
            thumbsController_ = std::dynamic_pointer_cast<LTThumbsViewController>(navigator->openURLAction(action));
        return;
    }
    if (!thumbsController_) {
        thumbsController_ = createThumbsViewController();
        thumbsController_->setPhotoSource(photoSource_);
    }
    if (path) {
        LTOpenURL(*path);
        return;
    }
    if (!navigation) return;
    if (auto own = std::dynamic_pointer_cast<LTBaseNavigationController>(navigation))
        own->pushViewControllerAnimatedWithTransition(thumbsController_, UIViewAnimationTransitionCurlDown);
    else
        navigation->pushViewController(thumbsController_, true);
}

void LTPhotoViewController::thumbsViewControllerDidSelectPhoto(LTThumbsViewController&, const Ref<LTPhoto>& photo) {
    // Set before the pop, so that the chosen photo is already in the centre when the grid goes
    // away.
    setCenterPhoto(photo);
    Ref<UINavigationController> navigation = navigationController();
    if (!navigation) return;
    if (auto own = std::dynamic_pointer_cast<LTBaseNavigationController>(navigation))
        own->popViewControllerAnimatedWithTransition(UIViewAnimationTransitionCurlUp);
    else
        navigation->popViewControllerAnimated(true);
}

// ---- Saving ----------------------------------------------------------------------

void LTPhotoViewController::actionAction() {
    // Nothing is saved yet; the choice arrives in actionSheetDidDismissWithButtonIndex.
    auto sheet = make<UIActionSheet>("", Weak<UIActionSheetDelegate>(std::static_pointer_cast<UIActionSheetDelegate>(
                                             self<LTPhotoViewController>())),
                                     LTLocalizedString("Cancel"), "",
                                     std::vector<std::string>{LTLocalizedString("Save to Photo Library")});
    sheet->showInView(view());
}

void LTPhotoViewController::actionSheetDidDismissWithButtonIndex(UIActionSheet&, long buttonIndex) {
    // Index 0 is the save entry. A request still under way blocks a second one.
    if (buttonIndex != 0 || !centerPhoto_ || saveRequest_) return;
    std::string url = centerPhoto_->URLForVersion(LTPhotoVersionLarge);
    if (url.empty()) return;
    // The download runs beside the pages, which stay usable; the action
    // button turns into a spinner until it is done.
    auto request = LTURLRequest::requestWithURL(
        url, Weak<LTURLRequestDelegate>(std::static_pointer_cast<LTURLRequestDelegate>(self<LTPhotoViewController>())));
    request->setResponse(make<LTURLDataResponse>());
    // The memory cache keeps decoded images; the picture's own bytes come
    // from the network.
    request->setCachePolicy(LTURLRequestCachePolicyNetwork | LTURLRequestCachePolicyNoCache);
    // The request and the spinner have to be in place before send, since the callbacks compare
    // against saveRequest_ and finishSaving needs savingItem_. The local reference keeps the
    // request alive if finishSaving clears the field during send.
    saveRequest_ = request;
    if (toolbar_ && actionButton_) {
        auto spinner = make<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhite);
        spinner->startAnimating();
        std::vector<Ref<UIBarButtonItem>> items = toolbar_->items();
        savingItem_ = make<UIBarButtonItem>(Ref<UIView>(spinner));
        // Swaps by identity, so the spacers and the other buttons keep their places.
        std::replace(items.begin(), items.end(), actionButton_, savingItem_);
        toolbar_->setItems(std::move(items));
        toolbar_->layoutIfNeeded();
    }
    // From the cache this finishes inside send.
    request->send();
}

void LTPhotoViewController::finishSaving() {
    // Cleared before the early return, so that another save can start even if the view has been
    // unloaded. This may release the request, which is why the callbacks call this method last.
    saveRequest_ = nullptr;
    Ref<UIBarButtonItem> spinner = std::exchange(savingItem_, nullptr);
    if (!toolbar_ || !actionButton_ || !spinner) return;
    // The button goes back where the spinner stood in for it.
    std::vector<Ref<UIBarButtonItem>> items = toolbar_->items();
    // If the toolbar was rebuilt during the download, the old spinner is not among its items and
    // nothing is replaced.
    std::replace(items.begin(), items.end(), spinner, actionButton_);
    toolbar_->setItems(std::move(items));
    toolbar_->layoutIfNeeded();
}

void LTPhotoViewController::requestDidFinishLoad(LTURLRequest& request) {
    // Callbacks from a request other than the current save are ignored.
    if (&request != saveRequest_.get()) return;
    // Nothing is shown either way: a picture that will not decode is
    // simply not kept.
    if (auto response = std::dynamic_pointer_cast<LTURLDataResponse>(request.response()); response && response->data())
        UIImageWriteToSavedPhotosAlbum(*response->data());
    finishSaving();
}

void LTPhotoViewController::requestDidFailLoadWithError(LTURLRequest& request, const Error&) {
    // Failure and cancelling give no message; the action button simply comes back.
    if (&request == saveRequest_.get()) finishSaving();
}

void LTPhotoViewController::requestDidCancelLoad(LTURLRequest& request) {
    if (&request == saveRequest_.get()) finishSaving();
}

} // namespace zd
