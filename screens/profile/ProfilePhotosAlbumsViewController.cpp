/*
 * Lists a user's photo albums a page at a time, opens one on a tap and can create a new one. Each
 * load goes through sendLoad, which posts the user, page size and current page; the reply fills
 * albumData_, the total and canAdd_, and then the pager, the bar button and the rows are brought
 * up to date from them. A created album triggers another load instead of being added locally. The
 * bar button and the navigation belong to the enclosing profile screen, so code that uses them
 * first checks that it is there.
 */
#include "screens/profile/ProfilePhotosAlbumsViewController.h"

#include "core/addon/AddonReply.h"
#include "core/state/DataManager.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/tables/LTTableCellClass.h"
#include "lattice/views/LTActivityLabel.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITextField.h"
#include "screens/common/PageArithmetic.h"
#include "screens/common/ScreenRotation.h"
#include "screens/profile/ProfilePhotosAlbumsTableAlbumItem.h"
#include "screens/profile/ProfilePhotosPhotosViewController.h"
#include "screens/profile/ProfileViewController.h"

#include <algorithm>

namespace zd {

// ---- Data source and delegate

const LTTableCellClass& ProfilePhotosAlbumsTableDataSource::tableViewCellClassForObject(UITableView& tableView,
                                                                                       const Ref<Object>& object) {
    if (dynamic_cast<const ProfilePhotosAlbumsTableAlbumItem*>(object.get()))
        return LTTableCellClass::of<ProfilePhotosAlbumsTableAlbumItemCell>();
    return LTListDataSource::tableViewCellClassForObject(tableView, object);
}

std::string ProfilePhotosAlbumsTableDataSource::titleForEmpty() { return localizedString("No Visible Albums"); }

std::string ProfilePhotosAlbumsTableDataSource::subtitleForEmpty() {
    return localizedString("There are no photo albums that you have permission to view for this user.");
}

void ProfilePhotosAlbumsTableDelegate::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    Ref<LTTableViewController> screen = controller();
    Ref<Object> object =
        screen && screen->dataSource() ? screen->dataSource()->tableViewObjectForRowAtIndexPath(tableView, indexPath) : nullptr;
    auto album = std::dynamic_pointer_cast<ProfilePhotosAlbumsTableAlbumItem>(object);
    auto albums = std::dynamic_pointer_cast<ProfilePhotosAlbumsViewController>(screen);
    // An album row is handled here in full; the return keeps the base class from acting on the
    // same tap. Other rows go on to it.
    if (album && albums) {
        tableView.deselectRowAtIndexPath(indexPath, true);
        albums->doShowAlbum(album->albumID());
        return;
    }
    LTTableViewVarHeightDelegate::tableViewDidSelectRowAtIndexPath(tableView, indexPath);
}

// ---- Screen

ProfilePhotosAlbumsViewController::ProfilePhotosAlbumsViewController() {
    requests_ = make<ZDAddonRequests>(*this);
    setTitle(localizedString("Photos"));
    setShowTableShadows(true);
    setVariableHeightRows(true);
    // The page size comes from a shared setting and is read once here, so a later change of the
    // setting does not affect a screen already made.
    const int perPage = DataManager::sharedDataManager()->pThreadsPerFetch();
    // A page size below one would ask for nothing, or divide by zero.
    perPage_ = perPage < 1 ? DefaultPerPage : perPage;
}

ProfilePhotosAlbumsViewController::~ProfilePhotosAlbumsViewController() { requests_->dropAll(); }

const Ref<PageTabStrip>& ProfilePhotosAlbumsViewController::headerBar() {
    // Made on demand, as a list that fits on one page needs no pager.
    if (!headerBar_) {
        headerBar_ = make<PageTabStrip>(self<UIViewController>());
        headerBar_->setPageDelegate(self<ProfilePhotosAlbumsViewController>());
    }
    return headerBar_;
}

void ProfilePhotosAlbumsViewController::loadView() {
    LTTableViewController::loadView();
    initialLoad();
}

void ProfilePhotosAlbumsViewController::viewDidLoad() {
    LTTableViewController::viewDidLoad();
    auto footer = make<UIView>();
    footer->setBackgroundColor(UIColor::clearColor());
    tableView()->setTableFooterView(footer);
}

void ProfilePhotosAlbumsViewController::viewWillAppear(bool animated) {
    LTTableViewController::viewWillAppear(animated);
    // The bar button is the profile's, so it is set again each time this screen is about to
    // appear.
    updateButtons();
}

CGRect ProfilePhotosAlbumsViewController::rectForOverlayView() { return rectBelowTableHeader(); }

void ProfilePhotosAlbumsViewController::initialLoad() { sendLoad(); }

void ProfilePhotosAlbumsViewController::reloadPressed() { sendLoad(); }

