/*
 * Shows the favourite forums as launcher icons and polls their servers for new-notice counts,
 * which become badges. The list in the user defaults is turned into launcher pages when the view
 * loads, and later edits, favourite notifications and icon downloads write the pages back to it. A
 * polling cycle resets the badges and total, reads the stored logins in the background, then puts
 * icon downloads and polls on one network queue. Replies add to the shared total, and the end of
 * the queue sets the application badge and, with a push account, reports the total. A cycle
 * counter drops a login read that a newer cycle has overtaken.
 */
#include "screens/home/HomeViewController.h"

#include "core/addon/AddonReply.h"
#include "core/addon/ZDAddonCommands.h"
#include "core/addon/ZDFormDataRequest.h"
#include "core/state/BuildFlags.h"
#include "core/state/DataManager.h"
#include "core/state/ForumStore.h"
#include "lattice/launcher/LTLauncherItem.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/navigator/LTURLAction.h"
#include "net/NKNetworkQueue.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DelayedPerform.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/ImageScaling.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIScrollView.h"
#include "screens/home/PopupNoticeViewController.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace zd {

namespace {

// The launcher's frame is shortened by this and its inner scroll view by kBarsHeight, so the
// scroll view is 20 points shorter than the launcher around it.
constexpr CGFloat kBarHeight = 44;
constexpr CGFloat kBarsHeight = 64;

// Without a value, no address was set at run time and supportForumURL() looks further. The
// function-local static is built on first use, so it is ready whatever the order in which other
// statics are initialised.
std::optional<std::string>& supportForumSetting() {
    static std::optional<std::string> address;
    return address;
}

std::string tr(std::string_view text) { return localizedString(text); }

DataManager& data() { return *DataManager::sharedDataManager(); }

// A sub-forum favourite names its sub-forum; a whole forum has none (or
// "-1", as favourites added at run time say).
std::int64_t subforumOf(const Value& favorite) {
    // Both ways of saying "whole forum", a missing key and "-1", come out as -1, so favourites
    // from either source compare equal.
    const Value& subforum = favorite["subforumID"];
    return subforum.isNull() ? -1 : subforum.integerValue();
}

// The forum record's "favs", "-1" when the forum has no record or list.
Value favoritesOfForum(std::int64_t forumID) {
    // "favs" lists the favourite sub-forums by number, with -1 standing for the whole forum. The
    // fallback therefore reads as one favourite, the whole forum.
    Value record = data().getForumInfoForForumID(forumID);
    if (!record.isDictionary() || record["favs"].isNull()) return Value("-1");
    return record["favs"];
}

// Stores the forum an icon stands for. The store's record is the forum as
// it is now (start-up keeps the demo forum there under its own name at this
// run's address; the directory stores a forum as it lists it), so its name
// and address win: the icon's copy, saved when the icon was made, only
// fills in what the record lacks.
void storeForumOfIcon(const Value& icon, const Value& favorites, const Value& iconData) {
    const std::int64_t forumID = icon["forumID"].integerValue();
    const Value record = data().getForumInfoForForumID(forumID);
    // Takes two keys because the record and the icon name the same thing differently: the forum's
    // name is "name" in one and "forumName" in the other.
    auto current = [&](const char* recordKey, const char* iconKey) {
        const Value& kept = record[recordKey];
        // An empty string counts as lacking, as does a value that is no string, so a half-filled
        // record still gets the icon's copy.
        return kept.isString() && !kept.string().empty() ? kept : icon[iconKey];
    };
    data().cacheForumInfo(forumID, current("name", "forumName"), current("forumURL", "forumURL"), favorites, iconData);
}

// Gives null for missing, empty or undecodable bytes alike, and callers answer null with the
// bundle's no-icon picture.
Ref<UIImage> iconImage(const Value& bytes) {
    if (!bytes.isData() || bytes.data().empty()) return nullptr;
    Ref<UIImage> decoded = UIImage::imageWithData(bytes.data());
    return decoded ? scaleAndRotateImage(decoded, HomeViewController::IconSize) : nullptr;
}

// The launcher item that shows a favourite.
Ref<LTLauncherItem> itemForFavorite(const Value& favorite) {
    // The two reserved IDs get fixed titles, pictures and addresses, whatever the stored record
    // says. Any other ID is taken for a forum.
    const std::int64_t forumID = favorite["forumID"].integerValue();
    Ref<LTLauncherItem> item;
    if (forumID == HomeViewController::DirectoryEntryID) {
        item = make<LTLauncherItem>(tr("Forum Browser"), "bundle://cabinet.png", "zd://categoryBrowser", false);
    } else if (forumID == HomeViewController::SettingsEntryID) {
        item = make<LTLauncherItem>(tr("Settings"), "bundle://settings.png", "zd://settings", false);
    } else {
        // The icon's own title wins over the forum's name, so a sub-forum's icon can carry the
        // sub-forum's name.
        std::string title = favorite["iconTitle"].isString() ? favorite["iconTitle"].stringValue()
                                                               : favorite["forumName"].stringValue();
        std::string URL = "zd://forumTabBar/" + std::to_string(forumID);
        if (const std::int64_t subforum = subforumOf(favorite); subforum > 0) URL += "-" + std::to_string(subforum);
        Ref<UIImage> image = iconImage(favorite["forumIcon"]);
        item = make<LTLauncherItem>(std::move(title), image ? "" : "bundle://no-icon.png", std::move(URL), true);
        item->setRawImage(std::move(image));
    }
    // The item carries the whole favourite record. Searching, saving, selecting and removing read
    // the forum from here, not from the item's title or address.
    item->setRawData(favorite);
    return item;
}

// Null when the picture is absent or cannot be read. defaultFavorites() then leaves "forumIcon"
// out and the icon falls back to the no-icon picture.
Value supportIconBytes() {
    std::string path = Bundle::main().pathForResource("support", "png");
    if (path.empty()) return Value();
    std::optional<Data> bytes = FileManager::contentsOfFile(path);
    return bytes ? Value(std::move(*bytes)) : Value();
}

// The entries must be in position order without gaps, because initialLoad() takes a position
// beyond the end of its page for damage.
Array defaultFavorites() {
    Array favorites;
    favorites.push_back(Dictionary{{"forumName", tr("Forum Browser")},
                                   {"forumURL", ""},
                                   {"forumID", HomeViewController::DirectoryEntryID},
                                   {"page", 0},
                                   {"pos", 0}});
    if (!zdF)
        favorites.push_back(Dictionary{{"forumName", tr("Settings")},
                                       {"forumURL", ""},
                                       {"forumID", HomeViewController::SettingsEntryID},
                                       {"page", 0},
                                       {"pos", 1}});
    Dictionary support{{"forumName", tr("Zendrel Support")},
                       {"forumURL", HomeViewController::supportForumURL()},
                       {"forumID", HomeViewController::SupportForumID}};
    if (Value icon = supportIconBytes(); !icon.isNull()) support.set("forumIcon", std::move(icon));
    support.set("page", 0);
    // Without the settings entry the support forum moves up: the positions are 0 and 1 when zdF is
    // set, and 0, 1 and 2 otherwise.
    support.set("pos", zdF ? 1 : 2);
    favorites.push_back(std::move(support));
    return favorites;
}

// Icon downloads and forum polls share one queue, and the address is what tells them apart when a
// reply comes in.
bool isIconRequest(const NKHTTPRequest& request) {
    return request.originalURL().absoluteString().find("icon.php") != std::string::npos;
}

// Reads back a field this screen posted, which is how a reply finds its forum. Zero stands for a
// request that is no form, a missing field or text that does not start with a number.
std::int64_t formNumber(const NKHTTPRequest& request, std::string_view key) {
    auto* form = dynamic_cast<const NKFormDataRequest*>(&request);
    std::optional<std::string> value = form ? form->getPostValueForKey(key) : std::nullopt;
    return value ? std::atoll(value->c_str()) : 0;
}

} // namespace

