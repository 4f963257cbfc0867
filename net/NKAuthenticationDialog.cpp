/*
 * Asks the user for credentials in a modal form and hands the answer back to the HTTP requests
 * that need it. A request arrives through the presenter set by install(), or directly, and either
 * gets a dialog or joins a shared waiting list while one is current. Login and Cancel answer the
 * dialog's own request plus the waiting ones that match it, take those off the list, then dismiss.
 * The disappearance callback clears the current dialog and presents one for the next waiting
 * request. A new dialog needs its request and type set before show(), which reads both.
 */
#include "net/NKAuthenticationDialog.h"

#include "net/NKHTTPRequest.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"

#include <algorithm>

namespace zd {

namespace {

// Main thread only, so no lock.
struct DialogState {
    // Set before the dialog is shown and cleared in viewDidDisappear, so it stays set while the
    // dialog slides away. It also keeps the dialog alive, as the button and keyboard handlers hold
    // it weakly.
    Ref<NKAuthenticationDialog> current;
    // Oldest first: new requests join at the back and presentNextDialog takes from the front.
    std::vector<Ref<NKHTTPRequest>> waiting;
};

// A function-local static, so the state is built on first use and does not depend on the
// initialization order of other globals.
DialogState& state() {
    static DialogState s;
    return s;
}

// The dialog is presented from it: it turns with the interface, as the
// dialog itself does.
class AutorotatingController : public UIViewController {
public:
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) override { return true; }
};

bool isTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

// Returns a reference obtained from the request, so use it while the request is alive, as
// needsDomain does by comparing at once.
const std::string& schemeOf(const NKHTTPRequest& request, int type) {
    return type == NKAuthenticationDialog::Proxy ? request.proxyAuthenticationScheme()
                                                 : request.authenticationScheme();
}

} // namespace

// ---- The class side

void NKAuthenticationDialog::install() {
    // The result tells the engine whether the dialog took the request: false when there is no
    // application object to show a form in, true once the request is shown or queued.
    NKHTTPRequest::setAuthenticationDialogPresenter([](const Ref<NKHTTPRequest>& request, bool) {
        if (!UIApplication::sharedApplicationPointer()) return false;
        presentAuthenticationDialogForRequest(request);
        return true;
    });
}

void NKAuthenticationDialog::presentAuthenticationDialogForRequest(const Ref<NKHTTPRequest>& request) {
    DialogState& s = state();
    if (s.current) {
        s.waiting.push_back(request);
        return;
    }
    auto dialog = make<NKAuthenticationDialog>();
    dialog->setRequest(request);
    // A needed value of 2 selects the proxy form; other values select the server form. The type
    // then decides the title, the prompt and which set of credentials Login fills in.
    dialog->setType(request->authenticationNeeded() == 2 ? Proxy : Server);
    // Recorded before show(), so that a request arriving during the presentation is queued instead
    // of opening a second dialog.
    s.current = dialog;
    dialog->show();
}

// Starts the dismissal and leaves the current dialog recorded; viewDidDisappear clears it and
// moves on to the next request. Does nothing when no dialog is up.
void NKAuthenticationDialog::dismissCurrentDialog() {
    // Asked of the dialog, not of the screen under it: a second close while
    // the dialog slides away is then the same one.
    if (Ref<NKAuthenticationDialog> dialog = state().current) dialog->dismissModalViewControllerAnimated(true);
}

Ref<NKAuthenticationDialog> NKAuthenticationDialog::currentDialog() { return state().current; }

// Returns a copy, so changing the result does not affect the queue.
std::vector<Ref<NKHTTPRequest>> NKAuthenticationDialog::waitingRequests() { return state().waiting; }

void NKAuthenticationDialog::presentNextDialog() {
    DialogState& s = state();
    if (s.waiting.empty()) return;
    // Takes its own reference first, because the erase destroys the list's entry. The request must
    // also leave the list before it is presented, or it would still be waiting behind its own
    // dialog.
    Ref<NKHTTPRequest> next = s.waiting.front();
    s.waiting.erase(s.waiting.begin());
    presentAuthenticationDialogForRequest(next);
}

// ---- The dialog

NKAuthenticationDialog::NKAuthenticationDialog() = default;

