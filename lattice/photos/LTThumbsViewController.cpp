#include "lattice/photos/LTThumbsViewController.h"

#include "lattice/navigator/LTBaseNavigator.h"
#include "lattice/navigator/LTControllerAdditions.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTNavigatorEntryPoints.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/photos/LTPhotoSource.h"
#include "lattice/photos/LTPhotoViewController.h"
#include "lattice/photos/LTThumbsDataSource.h"
#include "lattice/views/LTSheetValues.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"

namespace zd {

LTThumbsViewController::LTThumbsViewController() {
    setStatusBarStyle(UIStatusBarStyleBlackTranslucent);
    setNavigationBarStyle(UIBarStyleBlackTranslucent);
    setNavigationBarTintColor(nullptr);
    setWantsFullScreenLayout(true);
    setHidesBottomBarWhenPushed(true);
}

void LTThumbsViewController::setDelegate(const Ref<LTThumbsViewControllerDelegate>& delegate) {
    delegate_ = delegate;
    if (!delegate) return;
    navigationItem()->setLeftBarButtonItem(make<UIBarButtonItem>(make<UIView>()));
    navigationItem()->setHidesBackButton(true);
    navigationItem()->setRightBarButtonItem(make<UIBarButtonItem>(
        "Done", UIBarButtonItemStyleBordered, UIAction(self<LTThumbsViewController>(), &LTThumbsViewController::doneAction)));
}

void LTThumbsViewController::doneAction() { lt::removeFromSupercontroller(*this); }

void LTThumbsViewController::setPhotoSource(const Ref<LTPhotoSource>& source) {
    if (source == photoSource_) return;
    photoSource_ = source;
    setTitle(source ? source->title() : std::string());
    setDataSource(createDataSource());
}

Ref<LTThumbsDataSource> LTThumbsViewController::createDataSource() {
    return make<LTThumbsDataSource>(
        photoSource_, std::static_pointer_cast<LTThumbsTableViewCellDelegate>(self<LTThumbsViewController>()));
}

Ref<LTPhotoViewController> LTThumbsViewController::createPhotoViewController() {
    return make<LTPhotoViewController>();
}

void LTThumbsViewController::loadView() {
    LTTableViewController::loadView();
    const Ref<UITableView>& table = tableView();
    table->setRowHeight(LTThumbMetrics::current().rowHeight);
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table->setBackgroundColor(LTSheet().backgroundColor());
    table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    updateTableLayout();
}

void LTThumbsViewController::updateTableLayout() {
    const Ref<UITableView>& table = tableView();
    UIEdgeInsets content = table->contentInset();
    content.top = LTBarsHeight() + 4;
    table->setContentInset(content);
    UIEdgeInsets indicator = table->scrollIndicatorInsets();
    indicator.top = LTBarsHeight();
    table->setScrollIndicatorInsets(indicator);
}

void LTThumbsViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    LTTableViewController::didRotateFromInterfaceOrientation(from);
    updateTableLayout();
    tableView()->reloadData();
}

bool LTThumbsViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return LTIsSupportedOrientation(orientation);
}

void LTThumbsViewController::suspendLoadingThumbnails(bool suspended) {
    if (!photoSource_ || photoSource_->maxPhotoIndex() < 0 || !isViewLoaded()) return;
    for (const Ref<UITableViewCell>& cell : tableView()->visibleCells())
        if (auto* row = dynamic_cast<LTThumbsTableViewCell*>(cell.get())) row->suspendLoading(suspended);
}

void LTThumbsViewController::viewDidAppear(bool animated) {
    LTTableViewController::viewDidAppear(animated);
    suspendLoadingThumbnails(false);
}

void LTThumbsViewController::viewDidDisappear(bool animated) {
    LTTableViewController::viewDidDisappear(animated);
    suspendLoadingThumbnails(true);
}

void LTThumbsViewController::didRefreshModel() {
    LTTableViewController::didRefreshModel();
    if (photoSource_) setTitle(photoSource_->title());
}

CGRect LTThumbsViewController::rectForOverlayView() {
    // Notices sit below the translucent bars, not under them.
    CGRect rect = LTTableViewController::rectForOverlayView();
    const CGFloat bars = LTBarsHeight();
    rect.origin.y += bars - tableView()->frame().origin.y;
    rect.size.height -= bars;
    return rect;
}

bool LTThumbsViewController::persistView(Dictionary& state) {
    bool persisted = LTTableViewController::persistView(state);
    auto navigator = LTNavigator::navigator();
    if (auto delegate = std::dynamic_pointer_cast<Object>(delegate_.lock()); navigator && delegate)
        if (auto path = navigator->pathForObject(delegate)) state.set("delegate", *path);
    return persisted;
}

void LTThumbsViewController::restoreView(const Dictionary& state) {
    LTTableViewController::restoreView(state);
    auto navigator = LTNavigator::navigator();
    const Value* path = state.find("delegate");
    if (!navigator || !path || !path->isString()) return;
    if (auto delegate = std::dynamic_pointer_cast<LTThumbsViewControllerDelegate>(
            navigator->objectForPath(std::string{path->string()})))
        setDelegate(delegate);
}

void LTThumbsViewController::thumbsTableViewCellDidSelectPhoto(LTThumbsTableViewCell&, const Ref<LTPhoto>& photo) {
    if (auto delegate = delegate_.lock()) {
        delegate->thumbsViewControllerDidSelectPhoto(*this, photo);
        if (delegate->thumbsViewControllerShouldNavigateToPhoto(*this, photo) == false) return;
    }
    if (auto path = photo->URLValueWithName("LTPhotoViewController")) {
        LTOpenURL(*path);
        return;
    }
    Ref<LTPhotoViewController> browser = createPhotoViewController();
    browser->setCenterPhoto(photo);
    if (auto navigation = navigationController()) navigation->pushViewController(browser, true);
}

} // namespace zd