// Neither the address nor the query is used: the screen is the same however it is opened. The
// launcher is not made until the view loads, so methods that can run earlier test launcherView_
// first.
HomeViewController::HomeViewController(const std::string&, const Value&) : requests_(make<ZDAddonRequests>(*this)) {
    setTitle(tr(zdF ? "Zendrel FREE" : "Zendrel"));
    queue_ = NKNetworkQueue::queue();
    // These name the callbacks, but the queue gets its delegate in updateBadges(), at the start of
    // a cycle.
    queue_->setRequestDidFinishSelector(&HomeViewController::queueRequestFinished);
    queue_->setRequestDidFailSelector(&HomeViewController::queueRequestFailed);
    queue_->setQueueDidFinishSelector(&HomeViewController::queueFinished);
    // Forums are independent of one another, so one that fails must leave the others' requests
    // running.
    queue_->setShouldCancelAllRequestsOnFailure(false);
    queue_->setMaxConcurrentOperationCount(3);
    // The tokens end the observations when the screen goes, so `this` is safe.
    favoriteObserver_ = NotificationCenter::defaultCenter().observe(
        "favoriteChanged", [this](const Notification& notification) { favoriteChanged(notification); });
}

// The delegates are cleared before the requests are cancelled, so that a callback set off by
// cancelling cannot reach an object that is being destroyed. The launcher is null if the view was
// never loaded.
HomeViewController::~HomeViewController() {
    cancelPreviousPerformRequestsWithTarget(this);
    if (launcherView_) launcherView_->setDelegate({});
    queue_->setDelegate({});
    requests_->cancelAll();
    queue_->cancelAllOperations();
}

