/*
 * Fills a mail sheet, reads it back and hands the message to xdg-email. The sheet's fields are the
 * only store for To, Cc, subject and body, so reading a value returns what is in the field at that
 * moment; Bcc is kept in the controller. send() checks for the program, turns the fields into an
 * argument list, launches it and passes the outcome to finish(), which cancel() also uses. An
 * unacceptable address ends send() early without a result.
 */
#include "platform/ui/MFMailComposeViewController.h"

#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/detail/ExternalProgram.h"
#include "platform/ui/detail/MailComposeSheet.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace zd {

namespace {

// For text that is all blanks, first reaches the end and last the beginning, so the comparison
// yields an empty string. The lambdas take unsigned char because isspace is undefined for negative
// values.
std::string trimmed(const std::string& text) {
    auto first = std::find_if_not(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
    auto last = std::find_if_not(text.rbegin(), text.rend(), [](unsigned char c) { return std::isspace(c); }).base();
    return first < last ? std::string(first, last) : std::string();
}

// {"a", "b"} becomes "a, b", which split() takes apart again. An entry that itself contains a
// comma comes back as two.
std::string joined(const std::vector<std::string>& addresses) {
    std::string text;
    for (const std::string& address : addresses) text += (text.empty() ? "" : ", ") + address;
    return text;
}

// Blank pieces are skipped, so "a, , b" and a trailing comma give no empty addresses.
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> addresses;
    std::istringstream parts(text);
    for (std::string part; std::getline(parts, part, ',');) {
        if (std::string address = trimmed(part); !address.empty()) addresses.push_back(address);
    }
    return addresses;
}

// An address handed to xdg-email as one argument must not read as an option.
bool acceptableAddress(const std::string& address) {
    if (address.empty() || address[0] == '-') return false;
    return std::none_of(address.begin(), address.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The value of href="..." (or '...') inside a tag's text.
std::string hrefOf(const std::string& tag) {
    // Lowercased only to find the attribute; the value is cut from the original tag, since the
    // case of a link can matter. Lowering keeps the length, so positions agree: in a href="X" the
    // match is at 2, the quote at 7 and the value starts at 8.
    std::string lower = lowered(tag);
    auto at = lower.find("href=");
    if (at == std::string::npos || at + 5 >= tag.size()) return {};
    char quote = tag[at + 5];
    if (quote != '"' && quote != '\'') return {};
    // Looks for the same kind of quote that opened the value, so an apostrophe inside double
    // quotes does not end it.
    auto end = tag.find(quote, at + 6);
    return end == std::string::npos ? std::string() : tag.substr(at + 6, end - at - 6);
}

} // namespace

// The sheet only keeps the composer's address, which is fixed before the
// base is built.
MFMailComposeViewController::MFMailComposeViewController()
    : UINavigationController(make<detail::MailComposeSheet>(*this)),
      sheet_(std::static_pointer_cast<detail::MailComposeSheet>(viewControllers().front())) {}

MFMailComposeViewController::~MFMailComposeViewController() = default;

bool MFMailComposeViewController::canSendMail() { return detail::isProgramInPath("xdg-email"); }

void MFMailComposeViewController::setToRecipients(std::vector<std::string> recipients) {
    sheet_->to()->setText(joined(recipients));
}

void MFMailComposeViewController::setCcRecipients(std::vector<std::string> recipients) {
    sheet_->cc()->setText(joined(recipients));
}

void MFMailComposeViewController::setBccRecipients(std::vector<std::string> recipients) { bcc_ = std::move(recipients); }

void MFMailComposeViewController::setSubject(const std::string& subject) {
    sheet_->subject()->setText(subject);
    sheet_->setTitle(subject.empty() ? "New Message" : subject);
}

// HTML is converted on the way in, so messageBody() returns plain text even when isHTML() is true.
void MFMailComposeViewController::setMessageBody(const std::string& body, bool isHTML) {
    isHTML_ = isHTML;
    sheet_->body()->setText(isHTML ? plainTextFromHTML(body) : body);
}

std::vector<std::string> MFMailComposeViewController::toRecipients() const { return split(sheet_->to()->text()); }

std::vector<std::string> MFMailComposeViewController::ccRecipients() const { return split(sheet_->cc()->text()); }

std::string MFMailComposeViewController::subject() const { return sheet_->subject()->text(); }

std::string MFMailComposeViewController::messageBody() const { return sheet_->body()->text(); }

// Builds the arguments without launching anything. A Cc of "c", the subject "Hi" and a recipient
// "a" give xdg-email --utf8 --cc c --subject Hi a.
std::optional<std::vector<std::string>> MFMailComposeViewController::commandLine(std::string* reason) const {
    std::vector<std::string> to = toRecipients(), cc = ccRecipients();
    // Stops at the first bad address, in the order To, Cc, Bcc. To and Cc have lost their blanks
    // in split(), but bcc_ is as the caller set it, so an empty entry there is refused here.
    for (const std::vector<std::string>* list : std::initializer_list<const std::vector<std::string>*>{&to, &cc, &bcc_}) {
        for (const std::string& address : *list) {
            if (acceptableAddress(address)) continue;
            if (reason) *reason = "\"" + address + "\" is not an address mail can be sent to.";
            return std::nullopt;
        }
    }
    std::vector<std::string> command{"xdg-email", "--utf8"};
    for (const std::string& address : cc) command.insert(command.end(), {"--cc", address});
    for (const std::string& address : bcc_) command.insert(command.end(), {"--bcc", address});
    // An empty subject or body leaves out its option altogether, rather than passing an empty
    // argument.
    if (std::string text = subject(); !text.empty()) command.insert(command.end(), {"--subject", text});
    if (std::string text = messageBody(); !text.empty()) command.insert(command.end(), {"--body", text});
    command.insert(command.end(), to.begin(), to.end());
    return command;
}

void MFMailComposeViewController::send() {
    // A second tap while the sheet slides away has nothing left to answer:
    // the delegate, told again, would close the screen under it.
    if (isBeingDismissed()) return;
    if (!canSendMail()) {
        make<UIAlertView>("No Mail Program", "No mail program is set up on this machine.", Weak<UIAlertViewDelegate>(),
                          "OK")
            ->show();
        finish(MFMailComposeResultFailed, Error::withDescription(MFMailComposeErrorDomain, MFMailComposeErrorCodeSendFailed,
                                                                 "No mail program is set up."));
        return;
    }
    std::string reason;
    std::optional<std::vector<std::string>> command = commandLine(&reason);
    // finish() is not called here: the delegate hears nothing and the person can correct the
    // address and send again.
    if (!command) {
        make<UIAlertView>("Invalid Address", reason, Weak<UIAlertViewDelegate>(), "OK")->show();
        return;
    }
    if (!detail::launchExternalProgram(*command)) {
        finish(MFMailComposeResultFailed, Error::withDescription(MFMailComposeErrorDomain, MFMailComposeErrorCodeSendFailed,
                                                                 "The mail program could not be started."));
        return;
    }
    // Sent means that the mail program was started; what the person does in it is not known here.
    finish(MFMailComposeResultSent, std::nullopt);
}

// Has the same guard as send(), so a tap on Cancel during the dismissal reports no second result.
void MFMailComposeViewController::cancel() {
    if (isBeingDismissed()) return;
    finish(MFMailComposeResultCancelled, std::nullopt);
}

// With a delegate, closing the sheet is left to it; without one, the sheet closes itself and the
// result goes nowhere.
void MFMailComposeViewController::finish(MFMailComposeResult result, const std::optional<Error>& error) {
    // Holds the controller through the call, as the delegate may let go of the last other
    // reference to it.
    Ref<MFMailComposeViewController> self = std::static_pointer_cast<MFMailComposeViewController>(shared_from_this());
    if (Ref<MFMailComposeViewControllerDelegate> delegate = mailComposeDelegate())
        delegate->mailComposeControllerDidFinishWithResultError(*this, result, error);
    else
        dismissModalViewControllerAnimated(true);
}

// One pass over the text: tags are dropped, a few of them leaving a line break or a link, and
// known entities are replaced. <p>See <a href="u">here</a></p> becomes "See here (u)" and a line
// break.
std::string MFMailComposeViewController::plainTextFromHTML(const std::string& html) {
    std::string text;
    std::string pendingLink;
    for (size_t i = 0; i < html.size();) {
        if (html[i] == '<') {
            size_t end = html.find('>', i);
            // A '<' that is never closed ends the conversion with the text gathered so far.
            if (end == std::string::npos) break;
            std::string tag = html.substr(i + 1, end - i - 1);
            // Cutting at '/' makes "br/" read as br. A closing tag starts with '/', so its name
            // comes out empty here and is taken from after the slash below.
            std::string name = lowered(tag.substr(0, tag.find_first_of(" \t\n/")));
            if (tag.rfind('/', 0) == 0) name = lowered(tag.substr(1, tag.find_first_of(" \t\n>", 1) - 1));
            const bool closing = !tag.empty() && tag[0] == '/';
            // Only the closing tag of a block breaks the line, so <p>a</p><p>b</p> gives one break
            // after each letter.
            if (name == "br" || (closing && (name == "p" || name == "div" || name == "li"))) text += '\n';
            else if (name == "a" && !closing) pendingLink = hrefOf(tag);
            else if (name == "a" && closing && !pendingLink.empty()) {
                text += " (" + pendingLink + ")";
                // Cleared so that a stray </a> later on does not write the same link again.
                pendingLink.clear();
            }
            i = end + 1;
        } else if (html[i] == '&') {
            // Each entity is decoded once, because i moves past it: "&amp;lt;" becomes "&lt;", and
            // a decoded '<' is not taken for a tag.
            static const std::pair<const char*, const char*> entities[] = {
                {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}};
            bool matched = false;
            for (const auto& [entity, character] : entities) {
                if (html.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
                    text += character;
                    i += std::char_traits<char>::length(entity);
                    matched = true;
                    break;
                }
            }
            // An entity outside the table, such as "&copy;", stays as written: the '&' is copied
            // and the rest follows as ordinary text.
            if (!matched) text += html[i++];
        } else {
            text += html[i++];
        }
    }
    return text;
}

} // namespace zd