// An empty rectangle leaves the height at 0, which removes the room again. On a tablet, or before
// show() has made the table, nothing changes.
void NKAuthenticationDialog::makeRoomForKeys(CGRect keysOnScreen) {
    if (!tableView_ || isTablet()) return;
    CGFloat height = 0;
    // Converted because the height is needed along the dialog's own axes, which a turned interface
    // need not share with the screen.
    if (!CGRectIsEmpty(keysOnScreen) && isViewLoaded())
        height = view()->convertRectFromView(keysOnScreen, nullptr).size.height;
    // Reads the insets back and changes just the bottom, keeping whatever the other edges hold.
    UIEdgeInsets insets = tableView_->contentInset();
    insets.bottom = height;
    tableView_->setContentInset(insets);
    UIEdgeInsets indicators = tableView_->scrollIndicatorInsets();
    indicators.bottom = height;
    tableView_->setScrollIndicatorInsets(indicators);
}

// The window holds the hidden view as a subview, so it would outlive the dialog if it were not
// removed here. The loaded check avoids creating a view merely to remove it.
NKAuthenticationDialog::~NKAuthenticationDialog() {
    if (presentingController_ && presentingController_->isViewLoaded()) presentingController_->view()->removeFromSuperview();
}

// Created on the first call and reused afterwards. Without a key window the first window in the
// list is used; with no window at all the view stays unattached.
const Ref<UIViewController>& NKAuthenticationDialog::presentingController() {
    if (!presentingController_) {
        // An invisible controller in the key window, so the dialog shows
        // above whatever the application shows. A modal view takes its
        // presenter's size, so this one spans the screen, hidden.
        presentingController_ = make<AutorotatingController>();
        const Ref<UIView>& view = presentingController_->view();
        view->setFrame(UIScreen::mainScreen()->applicationFrame());
        view->setHidden(true);
        view->setUserInteractionEnabled(false);
        Ref<UIApplication> application = UIApplication::sharedApplication();
        Ref<UIWindow> window = application->keyWindow();
        if (!window && !application->windows().empty()) window = application->windows().front();
        if (window) {
            window->addSubview(view);
            // Front-most in its window, it decides the turns while the
            // dialog is up, and the dialog takes its turn: it must stand as
            // the interface does now.
            presentingController_->layoutForInterfaceOrientation(application->statusBarOrientation());
        }
    }
    return presentingController_;
}

void NKAuthenticationDialog::show() {
    const Ref<UIView>& root = view();
    // Loops over a copy, since removing a subview changes the list being walked. Clearing the view
    // lets show() build the form afresh.
    for (Ref<UIView> subview : std::vector<Ref<UIView>>(root->subviews())) subview->removeFromSuperview();

    // The height of 44 is a starting value; showTitle() fits the bar to its content and places the
    // table below it.
    navigationBar_ = make<UINavigationBar>(CGRectMake(0, 0, root->bounds().size.width, 44));
    navigationBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    auto item = make<UINavigationItem>(type_ == Proxy ? request_->proxyHost() : request_->url().host());
    // The dialog owns the bar, which holds the buttons and their actions. A strong capture would
    // close that loop and keep the dialog alive for good.
    Weak<NKAuthenticationDialog> weak = self<NKAuthenticationDialog>();
    item->setLeftBarButtonItem(make<UIBarButtonItem>(UIBarButtonSystemItemCancel, UIAction([weak](Object* sender) {
        if (auto dialog = weak.lock()) dialog->cancelAuthenticationFromDialog(sender);
    })));
    item->setRightBarButtonItem(
        make<UIBarButtonItem>("Login", UIBarButtonItemStyleDone, UIAction([weak](Object* sender) {
            if (auto dialog = weak.lock()) dialog->loginWithCredentialsFromDialog(sender);
        })));
    navigationBar_->pushNavigationItem(item, false);
    root->addSubview(navigationBar_);

    tableView_ = make<UITableView>(CGRectZero, UITableViewStyleGrouped);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setDelegate(self<NKAuthenticationDialog>());
    tableView_->setDataSource(self<NKAuthenticationDialog>());
    root->addSubview(tableView_);
    showTitle();
    tableView_->reloadData();
    // One handler serves both notifications: the name decides between the keyboard's end frame and
    // an empty rectangle, which clears the insets.
    auto keysMoved = [weak](const Notification& notification) {
        Ref<NKAuthenticationDialog> dialog = weak.lock();
        if (!dialog) return;
        const bool shown = notification.name == UIKeyboardWillShowNotification;
        dialog->makeRoomForKeys(shown ? CGRectFromString(notification.userInfo[UIKeyboardFrameEndUserInfoKey].string())
                                      : CGRectZero);
    };
    keysShown_ = NotificationCenter::defaultCenter().observe(UIKeyboardWillShowNotification, keysMoved);
    keysHidden_ = NotificationCenter::defaultCenter().observe(UIKeyboardWillHideNotification, keysMoved);
    // The field is null until the table has made its cell, so this may find nothing;
    // viewWillAppear tries again after forcing the layout.
    if (Ref<UITextField> user = usernameField()) user->becomeFirstResponder();

    // The style must be set before presenting, as the presentation reads it.
    if (isTablet()) setModalPresentationStyle(UIModalPresentationFormSheet);
    presentingController()->presentModalViewController(self<NKAuthenticationDialog>(), true);
}

