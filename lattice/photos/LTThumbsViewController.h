// LTThumbsViewController: a photo source as a grid of square thumbnails.
//
// A table screen whose rows hold as many thumbnails as fit the width, with
// a last row that loads more while the source has photos not yet loaded.
// Opened from the photo browser it has that browser as delegate: it shows
// "Done" instead of a back button and hands a picked photo back rather than
// opening a browser of its own. Without a delegate, a picked photo opens
// in a new browser.
#pragma once

#include "lattice/photos/LTThumbsTableViewCell.h"
#include "lattice/tables/LTTableViewController.h"

#include <optional>

namespace zd {

class LTPhotoSource;
class LTPhotoViewController;
class LTThumbsDataSource;
class LTThumbsViewController;

class LTThumbsViewControllerDelegate {
public:
    virtual ~LTThumbsViewControllerDelegate() = default;
    virtual void thumbsViewControllerDidSelectPhoto(LTThumbsViewController& controller, const Ref<LTPhoto>& photo) = 0;
    // Whether the grid opens a browser on the photo; nullopt leaves it to the grid.
    virtual std::optional<bool> thumbsViewControllerShouldNavigateToPhoto(LTThumbsViewController&, const Ref<LTPhoto>&) {
        return std::nullopt;
    }
};

class LTThumbsViewController : public LTTableViewController, public LTThumbsTableViewCellDelegate {
public:
    LTThumbsViewController();

    const Ref<LTPhotoSource>& photoSource() const { return photoSource_; }
    void setPhotoSource(const Ref<LTPhotoSource>& source);
    Ref<LTThumbsViewControllerDelegate> delegate() const { return delegate_.lock(); }
    // Not held. With a delegate the screen has "Done" and no back button.
    void setDelegate(const Ref<LTThumbsViewControllerDelegate>& delegate);

    void loadView() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    CGRect rectForOverlayView() override;
    bool persistView(Dictionary& state) override;
    void restoreView(const Dictionary& state) override;

    void thumbsTableViewCellDidSelectPhoto(LTThumbsTableViewCell& cell, const Ref<LTPhoto>& photo) override;

protected:
    virtual Ref<LTThumbsDataSource> createDataSource();
    virtual Ref<LTPhotoViewController> createPhotoViewController();
    void didRefreshModel() override;

private:
    void updateTableLayout();
    void suspendLoadingThumbnails(bool suspended);
    void doneAction();

    Ref<LTPhotoSource> photoSource_;
    Weak<LTThumbsViewControllerDelegate> delegate_;
};

} // namespace zd