// An address set at run time comes first, then the environment variable unless it is empty, then
// the built-in default.
std::string HomeViewController::supportForumURL() {
    if (const std::optional<std::string>& address = supportForumSetting()) return *address;
    if (const char* address = std::getenv("ZENDREL_SUPPORT_FORUM_URL"); address && *address) return address;
    return DefaultSupportForumURL;
}

// Takes effect at the next call of supportForumURL(). The default favourites copy the address when
// they are written, so it has to be set before the first view loads to appear in them.
void HomeViewController::setSupportForumURL(std::string address) { supportForumSetting() = std::move(address); }

// ---- Views

void HomeViewController::loadView() {
    LTViewController::loadView();
    initialLoad();
}

// Builds the launcher from the stored favourites: repair or create the list, size the pages, place
// the items, then hand the pages to a new launcher. Entries that fit nowhere are added last and
// the result is saved.
void HomeViewController::initialLoad() {
    view()->setBackgroundColor(UIColor::blackColor());
    foregroundObserver_ = NotificationCenter::defaultCenter().observe(
        UIApplicationWillEnterForegroundNotification,
        [this](const Notification&) { applicationWillEnterForeground(); });
    if (!zdF) restoreButtons();

    UserDefaults& defaults = DataManager::userDefaults();
    Value stored = defaults.objectForKey(FavoritesKey);
    if (!stored.isArray()) {
        // A first launch, or preferences set aside as damaged: the default
        // icons come back, but the person's other forums stay in the store.
        defaults.setObject(defaultFavorites(), FavoritesKey);
        // Read back so that the code below works on what the defaults now hold, as it does on a
        // later launch.
        stored = defaults.objectForKey(FavoritesKey);
        for (const Value& favorite : stored.array()) {
            // Of the default entries this is the one forum, so it alone needs a record in the
            // store. The "-1" marks the whole forum as its favourite.
            if (favorite["forumID"].integerValue() != SupportForumID) continue;
            storeForumOfIcon(favorite, "-1", favorite["forumIcon"]);
        }
    }

    // A stored list is in page and position order, so each item goes to the
    // end of its page; anything else is a damaged entry, placed at the end.
    const Array& favorites = stored.array();
    // A page number counts if it is below the number of favourites, which keeps a damaged value
    // from allocating a huge list. With three favourites on pages 0, 1 and 900, the largest page
    // is 1, two pages are made, and the third favourite is set aside as misplaced.
    std::int64_t largestPage = 0;
    for (const Value& favorite : favorites) {
        const std::int64_t page = favorite["page"].integerValue();
        if (page >= 0 && page < static_cast<std::int64_t>(favorites.size())) largestPage = std::max(largestPage, page);
    }
    std::vector<LTLauncherView::Page> pages(static_cast<size_t>(largestPage + 1));
    std::vector<Ref<LTLauncherItem>> misplaced;
    for (const Value& favorite : favorites) {
        if (!favorite.isDictionary()) {
            zlog("Home: a favourite that is no record is dropped");
            continue;
        }
        Ref<LTLauncherItem> item = itemForFavorite(favorite);
        const std::int64_t page = favorite["page"].integerValue(), pos = favorite["pos"].integerValue();
        // The page is checked before pages[page] is read, so the order of these tests matters. A
        // position equal to the page's size appends. Positions 0, 1 and 3 on one page place the
        // first two, while the third is out of place because 3 exceeds the size of 2.
        if (page < 0 || page > largestPage || pos < 0 || pos > static_cast<std::int64_t>(pages[page].size())) {
            zlog("Home: favourite \"%s\" at page %lld, position %lld is out of place; it goes last",
                 item->title().c_str(), static_cast<long long>(page), static_cast<long long>(pos));
            misplaced.push_back(std::move(item));
            continue;
        }
        pages[page].insert(pages[page].begin() + pos, std::move(item));
    }

    launcherView_ = make<LTLauncherView>(CGRectZero);
    launcherView_->setDelegate(std::static_pointer_cast<LTLauncherViewDelegate>(self<HomeViewController>()));
    launcherView_->setBackgroundColor(UIColor::blackColor());
    // The launcher was made with an empty frame. This gives it a size and column count before it
    // receives its pages, and has to follow the assignment to launcherView_, without which it
    // returns at once.
    updateRotate();
    launcherView_->setPages(std::move(pages));
    view()->addSubview(launcherView_);
    // Added after setPages() so that they join the launcher's own pages, behind the items that
    // were in order.
    for (const Ref<LTLauncherItem>& item : misplaced) launcherView_->addItem(item, false);
    // Saving numbers the items by where they now stand, so the next launch finds a list without
    // gaps.
    if (!misplaced.empty()) saveLauncherViewToPrefs();
}

