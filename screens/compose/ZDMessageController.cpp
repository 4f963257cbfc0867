#include "screens/compose/ZDMessageController.h"

#include "core/addon/ZDFormDataRequest.h"
#include "core/state/DataManager.h"
#include "lattice/core/LTDraftStore.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/views/LTTextView.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UIToolbar.h"
#include "screens/compose/ZDMessageAdvancedController.h"

#include <cmath>

namespace zd {

namespace {

bool isLandscape(UIInterfaceOrientation orientation) {
    return orientation == UIInterfaceOrientationLandscapeLeft || orientation == UIInterfaceOrientationLandscapeRight;
}

constexpr CGFloat PortraitWidth = 320;

// The phone's prefix sheet: the wheel spans it and Done keeps to its right
// edge, placed from the sheet's own width on every layout, so a sheet
// turned while it is up lies as one opened in the new orientation. Return,
// which no field takes while it is up, is its Done; Escape goes to its
// delegate.
class PrefixSheet : public UIActionSheet {
public:
    PrefixSheet(const std::string& title, Weak<UIActionSheetDelegate> delegate)
        : UIActionSheet(title, std::move(delegate), std::string(), std::string()) {}

    bool handleReturn() override {
        if (!done || !isVisible()) return UIActionSheet::handleReturn();
        done->sendActionsForControlEvents(UIControlEventValueChanged);
        return true;
    }

    void layoutSubviews() override {
        UIActionSheet::layoutSubviews();
        const CGFloat width = bounds().size.width;
        if (picker) picker->setFrame(CGRectMake(0, 40, width, 216));
        if (done) done->setFrame(CGRectMake(width - 60, 7, 50, 30));
        if (cancel) cancel->setFrame(CGRectMake(10, 7, 50, 30));
    }

