// LTPhotoViewController: the full-screen photo browser.
//
// It pages through the photos of an LTPhotoSource in an LTScrollView, one
// LTPhotoView per page, under translucent black bars that a tap shows and
// hides, with a toolbar (save, previous, next), a "See All" button that
// opens the thumbnail grid, and an action sheet that saves the centre photo
// to the photo library. The source is its model: while it loads, fails or
// turns out empty, the pages' spinner and status line say so (a stand-alone
// status page does while there is no page at all). A page shows a cached
// preview at once; the centre photo's large image follows after a short
// pause, so flicking through does not start a download per page passed.
#pragma once

#include "lattice/network/LTURLRequest.h"
#include "lattice/photos/LTScrollView.h"
#include "lattice/photos/LTThumbsViewController.h"
#include "lattice/tables/LTModelViewController.h"
#include "platform/ui/UIActionSheet.h"

#include <optional>
#include <string>

namespace zd {

class LTPhoto;
class LTPhotoSource;
class LTPhotoView;
class LTStyle;
class Timer;
class UIBarButtonItem;
class UIImage;
class UIToolbar;

class LTPhotoViewController : public LTModelViewController,
                              public LTScrollViewDelegate,
                              public LTScrollViewDataSource,
                              public LTThumbsViewControllerDelegate,
                              public UIActionSheetDelegate,
                              public LTURLRequestDelegate {
public:
    LTPhotoViewController();
    ~LTPhotoViewController() override;

    const Ref<LTPhotoSource>& photoSource() const { return photoSource_; }
    void setPhotoSource(const Ref<LTPhotoSource>& source);
    const Ref<LTPhoto>& centerPhoto() const { return centerPhoto_; }
    // A photo of another source brings that source along.
    void setCenterPhoto(const Ref<LTPhoto>& photo);
    int centerPhotoIndex() const { return centerPhotoIndex_; }
    const Ref<UIImage>& defaultImage() const { return defaultImage_; }
    void setDefaultImage(Ref<UIImage> image) { defaultImage_ = std::move(image); }
    const Ref<LTStyle>& captionStyle() const { return captionStyle_; }
    void setCaptionStyle(Ref<LTStyle> style) { captionStyle_ = std::move(style); }

    const Ref<LTScrollView>& scrollView() const { return scrollView_; }
    const Ref<UIToolbar>& toolbar() const { return toolbar_; }
    const Ref<UIBarButtonItem>& previousButton() const { return previousButton_; }
    const Ref<UIBarButtonItem>& nextButton() const { return nextButton_; }
    const Ref<UIBarButtonItem>& actionButton() const { return actionButton_; }
    // Shown while there is no page: the spinner and the status text.
    const Ref<LTPhotoView>& photoStatusView() const { return photoStatusView_; }
    bool isSaving() const { return saveRequest_ != nullptr; }

    void loadView() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation orientation, double duration) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    Ref<UIView> rotatingFooterView() override;

    // The status and navigation bars, the toolbar and the captions together.
    void showBars(bool show, bool animated);
    bool isShowingChrome();

    void nextAction();
    void previousAction();
    void actionAction();
    void showThumbnails();

    // The scroller's data source and delegate.
    int numberOfPagesInScrollView(LTScrollView& scrollView) override;
    Ref<UIView> scrollViewPageAtIndex(LTScrollView& scrollView, int index) override;
    CGSize scrollViewSizeOfPageAtIndex(LTScrollView& scrollView, int index) override;
    void scrollViewDidMoveToPageAtIndex(LTScrollView& scrollView, int index) override;
    void scrollViewWillRotateToOrientation(LTScrollView& scrollView, int orientation) override;
    void scrollViewDidRotate(LTScrollView& scrollView) override;
    void scrollViewWillBeginDragging(LTScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(LTScrollView& scrollView) override;
    bool scrollViewShouldZoom(LTScrollView& scrollView) override;
    void scrollViewDidBeginZooming(LTScrollView& scrollView) override;
    void scrollViewDidEndZooming(LTScrollView& scrollView) override;
    void scrollViewTapped(LTScrollView& scrollView, UITouch& touch) override;

    void thumbsViewControllerDidSelectPhoto(LTThumbsViewController& controller, const Ref<LTPhoto>& photo) override;
    std::optional<bool> thumbsViewControllerShouldNavigateToPhoto(LTThumbsViewController&,
                                                                  const Ref<LTPhoto>&) override {
        return false;
    }

    void actionSheetDidDismissWithButtonIndex(UIActionSheet& sheet, long buttonIndex) override;
    void requestDidFinishLoad(LTURLRequest& request) override;
    void requestDidFailLoadWithError(LTURLRequest& request, const Error& error) override;
    void requestDidCancelLoad(LTURLRequest& request) override;

    void modelDidFinishLoad(LTModel& model) override;
    void modelDidFailLoadWithError(LTModel& model, const Error& error) override;
    void modelDidCancelLoad(LTModel& model) override;
    void modelDidDeleteObject(LTModel& model, const Ref<Object>& object, LTIndexPath path) override;

protected:
    virtual Ref<LTPhotoView> createPhotoView();
    virtual Ref<LTThumbsViewController> createThumbsViewController();
    virtual void didMoveToPhoto(const Ref<LTPhoto>&, const Ref<LTPhoto>&) {}

    bool shouldLoad() override { return false; }
    bool shouldLoadMore() override { return centerPhoto_ == nullptr; }
    bool canShowModel() override;
    void didRefreshModel() override;
    void didLoadModel(bool firstTime) override;
    void showLoading(bool show) override;
    void showEmpty(bool show) override;
    void showError(bool show) override;

private:
    Ref<LTPhotoView> centerPhotoView();
    int numberOfPhotos() const;
    void moveToPhotoAtIndex(int index, bool withDelay);
    void moveToNextValidPhoto();
    void updatePhotoView();
    void updateChrome();
    void updateToolbarWithOrientation(UIInterfaceOrientation orientation);
    void loadImages();
    void startImageLoadTimer(double delay);
    void cancelImageLoadTimer();
    void showPhoto(const Ref<LTPhoto>& photo, LTPhotoView& view);
    void updateVisiblePhotoViews();
    void resetVisiblePhotoViews();
    void setCaptionsHidden(bool hidden);
    Ref<LTPhotoView> statusView();
    void showProgress(float progress);
    void showStatus(const std::optional<std::string>& text);
    void showActivity(const std::optional<std::string>& title);
    void finishSaving();

    Ref<LTPhoto> centerPhoto_;
    int centerPhotoIndex_ = 0;
    Ref<UIView> innerView_;
    Ref<LTScrollView> scrollView_;
    Ref<LTPhotoView> photoStatusView_;
    Ref<UIToolbar> toolbar_;
    Ref<UIBarButtonItem> nextButton_, previousButton_, actionButton_, seeAllButton_;
    Ref<LTStyle> captionStyle_;
    Ref<UIImage> defaultImage_;
    std::optional<std::string> statusText_;
    Ref<Timer> loadTimer_;
    bool delayLoad_ = false;
    Ref<LTThumbsViewController> thumbsController_;
    Ref<LTPhotoSource> photoSource_;
    Ref<LTURLRequest> saveRequest_;
    // Stands in for the action button while a picture is saved.
    Ref<UIBarButtonItem> savingItem_;
};

} // namespace zd