// Runs from viewWillAppear() and after a rotation as well as from initialLoad(), so it must cope
// with a launcher that does not exist yet.
void HomeViewController::updateRotate() {
    if (!launcherView_) return;
    CGSize size = UIScreen::mainScreen()->applicationFrame().size;
    const UIInterfaceOrientation orientation = LTInterfaceOrientation();
    const bool landscape = UIInterfaceOrientationIsLandscape(orientation);
    // The application frame in portrait, turned for landscape.
    if (landscape == (size.height > size.width)) std::swap(size.width, size.height);
    // The sides are swapped above when the frame's shape does not fit the orientation. A 320 by
    // 460 frame in landscape becomes 460 by 320, which gives a launcher of 460 by 276 and a scroll
    // view of 460 by 256.
    launcherView_->setFrame(CGRectMake(0, 0, size.width, size.height - kBarHeight));
    launcherView_->scrollView()->setFrame(CGRectMake(0, 0, size.width, size.height - kBarsHeight));
    launcherView_->setColumnCount(LTIsPad() ? (landscape ? 5 : 4) : (landscape ? 6 : 3));
}

// Pairs with viewWillDisappear(): the navigation bar is shown while this screen is in front and
// hidden for the screens after it. The layout is redone because the device may have turned while
// another screen was showing.
void HomeViewController::viewWillAppear(bool animated) {
    LTViewController::viewWillAppear(animated);
    if (Ref<UINavigationController> navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
    updateRotate();
}

void HomeViewController::viewWillDisappear(bool animated) {
    LTViewController::viewWillDisappear(animated);
    if (Ref<UINavigationController> navigation = navigationController())
        navigation->setNavigationBarHidden(true, animated);
}

void HomeViewController::viewDidAppear(bool animated) {
    LTViewController::viewDidAppear(animated);
    // A queue that still holds requests is left to finish, since updateBadges() would cancel it
    // and start again from zero.
    if (queue_->requestsCount() == 0) updateBadges(false);
    UserDefaults& defaults = DataManager::userDefaults();
    if (defaults.boolForKey(ShownPushNoticeKey)) {
        showChangedNotice(self<UIViewController>());
        return;
    }
    // Set before the notice is presented, so that the next appearance takes the branch above and
    // the first-run notice is not shown again.
    defaults.setBool(true, ShownPushNoticeKey);
    auto notice = make<PopupNoticeViewController>();
    notice->setType(PopupNoticeViewController::FirstRun);
    presentModalViewController(notice, true);
}

void HomeViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    LTViewController::didRotateFromInterfaceOrientation(from);
    updateRotate();
}

bool HomeViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    // The portrait lock comes first and holds on a pad too. Without it a pad turns every way, and
    // a phone every way but upside down.
    if (data().pLockPortrait()) return orientation == UIInterfaceOrientationPortrait;
    return LTIsPad() || orientation != UIInterfaceOrientationPortraitUpsideDown;
}

bool HomeViewController::persistView(Dictionary& state) {
    state.set(LTBaseNavigator::HideNavigationBarKey, true);
    return LTViewController::persistView(state);
}

// ---- Buttons

void HomeViewController::reloadPressed() { updateBadges(true); }

// Reached by name through the export in registerHomeScreens(). It logs out of the open forum, then
// pops to this screen and shows the bar that viewWillDisappear() hid.
void HomeViewController::backPressed(Ref<Object>) {
    data().forumLogout();
    if (Ref<UINavigationController> navigation = navigationController()) {
        navigation->popToViewController(self<UIViewController>(), true);
        navigation->setNavigationBarHidden(false, false);
    }
}

// Chooses the button from editing_, so callers must update that flag first. It also ends the
// spinner of showActivity(), and each way a polling cycle can end has to lead here.
void HomeViewController::restoreButtons() {
    Ref<HomeViewController> me = self<HomeViewController>();
    if (editing_)
        navigationItem()->setRightBarButtonItem(make<UIBarButtonItem>(
            UIBarButtonSystemItemDone, UIAction(me, &HomeViewController::endEditingPressed)));
    else
        navigationItem()->setRightBarButtonItem(
            make<UIBarButtonItem>(UIBarButtonSystemItemRefresh, UIAction(me, &HomeViewController::reloadPressed)));
}

// Takes the place of the refresh button, so a cycle cannot be started by hand while one is
// running.
void HomeViewController::showActivity() {
    auto spinner = make<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhite);
    spinner->setFrame(CGRectMake(0, 0, 20, 20));
    spinner->startAnimating();
    navigationItem()->setRightBarButtonItem(make<UIBarButtonItem>(spinner));
}

// Asks the launcher to stop. The button change and the saving belong to
// launcherViewDidEndEditing().
void HomeViewController::endEditingPressed() {
    if (launcherView_) launcherView_->endEditing();
}

