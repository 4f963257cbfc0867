/*
 * Runs registration in two exchanges with the forum. Loading the view sends a Requirements
 * request; its reply is kept in data_ and decides which fields updateTableWithData builds, so the
 * fields stay null until then. The Register button then leads to registerPressed, which checks the
 * fields and sends the second request. Both replies arrive in addonReplySucceeded and are told
 * apart by the request's mode. A registration that fails to connect is held by failedRequest_
 * until its alert is answered.
 */
#include "screens/account/RegisterTableViewController.h"

#include "screens/account/RegisterRulesViewController.h"

#include "core/addon/AddonReply.h"
#include "core/state/DataManager.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/views/LTActivityLabel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIDatePicker.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UIToolbar.h"
#include "screens/account/FormFields.h"
#include "screens/account/RegisterRulesViewController.h"
#include "screens/account/RegisterTableViewDataSource.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace zd {

namespace {

std::string tr(std::string_view text) { return localizedString(text); }

// Fills in the first "%@" only; a format without one comes back unchanged.
std::string withArgument(std::string format, const std::string& argument) {
    if (size_t slot = format.find("%@"); slot != std::string::npos) format.replace(slot, 2, argument);
    return format;
}

// The first day of a year, in local time.
Date firstDayOf(int year) {
    // tm counts years from 1900 and months from 0, so 1900 becomes year 0 and the zeroed month
    // means January. A negative tm_isdst lets mktime work out whether daylight saving applied on
    // that day.
    std::tm day{};
    day.tm_year = year - 1900;
    day.tm_mday = 1;
    day.tm_isdst = -1;
    return Date{double(std::mktime(&day))};
}

// localtime_r, unlike localtime, need not read the time zone settings itself, so tzset goes first.
std::tm localNow() {
    ::tzset();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

} // namespace

RegisterTableViewController::RegisterTableViewController()
    : LTTableViewController(UITableViewStyleGrouped), requests_(make<ZDAddonRequests>(*this)) {
    setTitle(tr("Register"));
    setVariableHeightRows(true);
    // The lower rows (the birthday under its date picker) would lie under
    // the keyboard: the table makes room and scrolls the field into sight.
    setAutoresizesForKeyboard(true);
}

RegisterTableViewController::~RegisterTableViewController() = default;

Ref<LTTableViewDelegate> RegisterTableViewController::createDelegate() {
    return make<RegisterTableViewDelegate>(self<LTTableViewController>());
}

void RegisterTableViewController::showLoading(bool show) {
    if (show)
        setLoadingView(make<LTActivityLabel>(rectForOverlayView(), LTActivityLabelStyleBlackBezel, tr("Loading...")));
    else
        setLoadingView(nullptr);
}

void RegisterTableViewController::addonShowLoading(bool show) { showLoading(show); }

void RegisterTableViewController::loadView() {
    LTTableViewController::loadView();
    // The form is built when this reply arrives, not here.
    requests_->send(Requirements, "register", {}, {.showLoading = true});
}

// ---- The form

void RegisterTableViewController::updateTableWithData() {
    // The screen owns the fields, so they get a weak reference back to it; a strong one would keep
    // both alive in a cycle.
    Weak<UITextFieldDelegate> delegate = weakSelf<RegisterTableViewController>();
    auto field = [&](const char* placeholder, UIReturnKeyType returnKey) {
        Ref<UITextField> made = makeFormField(tr(placeholder), delegate);
        made->setReturnKeyType(returnKey);
        return made;
    };
    username_ = field("User Name", UIReturnKeyNext);
    password_ = field("Password", UIReturnKeyNext);
    password_->setSecureTextEntry(true);
    passwordConfirm_ = field("Confirm Password", UIReturnKeyNext);
    passwordConfirm_->setSecureTextEntry(true);
    email_ = field("Email Address", UIReturnKeyDone);
    email_->setKeyboardType(UIKeyboardTypeEmailAddress);
    LTSectionedDataSource::Rows details = {username_, password_, passwordConfirm_, email_};

    // Cleared first, so that building the form again for a reply without a birthday leaves no old
    // field behind. A null birthday_ is what the other methods take to mean that none is asked
    // for.
    birthday_ = nullptr;
    birthdayPicker_ = nullptr;
    if (data_["birthday"].boolValue()) {
        birthday_ = field("Birthday", UIReturnKeyDone);
        birthday_->setKeyboardType(UIKeyboardTypeNumbersAndPunctuation);
        // The date picker takes the keyboard's place, with a bar to close it.
        birthdayPicker_ = make<UIDatePicker>(CGRectMake(0, 0, 320, 216));
        birthdayPicker_->setDatePickerMode(UIDatePickerModeDate);
        // A birthday lies between the oldest living people's and today.
        birthdayPicker_->setMinimumDate(firstDayOf(1900));
        // The upper limit is the moment the form is built; it does not move while the form stays
        // open.
        birthdayPicker_->setMaximumDate(Clock::now());
        birthdayPicker_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        birthdayPicker_->addTarget(
            UIAction(self<RegisterTableViewController>(), &RegisterTableViewController::birthdayChanged),
            UIControlEventValueChanged);
        auto bar = make<UIToolbar>();
        bar->setBarStyle(UIBarStyleBlackTranslucent);
        bar->sizeToFit();
        bar->setItems({make<UIBarButtonItem>(
            tr("Done"), UIBarButtonItemStyleBordered,
            UIAction(self<RegisterTableViewController>(), &RegisterTableViewController::birthdayDoneClicked))});
        birthday_->setInputView(birthdayPicker_);
        birthday_->setInputAccessoryView(bar);
        details.push_back(birthday_);
    }

    agree_ = make<UISwitch>();
    auto rules = LTTableTextItem::itemWithText(tr("Forum Rules"));
    rules->setDelegate(self<RegisterTableViewController>());
    // The selector receives its delegate as a plain Object, hence the cast back to this screen
    // before the call.
    rules->setSelector([](Object& delegate, LTTableItem&) {
        if (auto* screen = dynamic_cast<RegisterTableViewController*>(&delegate)) screen->forumRulesPressed();
    });
    LTSectionedDataSource::Rows rulesSection = {rules, LTTableControlItem::itemWithCaption(tr("Agree To The Rules"), agree_)};

    // Rows and titles are matched by position: the fields go under "Login Details", the link and
    // the switch under "Forum Rules".
    setDataSource(make<RegisterTableViewDataSource>(std::vector<LTSectionedDataSource::Rows>{details, rulesSection},
                                                    std::vector<std::string>{tr("Login Details"), tr("Forum Rules")}));
    tableView()->setSeparatorColor(UIColor::colorWithWhite(0.9, 1.0));
    navigationItem()->setRightBarButtonItem(
        make<UIBarButtonItem>(tr("Register"), UIBarButtonItemStyleBordered,
                              UIAction(self<RegisterTableViewController>(), &RegisterTableViewController::registerPressed)));
}

void RegisterTableViewController::forumRulesPressed() {
    Ref<LTBaseNavigator> navigator = LTNavigator::navigator();
    if (!navigator) return;
    auto page = std::dynamic_pointer_cast<RegisterRulesViewController>(
        navigator->openURLAction(LTURLAction::actionWithURLPath("zd://registerRulesView")->applyAnimated(true)));
    // The page is already open at this point, and setRules copes whether or not its view has
    // loaded. If the reply's data was no dictionary, the page gets an empty text.
    if (page) page->setRules(data_.isDictionary() ? data_["rules"].stringValue() : std::string());
}

void RegisterTableViewController::birthdayChanged() {
    // The formatter is built once and shared by later calls. July 4, 1990 becomes "07/04/1990",
    // and registerPressed sends the field's text in that same form.
    static const DateFormatter format("MM/dd/yyyy");
    if (birthday_ && birthdayPicker_) birthday_->setText(format.stringFromDate(birthdayPicker_->date()));
}

void RegisterTableViewController::birthdayDoneClicked() {
    if (birthday_) birthday_->resignFirstResponder();
}

bool RegisterTableViewController::textFieldShouldChangeCharactersInRangeReplacementString(UITextField& field,
                                                                                         NSRange range,
                                                                                         const std::string& replacement) {
    // Typed on a keyboard, a birthday would escape the picker's limits (a
    // day still to come): only emptying the field is taken.
    if (&field != birthday_.get() || !birthdayPicker_) return true;
    // Counts characters rather than bytes: in UTF-8 every byte after a character's first has the
    // top bits 10, and those are skipped. With "07/04/1990" the count is 10, so an empty
    // replacement for the range 0 to 10 is accepted, while deleting the last character alone
    // (location 9, length 1) is refused.
    const std::string& text = field.text();
    const auto characters = size_t(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    return replacement.empty() && range.location == 0 && range.length >= characters;
}

// Return walks down the login fields in the order they are shown. The e-mail and birthday fields
// end in the last branch, which closes the keyboard.
bool RegisterTableViewController::textFieldShouldReturn(UITextField& field) {
    if (&field == username_.get()) password_->becomeFirstResponder();
    else if (&field == password_.get()) passwordConfirm_->becomeFirstResponder();
    else if (&field == passwordConfirm_.get()) email_->becomeFirstResponder();
    else field.resignFirstResponder();
    return true;
}

// ---- Sending

bool RegisterTableViewController::stringLengthCheck(const Ref<UITextField>& field, const std::string& fieldName) {
    if (!field) return false;
    // Trimming serves this test only, so a field of blanks counts as empty; registerPressed sends
    // the text as it was typed.
    if (!trimmedText(field->text()).empty()) return true;
    showErrorAlert(withArgument(tr("You must enter a value for the %@ field."), tr(fieldName)));
    return false;
}

// tm_gmtoff is in seconds and includes any daylight saving in force now. An offset of +5:30 is
// 19800 seconds and gives 5; -3:30 is -12600 and gives -3.
int RegisterTableViewController::timeZoneHours() { return static_cast<int>(localNow().tm_gmtoff / 3600); }

std::string RegisterTableViewController::timeZoneName() {
    // The zone the process was told (TZ), else the system's zone file,
    // else the abbreviation the C library knows.
    if (const char* tz = std::getenv("TZ"); tz && *tz) return *tz == ':' ? tz + 1 : tz;
    // With an error_code, read_symlink reports failure instead of throwing. A missing file, or one
    // that is no link, thus leads on to the abbreviation.
    std::error_code error;
    std::filesystem::path zone = std::filesystem::read_symlink("/etc/localtime", error);
    if (!error) {
        std::string text = zone.string();
        // The zone name is what follows "zoneinfo/", which is 9 characters long:
        // "/usr/share/zoneinfo/Europe/Paris" gives "Europe/Paris".
        if (size_t at = text.find("zoneinfo/"); at != std::string::npos) return text.substr(at + 9);
    }
    std::tm local = localNow();
    return local.tm_zone ? local.tm_zone : "GMT";
}

void RegisterTableViewController::registerPressed() {
    for (const Ref<UITextField>& field : {username_, password_, passwordConfirm_, email_, birthday_})
        if (field) field->resignFirstResponder();
    // The chain stops at the first blank field, so one press raises at most one alert.
    if (!stringLengthCheck(username_, "User Name") || !stringLengthCheck(password_, "Password") ||
        !stringLengthCheck(passwordConfirm_, "Confirm Password") || !stringLengthCheck(email_, "Email Address"))
        return;
    if (password_->text() != passwordConfirm_->text()) {
        showErrorAlert(tr("The passwords entered must match."));
        return;
    }
    // The null test has to come first: stringLengthCheck returns false for a missing field, which
    // would silently block registration on forums that ask for no birthday.
    if (birthday_ && !stringLengthCheck(birthday_, "Birthday")) return;
    if (!agree_->isOn()) {
        showErrorAlert(tr("You must agree to the forum's rules and regulations."));
        return;
    }

    Ref<ZDFormDataRequest> request = ZDAddonRequests::makeRequest(Register, "register", {{"username", username_->text()}});
    if (!request) return;
    // vBulletin's add-on takes the digest it stores, never the password.
    if (DataManager::sharedDataManager()->isVB())
        request->setPostValue(DataManager::md5(password_->text()), "password_md5");
    else
        request->setPostValue(password_->text(), "password");
    request->setPostValue(email_->text(), "email");
    // The same whole-hour offset goes out under both names below.
    std::string hours = std::to_string(timeZoneHours());
    request->setPostValue(hours, "timezone");
    request->setPostValue(hours, "timezoneoffset");
    request->setPostValue(timeZoneName(), "timezone_name");
    if (birthday_) request->setPostValue(birthday_->text(), "birthday");
    // Creating an account is not repeated by itself: the person decides.
    requests_->start(request, {.showLoading = true});
}

void RegisterTableViewController::addonReplySucceeded(ZDFormDataRequest& request, const AddonReply& reply) {
    switch (request.mode()) {
    case Requirements:
        // Must be stored before the table is built, since updateTableWithData reads "birthday"
        // from data_, and forumRulesPressed later takes the rules from it.
        data_ = reply.data();
        updateTableWithData();
        break;
    case Register: {
        std::string message =
            reply.data()["emailverify"].boolValue()
                ? tr("Thank you for registering with the forum.  An Email has been dispatched with instructions on how "
                     "to activate your account.")
                : tr("Thank you for registering with the forum - you can now log into your account.");
        auto alert = make<UIAlertView>(tr("Complete"), message, weakSelf<RegisterTableViewController>(), tr("OK"));
        // alertViewClickedButtonAtIndex recognises this alert by tag 0 and then leaves the form.
        alert->setTag(0);
        alert->show();
        break;
    }
    default: break;
    }
}

bool RegisterTableViewController::addonRequestFailed(ZDFormDataRequest& request) {
    // Only a registration is kept for another try; for a failed Requirements request false reports
    // that nothing was done here.
    if (request.mode() != Register) return false;
    failedRequest_.show(request, weakSelf<RegisterTableViewController>());
    return true;
}

void RegisterTableViewController::alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex) {
    // The failed-send alert is dealt with first and always returns, so answering it never closes
    // the form. The request is started again only if answer hands one back.
    if (failedRequest_.isShownBy(alert)) {
        if (Ref<ZDFormDataRequest> again = failedRequest_.answer(buttonIndex))
            requests_->start(again, {.showLoading = true});
        return;
    }
    // Only the "Complete" alert has this screen as delegate with tag 0.
    if (alert.tag() == 0)
        if (Ref<UINavigationController> navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

} // namespace zd
