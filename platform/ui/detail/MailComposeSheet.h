// The sheet of MFMailComposeViewController: fields for To, Cc and Subject
// above the message, Cancel and Send in the navigation bar.
#pragma once

#include "platform/ui/UIViewController.h"

namespace zd {
class MFMailComposeViewController;
class UITextField;
class UITextView;
} // namespace zd

namespace zd::detail {

class MailComposeSheet : public UIViewController {
public:
    explicit MailComposeSheet(MFMailComposeViewController& composer);

    void loadView() override;

    const Ref<UITextField>& to() const { return to_; }
    const Ref<UITextField>& cc() const { return cc_; }
    const Ref<UITextField>& subject() const { return subject_; }
    const Ref<UITextView>& body() const { return body_; }

private:
    MFMailComposeViewController* composer_;
    Ref<UITextField> to_;
    Ref<UITextField> cc_;
    Ref<UITextField> subject_;
    Ref<UITextView> body_;
};

} // namespace zd::detail