// ---- Favourites

Ref<LTLauncherItem> HomeViewController::findLauncherItemForForumID(std::int64_t forumID) const {
    // Returns the first match in page order. A forum with several icons, one for itself and others
    // for its sub-forums, therefore shows its badge on the first of them.
    if (!launcherView_) return nullptr;
    for (const LTLauncherView::Page& page : launcherView_->pages())
        for (const Ref<LTLauncherItem>& item : page)
            if (item->rawData()["forumID"].integerValue() == forumID) return item;
    return nullptr;
}

void HomeViewController::saveLauncherViewToPrefs() {
    // Without a launcher there are no pages to save, and going on would overwrite the stored
    // favourites with an empty list.
    if (!launcherView_) return;
    Array favorites;
    const std::vector<LTLauncherView::Page>& pages = launcherView_->pages();
    for (size_t page = 0; page < pages.size(); ++page) {
        for (size_t pos = 0; pos < pages[page].size(); ++pos) {
            Value favorite = pages[page][pos]->rawData();
            if (!favorite.isDictionary()) favorite = Dictionary();
            // The record in the store is where "favs" is kept up to date, so the icon's older copy
            // is replaced at each save.
            favorite.set("favs", favoritesOfForum(favorite["forumID"].integerValue()));
            // Page and position come from where the item stands now, not from its stored record.
            // This is what makes a move or a removal last.
            favorite.set("page", static_cast<long long>(page));
            favorite.set("pos", static_cast<long long>(pos));
            favorites.push_back(std::move(favorite));
        }
    }
    UserDefaults& defaults = DataManager::userDefaults();
    defaults.setObject(std::move(favorites), FavoritesKey);
    defaults.synchronize();
}

// Brings the launcher into line when a favourite is added or removed elsewhere. The change carries
// "forumID" and "favorite", and may carry "name" and "subforumID".
void HomeViewController::favoriteChanged(const Notification& notification) {
    if (!launcherView_) return;
    const Value& change = notification.userInfo;
    const std::int64_t forumID = change["forumID"].integerValue();
    if (change["favorite"].boolValue()) {
        Value record = data().getForumInfoForForumID(forumID);
        // The icon is built from the forum's record, so whoever posts the notification must have
        // stored the forum first.
        if (!record.isDictionary()) {
            zlog("Home: forum %lld became a favourite but has no record", static_cast<long long>(forumID));
            return;
        }
        const bool named = change["name"].isString();
        Dictionary favorite{{"forumName", record["name"]},
                            {"forumURL", record["forumURL"]},
                            {"forumID", record["forumID"]}};
        if (!record["iconData"].isNull()) favorite.set("forumIcon", record["iconData"]);
        // Filled in either way, with the forum's name when the change brings none, so the title is
        // also there to be passed on when the icon is opened.
        favorite.set("iconTitle", named ? change["name"] : record["name"]);
        if (change.contains("subforumID")) favorite.set("subforumID", change["subforumID"].stringValue());
        launcherView_->addItem(itemForFavorite(Value(std::move(favorite))), false);
    } else {
        // Without a sub-forum in the change, the forum's first icon goes. With sub-forum 7, an
        // icon for the whole forum (-1) is passed over and the one for 7 is removed.
        const bool anySubforum = !change.contains("subforumID");
        const std::int64_t subforum = subforumOf(change);
        for (const LTLauncherView::Page& page : launcherView_->pages()) {
            for (const Ref<LTLauncherItem>& item : page) {
                const Value& raw = item->rawData();
                if (raw["forumID"].integerValue() != forumID) continue;
                if (!anySubforum && subforumOf(raw) != subforum) continue;
                // Holds a reference of its own, because item refers into the page that
                // removeItem() changes. For the same reason the loops are left at once after the
                // removal.
                Ref<LTLauncherItem> found = item;
                launcherView_->removeItem(found, false);
                saveLauncherViewToPrefs();
                return;
            }
        }
    }
    saveLauncherViewToPrefs();
}

void HomeViewController::launcherViewDidSelectItem(LTLauncherView&, LTLauncherItem& item) {
    if (item.URL().empty()) return;
    const Value& raw = item.rawData();
    const std::int64_t forumID = raw["forumID"].integerValue();
    // The directory and settings entries are no forums: nothing to store.
    // An icon keeps the name and address the forum had when it was saved;
    // the store's are the current ones (a forum that moved, or the support
    // forum on a new port after a restart and under the demo forum's name).
    if (forumID > 0) storeForumOfIcon(raw, favoritesOfForum(forumID), raw["forumIcon"]);
    // Set before the forum opens, because leaving a forum goes to its exit address, and this
    // screen is to be where it leads.
    data().setExitURL("zd://home");
    Ref<LTURLAction> action = LTURLAction::actionWithURLPath(item.URL())->applyAnimated(true);
    // Passes the icon's title along, so that the opened screen can go by the name the icon shows.
    // The directory and settings entries have no "iconTitle" by default and open without a query.
    if (raw["iconTitle"].isString()) action->applyQuery(Dictionary{{"title", raw["iconTitle"]}});
    if (!LTNavigator::navigator()->openURLAction(action))
        zlog("Home: nothing opens %s yet", item.URL().c_str());
}