// Sets the prompt in portrait and clears it otherwise, then lays out the bar and table. The prompt
// comes first because it changes the bar's fitted height. For example, in a view 320 by 460 with a
// bar fitted to 74, the table starts at 74 and is 386 high.
void NKAuthenticationDialog::showTitle() {
    if (!navigationBar_) return;
    Ref<UINavigationItem> item = navigationBar_->topItem();
    if (item) {
        bool portrait = UIInterfaceOrientationIsPortrait(interfaceOrientation());
        item->setPrompt(!portrait              ? std::string()
                        : type_ == Proxy ? "Login to this secure proxy server."
                                         : "Login to this secure server.");
    }
    navigationBar_->sizeToFit();
    CGRect bounds = view()->bounds();
    CGFloat barHeight = navigationBar_->frame().size.height;
    navigationBar_->setFrame(CGRectMake(0, 0, bounds.size.width, barHeight));
    if (tableView_) tableView_->setFrame(CGRectMake(0, barHeight, bounds.size.width, bounds.size.height - barHeight));
}

// The prompt depends on the orientation, so the bar and table are laid out again before the room
// for the keys is measured.
void NKAuthenticationDialog::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    UIViewController::didRotateFromInterfaceOrientation(from);
    showTitle();
    // The keys change height with the turn and say nothing of it.
    if (UIApplication* app = UIApplication::sharedApplicationPointer()) makeRoomForKeys(app->keyboardFrame());
}

void NKAuthenticationDialog::dismiss() {
    dismissModalViewControllerAnimated(true);
}

void NKAuthenticationDialog::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // The view has its size only once it is placed on screen.
    showTitle();
    if (tableView_) {
        tableView_->reloadData();
        // The rows are made as the table lays out: the user field must
        // exist to take the keys.
        tableView_->layoutIfNeeded();
    }
    if (Ref<UITextField> user = usernameField()) user->becomeFirstResponder();
    // Reads the keyboard's present frame directly, so the insets are right even if the keys were
    // up before this point.
    if (UIApplication* app = UIApplication::sharedApplicationPointer()) makeRoomForKeys(app->keyboardFrame());
}

// The current dialog must be cleared before the next is presented: while it is set,
// presentNextDialog would only move the front request to the back of the queue. The local
// reference keeps this object alive after the shared one is dropped.
void NKAuthenticationDialog::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    Ref<NKAuthenticationDialog> keep = self<NKAuthenticationDialog>();
    if (state().current == keep) state().current.reset();
    presentNextDialog();
}

// Matches on the kind of authentication needed, host, port, scheme and realm; the path plays no
// part. Two https requests to one host and port with the same realm share an answer, while one to
// another port gets its own dialog. The result is a separate list, which lets callers erase from
// the waiting list as they loop.
std::vector<Ref<NKHTTPRequest>> NKAuthenticationDialog::requestsRequiringTheseCredentials() const {
    std::vector<Ref<NKHTTPRequest>> served;
    const URL& url = request_->url();
    for (const Ref<NKHTTPRequest>& other : state().waiting) {
        const URL& otherURL = other->url();
        if (other->authenticationNeeded() == request_->authenticationNeeded() && otherURL.host() == url.host() &&
            otherURL.port() == url.port() && otherURL.scheme() == url.scheme() &&
            other->authenticationRealm() == request_->authenticationRealm())
            served.push_back(other);
    }
    served.push_back(request_);
    return served;
}

// Reads the fields once, a missing one counting as empty text, and gives the same values to each
// matching request. With A and B waiting and only A matching, A is resent and leaves the list, and
// B gets the next dialog once this one has disappeared.
void NKAuthenticationDialog::loginWithCredentialsFromDialog(Object*) {
    Ref<UITextField> userField = usernameField(), passField = passwordField(), domainF = domainField();
    std::string user = userField ? userField->text() : std::string();
    std::string password = passField ? passField->text() : std::string();
    for (const Ref<NKHTTPRequest>& request : requestsRequiringTheseCredentials()) {
        if (type_ == Proxy) {
            request->setProxyUsername(user);
            request->setProxyPassword(password);
            if (needsDomain()) request->setProxyDomain(domainF ? domainF->text() : std::string());
        } else {
            request->setUsername(user);
            request->setPassword(password);
            if (needsDomain()) request->setDomain(domainF ? domainF->text() : std::string());
        }
        // Comes after the setters, since the retry uses the credentials just stored.
        request->retryUsingSuppliedCredentials();
        // Taken off the list so that viewDidDisappear does not ask again for a request already
        // answered. For the dialog's own request there is normally nothing to erase.
        std::erase(state().waiting, request);
    }
    dismiss();
}

