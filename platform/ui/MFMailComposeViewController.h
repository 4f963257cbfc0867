// MFMailComposeViewController: writes a mail and hands it to the desktop.
//
// An in-app sheet (a navigation controller with To, Cc, Subject and the
// message) that the caller fills and presents. Send hands the message to
// the desktop's mail program through xdg-email, every part as one argument
// (never a shell line); an address that is empty, holds a control
// character or starts with "-" (which xdg-email would read as an option)
// is refused with an alert and the sheet stays. An HTML body goes out as
// its text, links written after their titles. Without xdg-email on this
// machine canSendMail() answers false, and Send says that no mail program
// is set up and reports a failure. The delegate hears the result (sent,
// cancelled, failed) and dismisses the sheet.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/ui/UINavigationController.h"

#include <optional>
#include <string>
#include <vector>

namespace zd {

class MFMailComposeViewController;
namespace detail { class MailComposeSheet; }

enum MFMailComposeResult : int {
    MFMailComposeResultCancelled = 0,
    MFMailComposeResultSaved = 1,
    MFMailComposeResultSent = 2,
    MFMailComposeResultFailed = 3,
};

inline constexpr const char* MFMailComposeErrorDomain = "MFMailComposeErrorDomain";
enum MFMailComposeErrorCode : std::int64_t { MFMailComposeErrorCodeSaveFailed = 0, MFMailComposeErrorCodeSendFailed = 1 };

// Every message is optional.
class MFMailComposeViewControllerDelegate {
public:
    virtual ~MFMailComposeViewControllerDelegate() = default;
    virtual void mailComposeControllerDidFinishWithResultError(MFMailComposeViewController&, MFMailComposeResult,
                                                               const std::optional<Error>&) {}
};

class MFMailComposeViewController : public UINavigationController {
public:
    MFMailComposeViewController();
    ~MFMailComposeViewController() override;

    // Whether a mail program can be handed messages (xdg-email is installed).
    static bool canSendMail();

    Ref<MFMailComposeViewControllerDelegate> mailComposeDelegate() const { return mailComposeDelegate_.lock(); }
    void setMailComposeDelegate(const Ref<MFMailComposeViewControllerDelegate>& delegate) {
        mailComposeDelegate_ = delegate;
    }

    void setToRecipients(std::vector<std::string> recipients);
    void setCcRecipients(std::vector<std::string> recipients);
    void setBccRecipients(std::vector<std::string> recipients);
    void setSubject(const std::string& subject);
    void setMessageBody(const std::string& body, bool isHTML);

    // What the sheet holds now, the person's edits included.
    std::vector<std::string> toRecipients() const;
    std::vector<std::string> ccRecipients() const;
    const std::vector<std::string>& bccRecipients() const { return bcc_; }
    std::string subject() const;
    std::string messageBody() const;
    bool isHTML() const { return isHTML_; }

    // The xdg-email command line for the message; nullopt (with the reason)
    // when an address cannot be handed out.
    std::optional<std::vector<std::string>> commandLine(std::string* reason = nullptr) const;

    // The sheet's buttons; nothing once the sheet is being dismissed.
    void send();
    void cancel();

    // The message's text from an HTML body.
    static std::string plainTextFromHTML(const std::string& html);

private:
    void finish(MFMailComposeResult result, const std::optional<Error>& error);

    Ref<detail::MailComposeSheet> sheet_;
    Weak<MFMailComposeViewControllerDelegate> mailComposeDelegate_;
    std::vector<std::string> bcc_;
    bool isHTML_ = false;
};

} // namespace zd
