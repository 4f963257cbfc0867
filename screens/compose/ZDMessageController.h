// ZDMessageController: the forum's compose screen for a new thread, a reply,
// an edit, a report and a reply in a conversation.
//
// A message composer with the forum's additions: a small toolbar in the
// navigation bar (the advanced page's button and Send), a chooser for the
// thread prefix (a sheet with a picker on the phone, a popover on the
// tablet), a post start time fixed at creation that ties the uploaded
// attachments to the post, the body and cursor handed to the advanced page
// and back, the relay of a delete request from that page, and rotation
// rules. It sends nothing: its delegate builds the command from the fields
// and from postType, postStartTime, selectedPrefix with prefixes and
// prefixRequired, and attachmentIDs, and calls discardDraft once the post
// went through. What is typed (subject, body, the chosen prefix, the
// uploaded attachments with the post start time they belong to) is kept as a draft of the forum, the
// thread and the kind of post, and of the post itself for an edit or a
// report (which keep none without it).
#pragma once

#include "lattice/compose/LTMessageController.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UIPopoverController.h"
#include "screens/common/ZDPrefixPickerController.h"
#include "screens/compose/ZDMessageAdvancedControllerDelegate.h"
#include "screens/compose/ZDMessageControllerDelegate.h"

#include <optional>
#include <string>
#include <vector>

namespace zd {

class UIToolbar;
class ZDMessageAdvancedController;

class ZDMessageController : public LTMessageController,
                            public UIActionSheetDelegate,
                            public UIPickerViewDataSource,
                            public UIPickerViewDelegate,
                            public UIPopoverControllerDelegate,
                            public ZDPrefixPickerDelegate,
                            public ZDMessageAdvancedControllerDelegate {
public:
    enum PostType { NewReply = 0, Edit = 1, Report = 2, ConversationReply = 3 };
    static constexpr long ToolbarTag = 5;
    static constexpr const char* NoPrefixID = "__NOPREFIX__";

    // The forum as a number; the thread null for a new thread.
    ZDMessageController(Value forumID, Value threadID);

    Weak<ZDMessageControllerDelegate> ZDdelegate() const { return ZDdelegate_; }
    // Sets the base delegate too.
    void setZDdelegate(const Ref<ZDMessageControllerDelegate>& delegate);
    const Value& forumID() const { return forumID_; }
    const Value& threadID() const { return threadID_; }
    // Whole seconds since 1970, fixed when the composer was made.
    const Value& postStartTime() const { return postStartTime_; }
    const Array& prefixes() const { return prefixes_; }
    void setPrefixes(Array prefixes) { prefixes_ = std::move(prefixes); }
    const std::optional<long>& selectedPrefix() const { return selectedPrefix_; }
    void setSelectedPrefix(std::optional<long> index) { selectedPrefix_ = index; }
    int postType() const { return postType_; }
    void setPostType(int type);
    bool prefixRequired() const { return prefixRequired_; }
    void setPrefixRequired(bool required) { prefixRequired_ = required; }
    bool canAttach() const { return canAttach_; }
    void setCanAttach(bool can) { canAttach_ = can; }
    bool canDelete() const { return canDelete_; }
    void setCanDelete(bool can) { canDelete_ = can; }
    const std::string& savedBody() const { return savedBody_; }
    void setSavedBody(std::string body) { savedBody_ = std::move(body); }
    const std::string& savedSubject() const { return savedSubject_; }
    void setSavedSubject(std::string subject) { savedSubject_ = std::move(subject); }
    const Ref<ZDMessageAdvancedController>& advancedController() const { return advancedController_; }
    // The advanced page's attachment ids; none before it was opened.
    std::vector<Value> attachmentIDs() const;
    Ref<LTMessageField> fieldForFieldAtIndex(long index) const;
    const Ref<UIToolbar>& toolbar() const { return toolbar_; }
    const Ref<UIActionSheet>& prefixSheet() const { return actionSheet_; }
    bool isPrefixSheetShown() const { return actionSheetShown_; }
    const Ref<UIPopoverController>& popover() const { return popover_; }
    long savedSelectionLocation() const { return savedSelectionLocation_; }
    long savedSelectionLength() const { return savedSelectionLength_; }
    // The post an edit or a report is about.
    const std::optional<std::int64_t>& draftTarget() const { return draftTarget_; }
    void setDraftTarget(std::optional<std::int64_t> postID) { draftTarget_ = postID; }
    std::string draftKey() override;

    // Send waits for every attachment's upload: a post sent earlier would
    // leave the picture out.
    void updateSendCommand() override;
    // A picture on the advanced page (uploaded or on its way) is the
    // person's own as much as typed text: Cancel asks before dropping it.
    bool hasEnteredContent() override;
    void doSend();
    void doPlus();
    void choosePrefix();
    void doneActionSheet();
    void cancelActionSheet();

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;

    // The advanced page's request, passed on; the owner closes the
    // composer when the deletion went through.
    void deletePostMessage(ZDMessageAdvancedController& page, const std::string& message) override;
    void attachmentsDidChange(ZDMessageAdvancedController& page) override;

    long numberOfComponentsInPickerView(UIPickerView&) override { return 1; }
    long pickerViewNumberOfRowsInComponent(UIPickerView&, long component) override;
    std::string pickerViewTitleForRowForComponent(UIPickerView&, long row, long component) override;
    void pickerViewDidSelectRowInComponent(UIPickerView&, long row, long component) override;
    bool popoverControllerShouldDismissPopover(UIPopoverController&) override { return false; }
    // Escape on the phone's prefix sheet: its Cancel, where it has one.
    void actionSheetCancel(UIActionSheet& sheet) override;
    void prefixDone(bool cancelled) override;
    // Return in the subject while the tablet's prefix popover is up is
    // also the popover's Done; so is the body taking the caret (Tab from
    // the subject), the popover lying over the body's first lines.
    bool textFieldShouldReturn(UITextField& field) override;
    void textEditorDidBeginEditing(LTTextEditor& editor) override;

protected:
    std::optional<Dictionary> draftState() override;
    void restoreDraft(const Dictionary& draft) override;

private:
    void buildToolbar();
    void fitToolbar();
    // The advanced page, made on first use and told of this post.
    const Ref<ZDMessageAdvancedController>& advancedPage();
    void closePrefixSheet();
    void showPrefixPopover();
    bool landscape() const;
    bool attachmentsPending() const;

    Value forumID_;
    Value threadID_;
    Value postStartTime_;
    int postType_ = NewReply;
    Ref<UIActionSheet> actionSheet_;
    bool actionSheetShown_ = false;
    Array prefixes_;
    Ref<ZDMessageAdvancedController> advancedController_;
    Ref<ZDPrefixPickerController> prefixPickerController_;
    Ref<UIPopoverController> popover_;
    bool showPopover_ = false;
    bool prefixRequired_ = false;
    bool canAttach_ = false;
    bool canDelete_ = false;
    std::optional<long> selectedPrefix_;
    long savedSelectionLocation_ = -1;
    long savedSelectionLength_ = -1;
    std::string savedBody_;
    std::string savedSubject_;
    std::optional<std::int64_t> draftTarget_;
    Weak<ZDMessageControllerDelegate> ZDdelegate_;
    Ref<UIToolbar> toolbar_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zd