// Cancels the same group that Login would serve, so the user is not asked again for each matching
// request. Requests that do not match stay queued and get their own dialog.
void NKAuthenticationDialog::cancelAuthenticationFromDialog(Object*) {
    for (const Ref<NKHTTPRequest>& request : requestsRequiringTheseCredentials()) {
        request->cancelAuthentication();
        std::erase(state().waiting, request);
    }
    dismiss();
}

// Decides both whether the form has a second section and whether Login sets a domain. The scheme
// is the proxy's or the server's according to the type.
bool NKAuthenticationDialog::needsDomain() const { return request_ && schemeOf(*request_, type_) == "NTLM"; }

// Section 0 rows 0 and 1 map to slots 0 and 1, user and password; another section maps to slot 2,
// the domain. The result is null until the table has asked for that cell.
Ref<UITextField> NKAuthenticationDialog::fieldAt(long section, long row) const {
    return fields_[section == 0 ? row : 2];
}

Ref<UITextField> NKAuthenticationDialog::usernameField() const { return fieldAt(0, 0); }
Ref<UITextField> NKAuthenticationDialog::passwordField() const { return fieldAt(0, 1); }
Ref<UITextField> NKAuthenticationDialog::domainField() const { return fieldAt(1, 0); }

// ---- The form

long NKAuthenticationDialog::numberOfSectionsInTableView(UITableView&) { return needsDomain() ? 2 : 1; }

long NKAuthenticationDialog::tableViewNumberOfRowsInSection(UITableView&, long section) { return section == 0 ? 2 : 1; }

// Builds a new cell and field on each call instead of reusing one, so text typed into an earlier
// field is not carried over a reload.
Ref<UITableViewCell> NKAuthenticationDialog::tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath indexPath) {
    auto cell = make<UITableViewCell>(UITableViewCellStyleDefault);
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    CGRect bounds = cell->contentView()->bounds();
    // Leaves a margin of 10 on each side: a content view of 320 by 44 gives a field of 300 by 24.
    auto field = make<UITextField>(CGRectMake(10, 10, bounds.size.width - 20, bounds.size.height - 20));
    field->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Capitalization and correction are off because either could silently alter a typed name or
    // domain.
    field->setAutocapitalizationType(UITextAutocapitalizationTypeNone);
    field->setAutocorrectionType(UITextAutocorrectionTypeNo);
    if (indexPath.section == 0 && indexPath.row == 0) {
        field->setPlaceholder("User");
    } else if (indexPath.section == 0) {
        field->setPlaceholder("Password");
        field->setSecureTextEntry(true);
    } else {
        field->setPlaceholder("Domain");
    }
    cell->contentView()->addSubview(field);
    // Must use the same slot mapping as fieldAt(), which is how Login finds the typed text.
    fields_[indexPath.section == 0 ? indexPath.row : 2] = field;
    return cell;
}

std::string NKAuthenticationDialog::tableViewTitleForHeaderInSection(UITableView&, long section) {
    return section == 0 && request_ ? request_->authenticationRealm() : std::string();
}

std::string NKAuthenticationDialog::tableViewTitleForFooterInSection(UITableView& table, long section) {
    // The note belongs under the last section: section 1 when a domain is asked for, otherwise
    // section 0.
    if (section != numberOfSectionsInTableView(table) - 1 || !request_) return {};
    if (request_->authenticationScheme() == "Basic" && request_->url().scheme() != "https")
        return "Password will be sent in the clear.";
    return "Password will be sent securely.";
}

std::optional<CGFloat> NKAuthenticationDialog::tableViewHeightForHeaderInSection(UITableView&, long section) {
    if (section != 0) return 0;
    return isTablet() ? 54 : 30;
}

// Uses the same last-section test as the footer's title, so space is reserved just where there is
// text.
std::optional<CGFloat> NKAuthenticationDialog::tableViewHeightForFooterInSection(UITableView& table, long section) {
    return section == numberOfSectionsInTableView(table) - 1 ? 30 : 0;
}

} // namespace zd