    Ref<UIPickerView> picker;
    Ref<UISegmentedControl> done;
    // Null where a prefix is required.
    Ref<UISegmentedControl> cancel;
};

} // namespace

ZDMessageController::ZDMessageController(Value forumID, Value threadID)
    : LTMessageController(std::vector<Ref<Object>>{}), forumID_(std::move(forumID)), threadID_(std::move(threadID)),
      postStartTime_(static_cast<std::int64_t>(std::floor(Clock::now().seconds))) {
    buildToolbar();
}

bool ZDMessageController::landscape() const { return isLandscape(LTInterfaceOrientation()); }

void ZDMessageController::buildToolbar() {
    const bool pad = LTIsPad();
    // A phone in landscape titles the first button "Advanced": the bar is as
    // wide as a turn makes it, or "Send" would lie beyond its end.
    const CGFloat width = pad ? 150 : landscape() ? 130 : 90;
    toolbar_ = make<UIToolbar>(CGRectMake(0, 0.01, width, !pad && landscape() ? 32.01 : 44.01));
    toolbar_->setBarStyle(UIBarStyleDefault);
    toolbar_->setTintColor(DataManager::sharedDataManager()->navbarTint());
    toolbar_->setTag(ToolbarTag);
    // Its width is set here and on rotation, never by the bar it sits in.
    toolbar_->setAutoresizingMask(UIViewAutoresizingNone);
    // The items live as long as this controller's navigation item; the token
    // keeps a late tap from reaching a controller that has gone.
    std::weak_ptr<bool> alive = alive_;
    auto plus = make<UIBarButtonItem>(localizedString(pad || landscape() ? "Advanced" : "+"),
                                      UIBarButtonItemStyleBordered, UIAction([this, alive](Object*) {
                                          if (!alive.expired()) doPlus();
                                      }));
    auto sendItem = make<UIBarButtonItem>(localizedString("Send"), UIBarButtonItemStyleDone,
                                          UIAction([this, alive](Object*) {
                                              if (!alive.expired()) doSend();
                                          }));
    toolbar_->setItems({plus, sendItem});
    fitToolbar();
    navigationItem()->setRightBarButtonItem(make<UIBarButtonItem>(toolbar_));
}

// Never narrower than its buttons: "Advanced" beside "Send" takes more than
// a phone's landscape bar is given.
void ZDMessageController::fitToolbar() {
    const CGRect frame = toolbar_->frame();
    const CGFloat width = std::max(frame.size.width, toolbar_->widthForItems());
    toolbar_->setFrame(CGRectMake(frame.origin.x, frame.origin.y, width, frame.size.height));
}

void ZDMessageController::setZDdelegate(const Ref<ZDMessageControllerDelegate>& delegate) {
    ZDdelegate_ = delegate;
    setDelegate(Weak<LTMessageControllerDelegate>(delegate));
}

void ZDMessageController::setPostType(int type) {
    postType_ = type;
    switch (type) {
    case Edit: setTitle(localizedString("Edit Post")); break;
    case Report: setTitle(localizedString("Report Post")); break;
    case NewReply:
    case ConversationReply: setTitle(localizedString("New Reply")); break;
    default: break;
    }
}

std::vector<Value> ZDMessageController::attachmentIDs() const { return advancedController_ ? advancedController_->getAttachmentIDs() : std::vector<Value>{}; }

Ref<LTMessageField> ZDMessageController::fieldForFieldAtIndex(long index) const {
    return index >= 0 && index < long(fields().size()) ? fields()[size_t(index)] : nullptr;
}

bool ZDMessageController::attachmentsPending() const {
    return advancedController_ && advancedController_->hasPendingAttachments();
}

void ZDMessageController::updateSendCommand() {
    if (toolbar_ && toolbar_->items().size() > 1) toolbar_->items()[1]->setEnabled(canSend() && !attachmentsPending());
}

bool ZDMessageController::hasEnteredContent() {
    return (advancedController_ && !advancedController_->attachments().empty()) || LTMessageController::hasEnteredContent();
}

void ZDMessageController::doSend() {
    if (attachmentsPending()) return;
    send();
}

// ---- Advanced page

const Ref<ZDMessageAdvancedController>& ZDMessageController::advancedPage() {
    if (!advancedController_) advancedController_ = make<ZDMessageAdvancedController>();
    advancedController_->setForumID(forumID_.integerValue());
    advancedController_->setThreadID(threadID_.isNull() ? std::nullopt : std::optional<std::int64_t>(threadID_.integerValue()));
    advancedController_->setPostStartTime(postStartTime_.integerValue());
    advancedController_->setCanAttach(canAttach_);
    advancedController_->setCanDelete(canDelete_);
    advancedController_->setDelegate(Weak<ZDMessageAdvancedControllerDelegate>(self<ZDMessageController>()));
    return advancedController_;
}

void ZDMessageController::doPlus() {
    advancedPage();
    const Ref<LTTextEditor>& editor = textEditor();
    if (editor->isMultiline() && editor->textView()) {
        NSRange selection = editor->textView()->selectedRange();
        savedSelectionLocation_ = std::max<long>(0, long(selection.location));
        savedSelectionLength_ = long(selection.length);
    }
    setIgnoresResponder(true);
    advancedController_->setBody(body());
    advancedController_->setSavedSelectionLocation(savedSelectionLocation_);
    advancedController_->setSavedSelectionLength(savedSelectionLength_);
    if (Ref<UINavigationController> navigation = navigationController()) navigation->pushViewController(advancedController_, true);
}

void ZDMessageController::viewWillAppear(bool animated) {
    LTMessageController::viewWillAppear(animated);
    if (postType_ == Report) canAttach_ = false;
    if (advancedController_) {
        // A link, a map or an inline attachment the page put in is the
        // person's own text.
        if (advancedController_->body() != body()) {
            setBody(advancedController_->body());
            bodyEdited();
        }
        savedSelectionLocation_ = advancedController_->savedSelectionLocation();
        savedSelectionLength_ = advancedController_->savedSelectionLength();
    }
    if (ignoresResponder()) {
        setIgnoresResponder(false);
        const Ref<LTTextEditor>& editor = textEditor();
        if (savedSelectionLocation_ >= 0 && editor->isMultiline() && editor->textView())
            editor->textView()->setSelectedRange(
                NSMakeRange(size_t(savedSelectionLocation_), size_t(std::max<long>(0, savedSelectionLength_))));
        savedSelectionLocation_ = -1;
        savedSelectionLength_ = -1;
    }
    updateSendCommand();
}

void ZDMessageController::viewDidAppear(bool animated) {
    LTMessageController::viewDidAppear(animated);
    if (LTIsPad()) showPrefixPopover();
}

// The owner closes the composer once the forum has deleted the post; a
// refusal leaves it open, with the post as it was.
void ZDMessageController::deletePostMessage(ZDMessageAdvancedController&, const std::string& message) {
    Ref<ZDMessageController> keep = self<ZDMessageController>();
    if (auto delegate = ZDdelegate_.lock()) delegate->deletePostMessage(*this, message);
}

void ZDMessageController::attachmentsDidChange(ZDMessageAdvancedController&) {
    contentEdited();
    updateSendCommand();
}

// ---- Draft

// The forum site (its entry in the forum store, else its address), the
// account writing (none for a guest), the sub-forum, the thread and the kind
// of post; an edit or a report also names its post, so one post's text never
// lands in another's, nor one person's in another's. Drafts kept before the
// key named the account say nothing of whose they are, so none is offered.
std::string ZDMessageController::draftKey() {
    if (std::string key = LTMessageController::draftKey(); !key.empty()) return key;
    if ((postType_ == Edit || postType_ == Report) && !draftTarget_) return {};
    DataManager& data = *DataManager::sharedDataManager();
    std::string site;
    if (data.currentForumID()) site = std::to_string(*data.currentForumID());
    else if (std::optional<std::string> endpoint = ZDFormDataRequest::forumEndpointURL()) site = *endpoint;
    if (site.empty()) return {};
    const std::string account = data.loggedIn() ? data.loggedInUsername() : std::string();
    std::string key = "post site=" + site + LTDraftStore::keyPart("account", account) +
                      " forum=" + forumID_.stringValue() +
                      " thread=" + (threadID_.isNull() ? std::string() : threadID_.stringValue()) +
                      " type=" + std::to_string(postType_);
    if (draftTarget_) key += " post=" + std::to_string(*draftTarget_);
    return key;
}

// The chosen prefix is kept by its id, which outlives a change of the
// forum's list. Each uploaded attachment is kept with its name and a small
// copy of its picture, so that the restored row shows what was attached.
std::optional<Dictionary> ZDMessageController::draftState() {
    std::optional<Dictionary> state = LTMessageController::draftState();
    if (state && selectedPrefix_ && *selectedPrefix_ >= 0 && *selectedPrefix_ < long(prefixes_.size()))
        state->set("prefixid", prefixes_[size_t(*selectedPrefix_)]["prefixid"]);
    Array kept;
    if (advancedController_)
        for (const Ref<ZDAttachmentItem>& item : advancedController_->attachments()) {
            if (item->attachmentID().isNull()) continue;
            Dictionary entry{{"id", item->attachmentID()}};
            if (!item->name().empty()) entry.set("name", item->name());
            if (const std::optional<Data>& picture = item->draftPicture()) entry.set("picture", base64Encode(*picture));
            kept.push_back(std::move(entry));
        }
    if (kept.empty()) return state;
    if (!state) {
        state.emplace();
        state->set("fields", Array());
    }
    state->set("attachments", std::move(kept));
    // The forum ties the uploads to the post by its start time.
    state->set("postStartTime", postStartTime_);
    return state;
}

void ZDMessageController::restoreDraft(const Dictionary& draft) {
    LTMessageController::restoreDraft(draft);
    // Drafts kept before the prefix was hold none; the chooser then starts
    // at its first row, as for a new post.
    if (const Value* prefix = draft.find("prefixid"); prefix && !prefix->isNull())
        for (size_t row = 0; row < prefixes_.size(); ++row)
            if (prefixes_[row]["prefixid"].stringValue() == prefix->stringValue()) {
                selectedPrefix_ = long(row);
                // The chooser, up already on the phone, shows it.
                if (auto sheet = std::dynamic_pointer_cast<PrefixSheet>(actionSheet_); sheet && sheet->picker)
                    sheet->picker->selectRowInComponent(long(row), 0, false);
                break;
            }
    const Value* kept = draft.find("attachments");
    if (!kept || !kept->isArray() || kept->array().empty() || !canAttach_) return;
    if (const Value* start = draft.find("postStartTime"); start && start->integerValue() > 0)
        postStartTime_ = Value(start->integerValue());
    const Ref<ZDMessageAdvancedController>& page = advancedPage();
    page->setBody(body());
    for (const Value& entry : kept->array()) {
        // A draft written before pictures were kept holds the bare id.
        if (!entry.isDictionary()) {
            page->addUploadedAttachment(entry);
            continue;
        }
        Ref<UIImage> picture;
        if (std::optional<Data> bytes = base64Decode(entry["picture"].stringValue())) picture = UIImage::imageWithData(*bytes);
        page->addUploadedAttachment(entry["id"], std::move(picture), entry["name"].stringValue());
    }
}

// ---- Prefixes

void ZDMessageController::loadView() {
    LTMessageController::loadView();
    if (!prefixes_.empty()) choosePrefix();
}

void ZDMessageController::choosePrefix() {
    if (prefixes_.empty()) return;
    if (prefixes_.size() == 1 && prefixes_[0]["prefixid"].stringValue() == NoPrefixID) return;
    showPopover_ = true;
    selectedPrefix_ = 0;
    if (LTIsPad()) return;

    Ref<ZDMessageController> me = self<ZDMessageController>();
    auto sheet = make<PrefixSheet>(localizedString("Choose a Thread Prefix"), Weak<UIActionSheetDelegate>(me));
    sheet->setActionSheetStyle(UIActionSheetStyleBlackTranslucent);
    sheet->picker = make<UIPickerView>(CGRectMake(0, 40, PortraitWidth, 216));
    sheet->picker->setShowsSelectionIndicator(true);
    sheet->picker->setDataSource(Weak<UIPickerViewDataSource>(me));
    sheet->picker->setDelegate(Weak<UIPickerViewDelegate>(me));
    sheet->addSubview(sheet->picker);

    sheet->done = make<UISegmentedControl>(std::vector<std::string>{localizedString("Done")});
    sheet->done->setMomentary(true);
    sheet->done->setSegmentedControlStyle(UISegmentedControlStyleBar);
    sheet->done->setTintColor(UIColor::blueColor());
    sheet->done->addTarget(UIAction(me, &ZDMessageController::doneActionSheet), UIControlEventValueChanged);
    sheet->addSubview(sheet->done);
    if (!prefixRequired_) {
        sheet->cancel = make<UISegmentedControl>(std::vector<std::string>{localizedString("Cancel")});
        sheet->cancel->setMomentary(true);
        sheet->cancel->setSegmentedControlStyle(UISegmentedControlStyleBar);
        sheet->cancel->setTintColor(UIColor::blackColor());
        sheet->cancel->addTarget(UIAction(me, &ZDMessageController::cancelActionSheet), UIControlEventValueChanged);
        sheet->addSubview(sheet->cancel);
    }
    actionSheet_ = sheet;
    // The keyboard would cover the sheet: the fields wait for the choice.
    setIgnoresResponder(true);
    actionSheet_->showInView(view());
    actionSheetShown_ = true;
    // The sheet stands over everything but the navigation bar; it keeps
    // that top edge and reaches the bottom in any orientation.
    CGRect screen = LTScreenBounds();
    actionSheet_->setFrame(CGRectMake(0, 44, screen.size.width, screen.size.height - 44));
}

void ZDMessageController::doneActionSheet() { closePrefixSheet(); }

void ZDMessageController::cancelActionSheet() {
    selectedPrefix_.reset();
    draftChanged();
    closePrefixSheet();
}

void ZDMessageController::actionSheetCancel(UIActionSheet& sheet) {
    // A required prefix has no Cancel: the sheet waits for Done.
    if (&sheet == actionSheet_.get() && actionSheetShown_ && !prefixRequired_) cancelActionSheet();
}

void ZDMessageController::closePrefixSheet() {
    actionSheetShown_ = false;
    if (actionSheet_) actionSheet_->dismissWithClickedButtonIndex(0, true);
    // Typing starts once the prefix is chosen, where it starts in a
    // composer that opens without the sheet: a restored draft's fields may
    // all hold something.
    focusFirstEmptyField();
}

void ZDMessageController::showPrefixPopover() {
    if (!showPopover_) return;
    showPopover_ = false;
    prefixPickerController_ = make<ZDPrefixPickerController>();
    prefixPickerController_->setPrefixRequired(prefixRequired_);
    Ref<ZDMessageController> me = self<ZDMessageController>();
    prefixPickerController_->setDelegate(Weak<ZDPrefixPickerDelegate>(me));
    prefixPickerController_->pickerView()->setDataSource(Weak<UIPickerViewDataSource>(me));
    prefixPickerController_->pickerView()->setDelegate(Weak<UIPickerViewDelegate>(me));
    // A restored draft's prefix rather than the first.
    if (selectedPrefix_) prefixPickerController_->pickerView()->selectRowInComponent(*selectedPrefix_, 0, false);
    popover_ = make<UIPopoverController>(prefixPickerController_);
    popover_->setPopoverContentSize(CGSizeMake(325, 270));
    popover_->setDelegate(Weak<UIPopoverControllerDelegate>(me));
    // The prefix belongs to the subject: the arrow points at the lower
    // edge of its row, 70 points in, measured again as the popover is
    // placed after a turn.
    popover_->presentPopoverFromRect(
        [weak = weakSelf<ZDMessageController>()] {
            CGFloat below = 125;
            Ref<ZDMessageController> composer = weak.lock();
            if (composer && !composer->fieldViews().empty()) {
                const Ref<UIView>& subject = composer->fieldViews().front();
                below = CGRectGetMaxY(subject->convertRectToView(subject->bounds(), composer->view().get()));
            }
            return CGRectMake(70, below, 0, 0);
        },
        view(), UIPopoverArrowDirectionAny, true);
}

void ZDMessageController::prefixDone(bool cancelled) {
    if (cancelled) {
        selectedPrefix_.reset();
        draftChanged();
    }
    if (popover_) popover_->dismissPopoverAnimated(true);
}

// The tablet's keys type on into the subject under the popover: Return
// there is the popover's Done as well, so that the body, which the popover
// covers, takes the typing in sight.
bool ZDMessageController::textFieldShouldReturn(UITextField& field) {
    if (popover_ && popover_->isPopoverVisible()) prefixDone(false);
    return LTMessageController::textFieldShouldReturn(field);
}

// Tab from the subject takes the typing into the body as Return does, and
// the popover would hide it as it did Return's.
void ZDMessageController::textEditorDidBeginEditing(LTTextEditor& editor) {
    if (popover_ && popover_->isPopoverVisible()) prefixDone(false);
    LTMessageController::textEditorDidBeginEditing(editor);
}

long ZDMessageController::pickerViewNumberOfRowsInComponent(UIPickerView&, long) { return long(prefixes_.size()); }

std::string ZDMessageController::pickerViewTitleForRowForComponent(UIPickerView&, long row, long) {
    if (row < 0 || row >= long(prefixes_.size())) return {};
    return prefixes_[size_t(row)]["prefixcaption"].stringValue();
}

void ZDMessageController::pickerViewDidSelectRowInComponent(UIPickerView&, long row, long) {
    selectedPrefix_ = row;
    draftChanged();
}

// ---- Rotation

bool ZDMessageController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    if (actionSheetShown_) return false;
    if (DataManager::sharedDataManager()->pLockPortrait()) return orientation == UIInterfaceOrientationPortrait;
    return LTIsPad() || orientation != UIInterfaceOrientationPortraitUpsideDown;
}

void ZDMessageController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    LTMessageController::didRotateFromInterfaceOrientation(from);
    if (!navigationItem()->rightBarButtonItem() || !toolbar_) return;
    const bool pad = LTIsPad();
    CGFloat x = toolbar_->frame().origin.x;
    if (!pad && !toolbar_->items().empty())
        toolbar_->items()[0]->setTitle(localizedString(landscape() ? "Advanced" : "+"));
    if (!pad && landscape()) toolbar_->setFrame(CGRectMake(x, -1, 130, 32.01));
    else toolbar_->setFrame(CGRectMake(x, -1, pad ? 150 : 90, 44.01));
    fitToolbar();
    // The bar places the toolbar at its end again, as when the composer
    // opens, also on a turn that leaves the bar's own size as it was.
    if (Ref<UINavigationController> navigation = navigationController()) navigation->navigationBar()->setNeedsLayout();
}

} // namespace zd
