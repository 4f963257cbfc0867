// LoginPopupViewController: the small modal screen that asks for the
// password of a password-protected forum. The screen that needs it maps
// "zd://loginPopup" to it as a modal screen, opens it with the query
// "message" naming the notification it listens to, and unmaps it again.
// The pop-up answers by posting that notification with the typed password
// (exactly as typed) as its userInfo string; an empty password means the
// person gave up.
#pragma once

#include "lattice/tables/LTTableViewController.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UITextField.h"

#include <string>

namespace zd {

class LoginPopupViewController : public LTTableViewController, public UITextFieldDelegate {
public:
    // The notification the forum and thread screens listen to.
    static constexpr const char* kPasswordReceived = "passwordReceived";

    LoginPopupViewController(const std::string& URL, const Dictionary& query);

    const std::string& message() const { return message_; }
    void setMessage(std::string message) { message_ = std::move(message); }
    const Ref<UITextField>& passwordField() const { return password_; }

    bool textFieldShouldReturn(UITextField& textField) override;
    void cancelPressed();
    // An empty field only alerts.
    void donePressed();

    void loadView() override;
    void viewDidAppear(bool animated) override;

private:
    void answer();

    Ref<UITextField> password_;
    std::string message_;
};

} // namespace zd
