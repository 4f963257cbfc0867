/*
 * Builds a form with a subject line and a message, and passes what was typed to a delegate. The
 * settings from the caller are plain stored values, and the field titles are read once while the
 * view loads, so they have to be set before that. Send covers the form with an activity label and
 * calls the delegate; this class does not close itself afterwards, so ending the wait is left to
 * other code.
 */
#include "screens/forum/detail/ZDMessageController.h"

#include "lattice/views/LTActivityLabel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITextView.h"

#include <ctime>

namespace zd {

ZDMessageController::ZDMessageController(Value forumID, Value threadID)
    : forumID_(std::move(forumID)), threadID_(std::move(threadID)),
      postStartTime_(static_cast<std::int64_t>(std::time(nullptr))) {
    // Tests the member, because the parameter of that name has already been moved from.
    setTitle(localizedString(threadID_.isNull() ? "New Thread" : "Reply"));
}

void ZDMessageController::setPrefixes(Array prefixes) {
    prefixes_ = std::move(prefixes);
    // The choice is an index into the list, so a new list resets it: to the first entry, or to
    // none when the list is empty.
    selectedPrefix_ = prefixes_.empty() ? std::nullopt : std::optional<long>(0);
}

// Before the view has loaded there is no field, and the text reads as empty.
std::string ZDMessageController::subject() const { return subjectField_ ? subjectField_->text() : std::string(); }
std::string ZDMessageController::body() const { return bodyView_ ? bodyView_->text() : std::string(); }

void ZDMessageController::setSubject(const std::string& text) {
    // Called for its effect: it loads the view, which creates the field the next line uses.
    view();
    subjectField_->setText(text);
}

void ZDMessageController::setBody(const std::string& text) {
    view();
    bodyView_->setText(text);
}

void ZDMessageController::loadView() {
    LTViewController::loadView();
    const CGRect bounds = view()->bounds();
    view()->setBackgroundColor(UIColor::whiteColor());
    subjectField_ = make<UITextField>(CGRectMake(10, 10, bounds.size.width - 20, 31));
    subjectField_->setBorderStyle(UITextBorderStyleRoundedRect);
    const std::string subjectTitle = fields_.empty() ? localizedString("Subject") : fields_.front().title;
    subjectField_->setPlaceholder(subjectTitle);
    subjectField_->setAccessibilityLabel(subjectTitle);
    view()->addSubview(subjectField_);
    // The message starts 10 points below the subject (10 + 31 + 10 = 51), and taking 61 off the
    // height leaves 10 at the bottom.
    bodyView_ = make<UITextView>(CGRectMake(10, 51, bounds.size.width - 20, bounds.size.height - 61));
    bodyView_->setAccessibilityLabel(localizedString("Message"));
    bodyView_->setAutoresizingMask(
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight));
    view()->addSubview(bodyView_);
    navigationItem()->setLeftBarButtonItem(make<UIBarButtonItem>(
        localizedString("Cancel"), UIBarButtonItemStyleBordered, UIAction(self<ZDMessageController>(), &ZDMessageController::cancelPressed)));
    navigationItem()->setRightBarButtonItem(make<UIBarButtonItem>(
        localizedString("Send"), UIBarButtonItemStyleDone, UIAction(self<ZDMessageController>(), &ZDMessageController::sendPressed)));
}

void ZDMessageController::sendPressed() {
    std::vector<std::string> texts;
    // Only the first field has an input here; the rest send empty strings to keep their positions.
    // Two fields give subject, empty, message.
    for (size_t i = 0; i < fields_.size(); ++i) texts.push_back(i == 0 ? subject() : std::string());
    if (fields_.empty()) texts.push_back(subject());
    texts.push_back(body());
    // Comes before the delegate call, so a delegate that finishes at once can take the label down
    // again.
    showActivityView(true);
    if (auto delegate = delegate_.lock()) delegate->composeControllerDidSendFields(*this, texts);
}

void ZDMessageController::cancelPressed() { dismissModalViewControllerAnimated(true); }

void ZDMessageController::showActivityView(bool show) {
    if (!show) {
        if (activityView_) activityView_->removeFromSuperview();
        activityView_.reset();
        return;
    }
    // A repeated show keeps the one label, so a single hide is enough to clear it.
    if (activityView_) return;
    activityView_ = make<LTActivityLabel>(view()->bounds(), LTActivityLabelStyleBlackBezel, localizedString("Sending..."));
    view()->addSubview(activityView_);
}

} // namespace zd