void ProfilePhotosAlbumsViewController::pageChanged(PageTabStrip&, long page) {
    // Set before the load, since sendLoad posts it. Anything below 1 becomes page 1.
    currentPage_ = static_cast<int>(std::max<long>(page, 1));
    sendLoad();
}

void ProfilePhotosAlbumsViewController::sendLoad() {
    Ref<ZDFormDataRequest> request = ZDAddonRequests::makeRequest(LoadAlbums, "get_albums");
    if (!request) return;
    // Without a user id the field is left out; updateButtons takes the same unset id as a
    // condition for offering a new album.
    if (userID_) request->setPostValue(*userID_, "userid");
    request->setPostValue(Value(perPage_), "perpage");
    request->setPostValue(Value(currentPage_), "page");
    requests_->start(request, {.showLoading = true});
}

void ProfilePhotosAlbumsViewController::addonShowLoading(bool show) {
    setLoadingView(show ? make<LTActivityLabel>(CGRectZero, LTActivityLabelStyleBlackBezel, localizedString("Loading..."))
                        : nullptr);
}

void ProfilePhotosAlbumsViewController::addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) {
    switch (request.mode()) {
    case LoadAlbums: {
        const Value& data = reply.data();
        albumData_ = reply::rows(data["albums"]);
        // The reply's own total is combined with what the current page and the rows received tell.
        // The pager decision below rests on the result.
        totalAlbums_ = static_cast<int>(paging::totalHolding(
            reply::count(data["total_albums"]),
            paging::rowsThroughPage(currentPage_, perPage_, static_cast<std::int64_t>(albumData_.size()))));
        canAdd_ = data["can_add"].boolValue();
        // With 20 a page, 20 albums need no pager and 21 do. The strip is built before it becomes
        // the header.
        if (perPage_ < totalAlbums_) {
            headerBar()->buildPager(totalAlbums_, perPage_, currentPage_);
            tableView()->setTableHeaderView(headerBar());
        }
        // Has to follow the reading of canAdd_, which decides the button shown.
        updateButtons();
        updateTableWithData();
        break;
    }
    // The new album is shown by loading the current page again; nothing is taken from this reply.
    case CreateAlbum: reloadPressed(); break;
    default: break;
    }
}

void ProfilePhotosAlbumsViewController::updateTableWithData() {
    std::vector<Ref<Object>> items;
    auto text = [](const Value& entry, const char* key) -> std::optional<std::string> {
        const Value& value = entry[key];
        // Null stays unset, so it can be told from an empty text.
        if (value.isNull()) return std::nullopt;
        return value.stringValue();
    };
    for (const Value& entry : albumData_.array()) {
        auto item = LTTableTextItem::itemWithText<ProfilePhotosAlbumsTableAlbumItem>("", "");
        item->setAlbumID(entry["albumid"].intValue());
        item->setTitle(text(entry, "title"));
        item->setDescription(text(entry, "description"));
        item->setCoverURL(text(entry, "cover_url"));
        // A value that is no count leaves the item's count unset, so the row shows nothing there
        // instead of a made-up zero.
        if (std::optional<std::int64_t> photos = reply::countIf(entry["photo_count"]))
            item->setPhotoCount(reply::countText(*photos));
        item->setUpdateDate(reply::dateText(entry["update_date"]));
        items.push_back(item);
    }
    setDataSource(make<ProfilePhotosAlbumsTableDataSource>(std::move(items)));
}

// ---- Buttons

void ProfilePhotosAlbumsViewController::updateButtons() {
    Ref<ProfileViewController> profile = profileViewController();
    if (!profile) return;
    Ref<ProfilePhotosAlbumsViewController> me = self<ProfilePhotosAlbumsViewController>();
    // The menu of two actions needs both an unset user id and leave to add. Otherwise the button
    // simply reloads.
    if (!userID_ && canAdd_)
        profile->navigationItem()->setRightBarButtonItem(
            make<UIBarButtonItem>(UIBarButtonSystemItemAction, UIAction(me, &ProfilePhotosAlbumsViewController::multiButtonPressed)),
            true);
    else
        profile->navigationItem()->setRightBarButtonItem(
            make<UIBarButtonItem>(UIBarButtonSystemItemRefresh, UIAction(me, &ProfilePhotosAlbumsViewController::reloadPressed)),
            true);
}

const Ref<UIBarButtonItem>& ProfilePhotosAlbumsViewController::rightButton() const {
    // The function returns a reference, so the empty result must outlive the call.
    static const Ref<UIBarButtonItem> none;
    Ref<ProfileViewController> profile = profileViewController();
    return profile ? profile->navigationItem()->rightBarButtonItem() : none;
}