void HomeViewController::launcherViewDidBeginEditing(LTLauncherView&) {
    editing_ = true;
    restoreButtons();
}

void HomeViewController::launcherViewDidEndEditing(LTLauncherView&) {
    // Cleared before restoreButtons() reads it. If a cycle is still running, the spinner returns
    // in place of the refresh button.
    editing_ = false;
    if (queue_->requestsCount() > 0) showActivity();
    else restoreButtons();
    // Saves the order as editing left it.
    saveLauncherViewToPrefs();
}

// Runs while the item is still in the launcher's pages, which is why the search for other icons
// below has to skip the item itself.
void HomeViewController::launcherViewPreRemoveItem(LTLauncherView& launcher, LTLauncherItem& item) {
    const Value& raw = item.rawData();
    const std::int64_t forumID = raw["forumID"].integerValue();
    Value record = data().getForumInfoForForumID(forumID);
    // An entry without a forum record has no favourites to update and no server to tell.
    if (!record.isDictionary()) return;
    std::vector<std::string> favorites =
        record["favs"].isString() ? ForumStore::splitFavorites(record["favs"].string()) : std::vector<std::string>();
    // With entries -1 and 7, removing the icon of sub-forum 7 leaves -1, and the whole forum stays
    // a favourite.
    std::erase(favorites, std::to_string(subforumOf(raw)));
    record.set("favs", ForumStore::joinFavorites(favorites));
    data().cacheForumInfo(record);

    for (const LTLauncherView::Page& page : launcher.pages())
        for (const Ref<LTLauncherItem>& other : page)
            if (other.get() != &item && other->rawData()["forumID"].integerValue() == forumID) return;
    // Reached when this was the forum's last icon. While another remains, the forum goes on
    // reporting to the push account.
    if (!data().usingPush()) return;
    // The forum no longer needs to tell the push account of its news.
    std::optional<URL> endpoint = URL::parse(ZDFormDataRequest::forumEndpointURL(record["forumURL"].stringValue()));
    if (!endpoint) return;
    Ref<NKFormDataRequest> request = NKFormDataRequest::requestWithURL(*endpoint);
    request->setPostValue("remove_zd_user", "cmd");
    request->setPostValue(data().pushUserName(), "zd_username");
    ZDAddonCommands::limitSends(*request);
    // Started on its own and not through queue_, so it does not count as part of a polling cycle
    // and the next cycle does not cancel it.
    request->startAsynchronous();
}

// ---- Polling

void HomeViewController::updateBadges(bool withIcons) {
    if (UIApplication* application = UIApplication::sharedApplicationPointer())
        application->setApplicationIconBadgeNumber(0);
    if (launcherView_)
        for (const LTLauncherView::Page& page : launcherView_->pages())
            for (const Ref<LTLauncherItem>& item : page) item->setBadgeNumber(0);
    queue_->setDelegate(self<Object>());
    // The last cycle's "push" speaks of the last total; its reply must not
    // end this cycle early.
    requests_->cancelAll();
    queue_->cancelAllOperations();
    totalNotifications_ = 0;
    // A failed request that leaves the queue empty puts the button back, so the spinner goes up
    // after the old requests have been cancelled.
    showActivity();
    pushedForums_.clear();

    // The stored logins come from the keychain, which may wait on an unlock
    // prompt or a daemon that does not answer: they are read off the main
    // loop, and the cycle goes on with them there, once the push account
    // (whose name the polls carry) is known too. A later cycle's read makes
    // this one's answer moot.
    std::vector<std::string> forumIDs;
    const Value favorites = DataManager::userDefaults().objectForKey(FavoritesKey);
    for (const Value& favorite : favorites.isArray() ? favorites.array() : Array())
        if (std::int64_t forumID = favorite["forumID"].integerValue(); forumID > 0)
            forumIDs.push_back(std::to_string(forumID));
    const int cycle = ++pollCycles_;
    // The screen may be gone by the time the logins arrive. A weak reference lets it go instead of
    // keeping it alive for the answer.
    Weak<HomeViewController> weak = self<HomeViewController>();
    data().credentials().forumLoginsInBackground(std::move(forumIDs), [weak, cycle, withIcons](ForumLogins logins) {
        DataManager::sharedDataManager()->afterPushAccountRead([weak, cycle, withIcons, logins = std::move(logins)] {
            Ref<HomeViewController> me = weak.lock();
            // If cycle 4's logins arrive after cycle 5 has begun, 4 no longer equals pollCycles_
            // and the answer is dropped, so the forums are not polled twice.
            if (me && cycle == me->pollCycles_) me->pollFavorites(withIcons, logins);
        });
    });
}

