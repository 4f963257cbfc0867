#include "screens/home/PopupNoticeViewController.h"

#include "core/state/BuildFlags.h"
#include "core/state/DataManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/UserDefaults.h"
#include "screens/account/NotificationTableDataSource.h"
#include "screens/common/ButtonTableItem.h"

namespace zd {

namespace {

std::string tr(std::string_view text) { return localizedString(text); }

Ref<Object> longText(std::string text) { return LTTableTextItem::itemWithText<LTTableLongTextItem>(std::move(text)); }

std::string pushNotice() {
    std::string middle =
        zdIsBranded
            ? "Once this account is created and you log into the forum, your phone will be sent updates when you get "
              "private messages or threads you have subscribed to have new posts.\n\n"
              "To sign up and enable push notifications, tap \"More\" in the tab bar and then tap \"Settings\"."
            : "Once this account is created, the forums you add as favorites will send your phone updates when you "
              "get private messages or threads you have subscribed to have new posts.\n\n"
              "To sign up and enable push notifications, tap the \"Settings\" icon on the Home Page.";
    return tr("In order to use the free push notification service provided by Zendrel, you will need to create a "
              "Zendrel push service user name and password.  Note that this is not the same as your forum login.  "
              "This is a simple process that should take less than a minute.\n\n" +
              middle +
              "\n\nIf you would like to read more about the push notification service, tap the \"Help\" tab and "
              "select \"Push\".");
}

} // namespace

PopupNoticeViewController::PopupNoticeViewController() : LTTableViewController(UITableViewStyleGrouped) {
    setVariableHeightRows(true);
}

void PopupNoticeViewController::viewDidLoad() {
    LTTableViewController::viewDidLoad();
    std::vector<LTSectionedDataSource::Rows> rows;
    std::vector<std::string> titles;
    if (type_ == FirstRun) {
        titles.push_back(tr("Settings"));
        // Where the settings are depends on the edition: a branded build files
        // them under the tab bar's More, the others keep an icon on the home
        // screen.
        rows.push_back({longText(
            tr(zdIsBranded ? "Various settings can be found in the app by tapping \"More\" and then tapping "
                             "\"Settings\"."
                           : "Various settings can be found in the app by tapping the \"Settings\" icon on the Home "
                             "Page."))});
        titles.push_back(tr("Push Notifications"));
        rows.push_back({longText(pushNotice())});
        DataManager::userDefaults().setString(Bundle::main().shortVersion(), preference_keys::LastLaunchedVersion);
    } else {
        for (const ReleaseNotes& release : changed_) {
            std::string title = tr("New In Version %@");
            if (size_t slot = title.find("%@"); slot != std::string::npos) title.replace(slot, 2, release.version);
            titles.push_back(std::move(title));
            LTSectionedDataSource::Rows section;
            for (const std::string& change : release.changelog) section.push_back(longText(tr(change)));
            rows.push_back(std::move(section));
        }
    }
    okItem_ = ButtonTableItem::itemCenterButtonText(
        UIAction(self<PopupNoticeViewController>(), &PopupNoticeViewController::okPressed), tr(OKTitle));
    okItem_->setGray(false);
    setDataSource(make<NotificationTableDataSource>(std::move(rows), std::move(titles)));
    placeOKBar();
}

// OK sits below the notices rather than after them, so the way out is in the
// window however long they run (the first-run notice alone is taller than a
// phone's window). The row keeps to the bottom and spans the width, and
// places its button from that width on a turn as on opening.
void PopupNoticeViewController::placeOKBar() {
    okBar_ = make<ButtonTableItemCell>();
    okBar_->setObject(okItem_);
    const Ref<UITableView>& table = tableView();
    const CGRect bounds = view()->bounds();
    const CGFloat height = ButtonTableItemCell::tableViewRowHeightForObject(*table, okItem_);
    okBar_->setFrame(CGRectMake(0, bounds.size.height - height, bounds.size.width, height));
    okBar_->setAutoresizingMask(
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin));
    okBar_->setBackgroundColor(table->backgroundColor());
    table->setFrame(CGRectMake(0, 0, bounds.size.width, bounds.size.height - height));
    view()->addSubview(okBar_);
}

void PopupNoticeViewController::okPressed() { dismissModalViewControllerAnimated(true); }

bool PopupNoticeViewController::canBecomeFirstResponder() const {
    return presentingViewController() && !isBeingDismissed();
}

void PopupNoticeViewController::viewWillAppear(bool animated) {
    LTTableViewController::viewWillAppear(animated);
    becomeFirstResponder();
}

void PopupNoticeViewController::viewWillDisappear(bool animated) {
    resignFirstResponder();
    LTTableViewController::viewWillDisappear(animated);
}

bool PopupNoticeViewController::handleEscape() {
    okPressed();
    return true;
}

bool PopupNoticeViewController::handleReturn() {
    okPressed();
    return true;
}

Ref<PopupNoticeViewController> PopupNoticeViewController::changedNotice() {
    Ref<PopupNoticeViewController> notice;
    DataManager::sharedDataManager()->showChanged([&](const std::vector<ReleaseNotes>& notes) {
        notice = make<PopupNoticeViewController>();
        notice->setType(WhatsNew);
        notice->setChanged(notes);
    });
    return notice;
}

void showChangedNotice(const Ref<UIViewController>& screen) {
    if (!screen) return;
    if (Ref<PopupNoticeViewController> notice = PopupNoticeViewController::changedNotice())
        screen->presentModalViewController(notice, true);
}

} // namespace zd
