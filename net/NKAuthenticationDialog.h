// NKAuthenticationDialog: the login sheet shown when a server or proxy asks
// for credentials that no other source has.
//
// One dialog is on screen at a time, presented over whatever the
// application shows; requests that need one meanwhile wait in a list. One
// answer serves every waiting request for the same server (host, port,
// scheme) and realm: Login resends them all with the typed credentials,
// Cancel fails them all with "Authentication needed". install() makes the
// request engine show it. Main thread only. On the phone the form makes
// room below itself for the keys while they show, so every row can be
// scrolled above them.
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

#include <string>
#include <vector>

namespace zd {

class NKHTTPRequest;
class UINavigationBar;
class UITextField;

class NKAuthenticationDialog : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    enum Type { Server = 0, Proxy = 1 };

    // Lets the request engine present the dialog from now on.
    static void install();
    // Shows the dialog for the request, or queues the request while one is up.
    static void presentAuthenticationDialogForRequest(const Ref<NKHTTPRequest>& request);
    // Takes the dialog on screen away.
    static void dismissCurrentDialog();
    static Ref<NKAuthenticationDialog> currentDialog();
    static std::vector<Ref<NKHTTPRequest>> waitingRequests();
    static void presentNextDialog();

    NKAuthenticationDialog();
    ~NKAuthenticationDialog() override;

    const Ref<NKHTTPRequest>& request() const { return request_; }
    void setRequest(Ref<NKHTTPRequest> request) { request_ = std::move(request); }
    int type() const { return type_; }
    void setType(int type) { type_ = type; }
    const Ref<UITableView>& tableView() const { return tableView_; }
    const Ref<UIViewController>& presentingController();

    void show();
    void showTitle();
    void dismiss();
    void loginWithCredentialsFromDialog(Object* sender);
    void cancelAuthenticationFromDialog(Object* sender);
    // The waiting requests this dialog's answer serves, then its own.
    std::vector<Ref<NKHTTPRequest>> requestsRequiringTheseCredentials() const;

    Ref<UITextField> usernameField() const;
    Ref<UITextField> passwordField() const;
    Ref<UITextField> domainField() const;

    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) override { return true; }

    long numberOfSectionsInTableView(UITableView&) override;
    long tableViewNumberOfRowsInSection(UITableView&, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath indexPath) override;
    std::string tableViewTitleForHeaderInSection(UITableView&, long section) override;
    std::string tableViewTitleForFooterInSection(UITableView&, long section) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(UITableView&, long section) override;
    std::optional<CGFloat> tableViewHeightForFooterInSection(UITableView&, long section) override;

private:
    // The form's bottom inset: the keys' height as the dialog sees them
    // (keysOnScreen in screen coordinates), none when they are down.
    void makeRoomForKeys(CGRect keysOnScreen);
    bool needsDomain() const;
    Ref<UITextField> fieldAt(long section, long row) const;

    Ref<NKHTTPRequest> request_;
    int type_ = Server;
    Ref<UITableView> tableView_;
    Ref<UINavigationBar> navigationBar_;
    Ref<UIViewController> presentingController_;
    // The form's fields as the table made them: user, password, domain.
    Ref<UITextField> fields_[3];
    ObservationToken keysShown_, keysHidden_;
};

} // namespace zd