// Queues up to two requests for a favourite: an icon download if asked for, and a poll if polling
// is on and a login is stored. The list is read again because it may have changed while the logins
// were being fetched.
void HomeViewController::pollFavorites(bool withIcons, const ForumLogins& logins) {
    DataManager& manager = data();
    bool queued = false;
    const Value favorites = DataManager::userDefaults().objectForKey(FavoritesKey);
    for (const Value& favorite : favorites.isArray() ? favorites.array() : Array()) {
        const std::int64_t forumID = favorite["forumID"].integerValue();
        if (forumID <= 0) continue;
        const std::string id = std::to_string(forumID);
        if (withIcons) {
            if (std::optional<URL> icons = URL::parse(ZDFormDataRequest::forumIconURL())) {
                Ref<NKFormDataRequest> request = NKFormDataRequest::requestWithURL(*icons);
                request->setNumberOfTimesToRetryOnTimeout(0);
                // iconReplyFinished() reads this field back to learn which forum the picture
                // belongs to.
                request->setPostValue(id, "id");
                queue_->addOperation(request);
                queued = true;
            }
        }
        // Sub-forum icons repeat their forum's ID. The set lets one poll through for a forum in a
        // cycle, so its counts enter the total once.
        if (!manager.pPollFavorites() || pushedForums_.contains(forumID)) continue;
        auto login = logins.find(id);
        if (login == logins.end()) continue;
        const Credentials& stored = login->second;
        const Value record = manager.getForumInfoForForumID(forumID);
        if (!record.isDictionary() || !record["forumURL"].isString() || record["forumURL"].string().empty()) continue;
        std::optional<URL> endpoint = URL::parse(ZDFormDataRequest::forumEndpointURL(record["forumURL"].string()));
        if (!endpoint) {
            zlog("Home: forum %s has an address that cannot be asked", id.c_str());
            continue;
        }
        pushedForums_.insert(forumID);
        Ref<ZDFormDataRequest> request = ZDFormDataRequest::requestWithURL(*endpoint);
        request->setMode(PollUpdates);
        request->setPostValue("get_new_updates", "cmd");
        request->setPostValue(stored.username, "username");
        request->setPostValue(stored.password, "password");
        if (manager.usingPush()) {
            request->setPostValue(manager.pushUserName(), "zd_username");
            if (zdIsBranded) request->setPostValue(true, "zd_b");
        }
        // updateReplyFinished() finds the launcher item through this field, so the name must be
        // the same in both places.
        request->setPostValue(favorite["forumID"], "fid");
        // Another forum's counts are not the open forum's; a poll that
        // fails waits for the next cycle rather than outliving this one.
        request->setNumberOfTimesToRetryOnTimeout(0);
        requests_->add(request, {.passOnSharedKeys = false});
        queue_->addOperation(request);
        queued = true;
    }
    // With nothing queued there is no last request to report the end, so the cycle is closed by
    // hand. Otherwise the spinner would stay up.
    if (queued) queue_->go();
    else doneWithQueue();
}

// A poll's reply reaches the request helper first, then the queue.
void HomeViewController::queueRequestFinished(NKHTTPRequest& request) {
    // Polls are left alone here, since addonReplySucceeded() deals with them.
    if (isIconRequest(request)) iconReplyFinished(request);
}

void HomeViewController::updateReplyFinished(ZDFormDataRequest& request, const AddonReply& reply) {
    DataManager& manager = data();
    const Value& counts = reply.data();
    // A kind of notice that is switched off counts as zero. With 2 private messages and 3
    // subscriptions, switching subscriptions off gives a badge of 2.
    const std::int64_t count = reply::sumOfCounts(manager.pIncludePMs() ? reply::count(counts["pm_notices"]) : 0,
                                                  manager.pIncludeSubs() ? reply::count(counts["sub_notices"]) : 0);
    Ref<LTLauncherItem> item = findLauncherItemForForumID(formNumber(request, "fid"));
    // The icon may have been removed while the poll was under way. Its counts then go into neither
    // a badge nor the total.
    if (!item) return;
    if (count > 0) {
        item->setBadgeNumber(static_cast<int>(count));
        totalNotifications_ = static_cast<int>(reply::sumOfCounts(totalNotifications_, count));
    } else {
        item->setBadgeNumber(0);
    }
}