void ProfilePhotosAlbumsViewController::multiButtonPressed() {
    Ref<ProfileViewController> profile = profileViewController();
    // The screen owns the sheet, so the sheet gets a weak reference back; a strong one could keep
    // the two alive together.
    sheet_ = make<UIActionSheet>("", weakSelf<ProfilePhotosAlbumsViewController>(), localizedString("Cancel"), "",
                                 std::vector<std::string>{localizedString("Refresh Page"), localizedString("New Album")});
    if (LTIsPad() && rightButton()) {
        sheet_->showFromBarButtonItem(rightButton(), true);
        // Disabled while the sheet is open, so a second tap cannot open another;
        // actionSheetClickedButtonAtIndex enables it again.
        rightButton()->setEnabled(false);
    } else if (Ref<UITabBarController> tabs = profile ? profile->tabBarController() : nullptr) {
        // Shown in the tab controller's view, the sheet can cover the tab bar instead of being cut
        // off by it.
        sheet_->showInView(tabs->view());
    } else {
        sheet_->showInView(profile ? profile->view() : view());
    }
}

void ProfilePhotosAlbumsViewController::actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long buttonIndex) {
    if (rightButton()) rightButton()->setEnabled(true);
    // The title is read before sheet_ is reset, because that may destroy the sheet passed in. A
    // negative index has no title and ends the call after the cleanup.
    const std::string title = buttonIndex < 0 ? std::string() : sheet.buttonTitleAtIndex(buttonIndex);
    sheet_.reset();
    if (buttonIndex < 0) return;
    // The choice is found by its title, which must be the same string multiButtonPressed used.
    // Cancel matches neither.
    if (title == localizedString("Refresh Page")) reloadPressed();
    else if (title == localizedString("New Album")) doNewAlbum();
}

void ProfilePhotosAlbumsViewController::doNewAlbum() {
    auto alert = make<TextAlertView>(localizedString("Enter New Album Name"), "",
                                     std::static_pointer_cast<TextAlertViewDelegate>(self<ProfilePhotosAlbumsViewController>()),
                                     localizedString("Cancel"), std::vector<std::string>{localizedString("OK")});
    alert->setStyle(TextAlertView::StyleInput);
    alert->setButtonLayout(TextAlertView::ButtonLayoutNormal);
    alert->show();
}

void ProfilePhotosAlbumsViewController::alertViewClickedButtonAtIndex(TextAlertView& alert, long buttonIndex) {
    // Button 0 is Cancel. An empty name is dropped as well, without a message.
    if (buttonIndex == 0) return;
    const std::string name = alert.inputTextField()->text();
    if (name.empty()) return;
    // A second album of the same name is not what the person asked for:
    // a failed creation is shown and may be tried again.
    requests_->send(CreateAlbum, "create_album", {{"title", name}});
}

// ---- Opening an album

void ProfilePhotosAlbumsViewController::doShowAlbum(int albumID) {
    Ref<ProfileViewController> profile = profileViewController();
    Ref<UINavigationController> navigation = profile ? profile->navigationController() : nullptr;
    auto photos = make<ProfilePhotosPhotosViewController>(userID_, albumID);
    // The title comes from the loaded page, and an id not found there leaves it unset. Ids are
    // read with intValue here as in updateTableWithData, so they match.
    for (const Value& entry : albumData_.array())
        if (entry["albumid"].intValue() == albumID) {
            photos->setAlbumTitle(entry["title"].isNull() ? std::nullopt : std::optional(entry["title"].stringValue()));
            break;
        }
    // The photos screen keeps this callback, so it refers to the albums weakly and does nothing
    // once they are gone. The reload brings in what a new photo changes, such as the album's
    // count.
    photos->onPhotoAdded = [weak = weakSelf<ProfilePhotosAlbumsViewController>()] {
        if (auto albums = weak.lock()) albums->reloadPressed();
    };
    if (navigation) navigation->pushViewController(photos, true);
}

// ---- Rotation

void ProfilePhotosAlbumsViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    LTTableViewController::didRotateFromInterfaceOrientation(from);
    // The field is tested, not headerBar(), which would create a strip where none is needed.
    if (headerBar_) {
        const CGRect screen = LTScreenBounds();
        headerBar_->setFrame(CGRectMake(0, headerBar_->frame().origin.y, screen.size.width, PageTabStrip::kHeight));
    }
    // The album cells take their width from the screen, so they have to be laid out again.
    tableView()->reloadData();
}

bool ProfilePhotosAlbumsViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return screenAllowsOrientation(orientation);
}

Ref<LTTableViewDelegate> ProfilePhotosAlbumsViewController::createDelegate() {
    return make<ProfilePhotosAlbumsTableDelegate>(self<LTTableViewController>());
}

} // namespace zd
