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
    navigationItem()->setRightBarButtonItem(make<UIBarButtonItem>(toolbar_));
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

// Each uploaded attachment is kept with its name and a small copy of its
// picture, so that the restored row shows what was attached.
std::optional<Dictionary> ZDMessageController::draftState() {
    std::optional<Dictionary> state = LTMessageController::draftState();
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
    actionSheet_ = make<UIActionSheet>(localizedString("Choose a Thread Prefix"), Weak<UIActionSheetDelegate>(me),
                                       std::string(), std::string());
    actionSheet_->setActionSheetStyle(UIActionSheetStyleBlackTranslucent);
    auto picker = make<UIPickerView>(CGRectMake(0, 40, LTScreenBounds().size.width, 216));
    picker->setShowsSelectionIndicator(true);
    picker->setDataSource(Weak<UIPickerViewDataSource>(me));
    picker->setDelegate(Weak<UIPickerViewDelegate>(me));
    actionSheet_->addSubview(picker);

    auto done = make<UISegmentedControl>(std::vector<std::string>{localizedString("Done")});
    done->setMomentary(true);
    done->setFrame(CGRectMake(260, 7, 50, 30));
    done->setSegmentedControlStyle(UISegmentedControlStyleBar);
    done->setTintColor(UIColor::blueColor());
    done->addTarget(UIAction(me, &ZDMessageController::doneActionSheet), UIControlEventValueChanged);
    actionSheet_->addSubview(done);
    if (!prefixRequired_) {
        auto cancel = make<UISegmentedControl>(std::vector<std::string>{localizedString("Cancel")});
        cancel->setMomentary(true);
        cancel->setFrame(CGRectMake(10, 7, 50, 30));
        cancel->setSegmentedControlStyle(UISegmentedControlStyleBar);
        cancel->setTintColor(UIColor::blackColor());
        cancel->addTarget(UIAction(me, &ZDMessageController::cancelActionSheet), UIControlEventValueChanged);
        actionSheet_->addSubview(cancel);
    }
    // The keyboard would cover the sheet: the fields wait for the choice.
    setIgnoresResponder(true);
    actionSheet_->showInView(view());
    actionSheetShown_ = true;
    // The sheet stands over everything but the navigation bar.
    CGRect screen = LTScreenBounds();
    actionSheet_->setFrame(CGRectMake(0, 44, screen.size.width, screen.size.height - 44));
}

void ZDMessageController::doneActionSheet() { closePrefixSheet(); }

void ZDMessageController::cancelActionSheet() {
    selectedPrefix_.reset();
    closePrefixSheet();
}

void ZDMessageController::closePrefixSheet() {
    actionSheetShown_ = false;
    if (actionSheet_) actionSheet_->dismissWithClickedButtonIndex(0, true);
    // Typing starts once the prefix is chosen.
    for (long index = 0; index <= long(fieldViews().size()); ++index)
        if (!fieldHasValueAtIndex(index)) {
            setFieldIndexOfFirstResponder(index);
            break;
        }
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
    if (cancelled) selectedPrefix_.reset();
    if (popover_) popover_->dismissPopoverAnimated(true);
}

long ZDMessageController::pickerViewNumberOfRowsInComponent(UIPickerView&, long) { return long(prefixes_.size()); }

std::string ZDMessageController::pickerViewTitleForRowForComponent(UIPickerView&, long row, long) {
    if (row < 0 || row >= long(prefixes_.size())) return {};
    return prefixes_[size_t(row)]["prefixcaption"].stringValue();
}

void ZDMessageController::pickerViewDidSelectRowInComponent(UIPickerView&, long row, long) { selectedPrefix_ = row; }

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
    if (!pad && landscape()) toolbar_->setFrame(CGRectMake(x, -1, 130, 32.01));
    else toolbar_->setFrame(CGRectMake(x, -1, pad ? 150 : 90, 44.01));
    if (!pad && !toolbar_->items().empty())
        toolbar_->items()[0]->setTitle(localizedString(landscape() ? "Advanced" : "+"));
    // The bar places the toolbar at its end again, as when the composer
    // opens, also on a turn that leaves the bar's own size as it was.
    if (Ref<UINavigationController> navigation = navigationController()) navigation->navigationBar()->setNeedsLayout();
}

} // namespace zd