void HomeViewController::iconReplyFinished(NKHTTPRequest& request) {
    const std::int64_t forumID = formNumber(request, "id");
    // An error page is no icon: only a good reply replaces the one kept.
    std::optional<Data> body = request.responseStatusCode() == 200 ? request.responseData() : std::nullopt;
    if (launcherView_ && forumID > 0 && body && !body->empty()) {
        const Value bytes(*body);
        Ref<UIImage> image = iconImage(bytes);
        // Every icon of the forum shows it, sub-forums too.
        Value first;
        for (const LTLauncherView::Page& page : launcherView_->pages()) {
            for (const Ref<LTLauncherItem>& item : page) {
                Value raw = item->rawData();
                if (raw["forumID"].integerValue() != forumID) continue;
                item->setRawImage(image);
                item->setImage(image ? "" : "bundle://no-icon.png");
                // The bytes go into the item's record as well as its picture, because the record
                // is what gets saved and what the next launch decodes.
                raw.set("forumIcon", bytes);
                item->setRawData(raw);
                if (first.isNull()) first = raw;
            }
        }
        // Still null when no icon of the forum is left, and then nothing is stored. The buttons
        // are rebuilt once, after all matching items have changed.
        if (!first.isNull()) {
            launcherView_->recreateButtons();
            storeForumOfIcon(first, favoritesOfForum(forumID), bytes);
        }
    }
    saveLauncherViewToPrefs();
}

void HomeViewController::queueRequestFailed(NKHTTPRequest&) {
    // One failure among several leaves the spinner up for the requests still running.
    if (queue_->requestsCount() == 0) restoreButtons();
}

void HomeViewController::queueFinished(NKNetworkQueue&) { doneWithQueue(); }

// Closes a cycle, from the queue's last callback or directly when nothing was queued. With a push
// account the total is reported first, and the refresh button waits for that report to end.
void HomeViewController::doneWithQueue() {
    DataManager& manager = data();
    if (manager.usingPush()) {
        // Drops a report that is still on its way, so that an older total's reply cannot end the
        // newer one's wait.
        requests_->cancel(PushReport);
        Ref<ZDFormDataRequest> request = ZDAddonRequests::makeCentralRequest(
            PushReport, "push",
            {{"username", manager.pushUserName()},
             {"password", manager.pushPassword()},
             {"token", DataManager::deviceTokenDescription(manager.deviceToken())},
             {"notices", reply::countText(totalNotifications_)},
             {"active", "1"}});
        requests_->start(request, {.passOnSharedKeys = false});
    } else {
        restoreButtons();
    }
    // The application's badge is set from the local total at once and does not depend on how the
    // push report fares.
    if (UIApplication* application = UIApplication::sharedApplicationPointer())
        application->setApplicationIconBadgeNumber(totalNotifications_);
}

// Takes the replies of both kinds of helper request. Polls go to their own method, so what follows
// is the push report alone.
void HomeViewController::addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) {
    if (request.mode() == PollUpdates) {
        updateReplyFinished(request, reply);
        return;
    }
    // The account is marked unverified and the person told. The button comes back afterwards in
    // either case, since the report has had its answer.
    if (!reply.data()["verified"].boolValue()) {
        data().setPushVerified(false);
        make<UIAlertView>("",
                          tr("You have not yet verified your Zendrel push notification account.  Please check your "
                             "e-mail and click the link in the verification e-mail.  If you did not receive the "
                             "e-mail, log into your account at ") +
                              ZDFormDataRequest::centralServiceBaseURL() + ".",
                          Weak<UIAlertViewDelegate>(), tr("OK"))
            ->show();
    }
    restoreButtons();
}

void HomeViewController::addonRequestEndedWithAlert(ZDFormDataRequest& request) {
    // A poll that ends this way changes nothing here, because the end of a cycle's polls is the
    // queue's to announce.
    if (request.mode() == PushReport) restoreButtons();
}

bool HomeViewController::addonRequestFailed(ZDFormDataRequest& request) {
    // If the queue holds requests again, a newer cycle owns the spinner and will bring the button
    // back itself.
    if (request.mode() == PushReport && queue_->requestsCount() == 0) restoreButtons();
    return true;
}

// ---- Foreground

void HomeViewController::applicationWillEnterForeground() {
    // One waiting refresh is enough however often the application comes forward, and a cycle in
    // progress already brings fresh counts.
    if (waitingForRefresh_ || queue_->requestsCount() > 0) return;
    waitingForRefresh_ = true;
    Weak<HomeViewController> weak = self<HomeViewController>();
    // Registered under this, which is the key the destructor uses to cancel it. The flag stays set
    // until the delayed call runs.
    performAfterDelay(this, ForegroundPollDelay, [weak] {
        if (Ref<HomeViewController> me = weak.lock()) me->updateBadgesOnForeground();
    });
}

void HomeViewController::updateBadgesOnForeground() {
    // Cleared first, so that the next return to the foreground can schedule a refresh again.
    waitingForRefresh_ = false;
    updateBadges(false);
}

} // namespace zd
