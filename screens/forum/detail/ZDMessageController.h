// ZDMessageController (stand-in): the new-thread composer the forum screen
// opens, reduced to a subject, a message, Send and Cancel, with the
// interface the forum screen uses of the full composer (prefixes,
// attachments, the post start time, the "Sending..." view). Send hands the
// fields' texts to the delegate; Cancel closes the composer.
#pragma once

#include "lattice/navigator/LTViewController.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zd {

class LTActivityLabel;
class UITextField;
class UITextView;
class ZDMessageController;

// One field of the composer above the message: its title and whether it
// must be filled in.
struct LTMessageSubjectField {
    std::string title;
    bool required = false;
};

class LTMessageControllerDelegate {
public:
    virtual ~LTMessageControllerDelegate() = default;
    // The texts of the fields in order (the subject first), then the message.
    virtual void composeControllerDidSendFields(ZDMessageController& controller,
                                                const std::vector<std::string>& fields) = 0;
};

class ZDMessageController : public LTViewController {
public:
    // A new thread in the forum when threadID is null.
    ZDMessageController(Value forumID, Value threadID);

    const Value& forumID() const { return forumID_; }
    const Value& threadID() const { return threadID_; }
    Weak<LTMessageControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(Weak<LTMessageControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    void setFields(std::vector<LTMessageSubjectField> fields) { fields_ = std::move(fields); }
    const std::vector<LTMessageSubjectField>& fields() const { return fields_; }

    // Prefix records ("prefixid", "prefixcaption"); the first is chosen
    // until the person picks another.
    void setPrefixes(Array prefixes);
    const Array& prefixes() const { return prefixes_; }
    void setPrefixRequired(bool required) { prefixRequired_ = required; }
    bool prefixRequired() const { return prefixRequired_; }
    std::optional<long> selectedPrefix() const { return selectedPrefix_; }
    void setSelectedPrefix(std::optional<long> index) { selectedPrefix_ = index; }
    void setCanAttach(bool canAttach) { canAttach_ = canAttach; }
    bool canAttach() const { return canAttach_; }
    // The ids of finished uploads, in order; none in this composer.
    std::vector<std::string> attachmentIDs() const { return {}; }
    // Whole seconds since 1970, fixed when the composer is made.
    std::int64_t postStartTime() const { return postStartTime_; }

    std::string subject() const;
    void setSubject(const std::string& text);
    std::string body() const;
    void setBody(const std::string& text);

    // "Sending..." over the form while the post is under way.
    void showActivityView(bool show);
    bool isShowingActivityView() const { return activityView_ != nullptr; }

    void loadView() override;
    void sendPressed();
    void cancelPressed();

private:
    Value forumID_, threadID_;
    Weak<LTMessageControllerDelegate> delegate_;
    std::vector<LTMessageSubjectField> fields_;
    Array prefixes_;
    bool prefixRequired_ = false;
    std::optional<long> selectedPrefix_;
    bool canAttach_ = false;
    std::int64_t postStartTime_ = 0;
    Ref<UITextField> subjectField_;
    Ref<UITextView> bodyView_;
    Ref<LTActivityLabel> activityView_;
};

} // namespace zd
