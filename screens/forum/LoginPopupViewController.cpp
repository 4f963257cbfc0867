/*
 * Asks for a forum password in a one-field table and reports it through the notification centre.
 * The constructor builds the field and takes the notification's name from the query, loadView puts
 * the field into the table and adds the two bar buttons, and viewDidAppear gives the field the
 * focus. Cancel, the return key and an accepted Done all end in answer(), which posts the field's
 * text and closes the screen.
 */
#include "screens/forum/LoginPopupViewController.h"

#include "core/addon/AddonReply.h"
#include "lattice/tables/LTSectionedDataSource.h"
#include "lattice/views/LTSheetValues.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationItem.h"

namespace zd {

LoginPopupViewController::LoginPopupViewController(const std::string&, const Dictionary& query)
    : LTTableViewController(UITableViewStyleGrouped) {
    setAutoresizesForKeyboard(true);
    setVariableHeightRows(false);
    password_ = make<UITextField>(CGRectMake(0, 0, 280, 31));
    password_->setPlaceholder(localizedString("Password"));
    password_->setAccessibilityLabel(localizedString("Password"));
    password_->setSecureTextEntry(true);
    password_->setFont(LTSheet().font());
    password_->setReturnKeyType(UIReturnKeyGo);
    // Without a message in the query the name stays empty until setMessage() gives one.
    if (const Value* message = query.find("message")) message_ = std::string{message->string()};
}

void LoginPopupViewController::loadView() {
    LTTableViewController::loadView();
    setDataSource(LTSectionedDataSource::dataSourceWithItemsSections(
        {{password_}}, std::vector<std::string>{localizedString("Password Required For Forum")}));
    Ref<LoginPopupViewController> me = self<LoginPopupViewController>();
    navigationItem()->setLeftBarButtonItem(make<UIBarButtonItem>(
        localizedString("Cancel"), UIBarButtonItemStyleBordered, UIAction(me, &LoginPopupViewController::cancelPressed)));
    navigationItem()->setRightBarButtonItem(make<UIBarButtonItem>(
        localizedString("Done"), UIBarButtonItemStyleDone, UIAction(me, &LoginPopupViewController::donePressed)));
}

void LoginPopupViewController::viewDidAppear(bool animated) {
    LTTableViewController::viewDidAppear(animated);
    // In place before the field takes focus, so the return key reaches textFieldShouldReturn from
    // the start.
    password_->setDelegate(self<LoginPopupViewController>());
    password_->becomeFirstResponder();
}

bool LoginPopupViewController::textFieldShouldReturn(UITextField&) {
    answer();
    return true;
}

void LoginPopupViewController::answer() {
    // A listener may let go of this screen while the notification is delivered; the extra
    // reference keeps it alive for the dismissal that follows.
    Ref<LoginPopupViewController> keep = self<LoginPopupViewController>();
    NotificationCenter::defaultCenter().post(message_, nullptr, Value(password_->text()));
    dismissModalViewControllerAnimated(true);
}

void LoginPopupViewController::cancelPressed() {
    // The cleared text is the signal for giving up, so it must be set before answer() reads the
    // field.
    password_->setText({});
    answer();
}

void LoginPopupViewController::donePressed() {
    // An empty answer would read as giving up, so the screen stays open and nothing is posted.
    if (password_->text().empty()) {
        showErrorAlert(localizedString("You must enter a password."));
        return;
    }
    answer();
}

} // namespace zd
