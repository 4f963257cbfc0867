#include "lattice/compose/LTMessageController.h"

#include "lattice/core/LTCoreFunctions.h"
#include "lattice/core/LTStringAdditions.h"
#include "lattice/navigator/LTBaseNavigator.h"
#include "lattice/navigator/LTControllerAdditions.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/navigator/LTViewAdditions.h"
#include "lattice/style/LTColorAdditions.h"
#include "lattice/tables/LTTableView.h"
#include "lattice/tables/LTTableViewDataSource.h"
#include "lattice/views/LTActivityLabel.h"
#include "lattice/views/LTSheetValues.h"
#include "lattice/views/LTTextView.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITouch.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zd {

namespace {

std::string trimmed(std::string_view text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(begin, end - begin + 1));
}

constexpr UIViewAutoresizing kFlexibleWidth = UIViewAutoresizingFlexibleWidth;
constexpr UIViewAutoresizing kFlexibleSize =
    static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);

} // namespace

LTMessageController::LTMessageController() : LTMessageController(std::vector<Ref<Object>>{}) {}

LTMessageController::LTMessageController(std::vector<Ref<Object>> recipients)
    : initialRecipients_(std::move(recipients)) {
    fields_ = {make<LTMessageRecipientField>(LTLocalizedString("To:"), true),
               make<LTMessageSubjectField>(LTLocalizedString("Subject:"), false)};
    setTitle(LTLocalizedString("New Message"));
    // The bar items live in this controller's navigation item; the token
    // keeps a late tap from reaching a controller that has gone.
    std::weak_ptr<bool> alive = alive_;
    navigationItem()->setLeftBarButtonItem(make<UIBarButtonItem>(
        LTLocalizedString("Cancel"), UIBarButtonItemStyleBordered, UIAction([this, alive](Object*) {
            if (!alive.expired()) cancelPressed();
        })));
    auto sendItem = make<UIBarButtonItem>(LTLocalizedString("Send"), UIBarButtonItemStyleDone,
                                          UIAction([this, alive](Object*) {
                                              if (!alive.expired()) send();
                                          }));
    sendItem->setEnabled(false);
    navigationItem()->setRightBarButtonItem(sendItem);
}

LTMessageController::~LTMessageController() {
    if (textEditor_) textEditor_->setDelegate(nullptr);
    if (draft_) draft_->detach();
}

void LTMessageController::setFields(std::vector<Ref<LTMessageField>> fields) {
    fields_ = std::move(fields);
    if (scrollView_) {
        createFieldViews();
        layoutViews();
    }
}

void LTMessageController::setDataSource(const Ref<LTTableViewDataSource>& dataSource) {
    dataSource_ = dataSource;
    for (const Ref<UIView>& view : fieldViews_)
        if (auto picker = cast<LTPickerTextField>(view)) picker->setDataSource(dataSource);
}

const Ref<LTTextEditor>& LTMessageController::textEditor() {
    view();
    return textEditor_;
}

const Ref<UIScrollView>& LTMessageController::scrollView() {
    view();
    return scrollView_;
}

const std::vector<Ref<UIView>>& LTMessageController::fieldViews() {
    view();
    return fieldViews_;
}

// ---- Views

void LTMessageController::loadView() {
    LTViewController::loadView();
    view()->setBackgroundColor(LTSheet().backgroundColor());

    scrollView_ = make<UIScrollView>(LTKeyboardNavigationFrame());
    scrollView_->setBackgroundColor(LTSheet().backgroundColor());
    scrollView_->setAutoresizingMask(kFlexibleSize);
    scrollView_->setCanCancelContentTouches(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    view()->addSubview(scrollView_);

    textEditor_ = make<LTTextEditor>(CGRectMake(0, 0, lt::width(*scrollView_), 0));
    textEditor_->setDelegate(self<LTMessageController>());
    textEditor_->setBackgroundColor(LTSheet().backgroundColor());
    textEditor_->setFont(LTSheet().messageFont());
    textEditor_->setAutoresizingMask(kFlexibleWidth);
    textEditor_->setAutoresizesToText(true);
    textEditor_->setShowsExtraLine(true);
    textEditor_->setMinNumberOfLines(6);
    // The body takes the form its text asks for before it shows, as it does
    // after a key: the text view, the extra line making even no text two
    // lines. The one-line field would show its caret in the middle of the
    // six lines' height, until the first key put the caret on the first line.
    textEditor_->constrainToText();
    textEditor_->sizeToFit();

    createFieldViews();
    layoutViews();
}

void LTMessageController::createFieldViews() {
    for (const Ref<UIView>& view : fieldViews_) view->removeFromSuperview();
    if (textEditor_) textEditor_->removeFromSuperview();
    // Separators go with their fields.
    for (const Ref<UIView>& view : std::vector<Ref<UIView>>(scrollView_->subviews())) view->removeFromSuperview();
    fieldViews_.clear();

    Ref<LTMessageController> me = self<LTMessageController>();
    for (const Ref<LTMessageField>& field : fields_) {
        Ref<UIView> view = field->createViewForController(*this);
        if (!view) continue;
        if (auto textField = cast<UITextField>(view)) {
            textField->setDelegate(Weak<UITextFieldDelegate>(me));
            textField->setFont(LTSheet().messageFont());
            textField->setReturnKeyType(UIReturnKeyNext);
            auto label = make<UILabel>();
            label->setText(field->title());
            label->setFont(LTSheet().messageFont());
            label->setTextColor(LTSheet().messageFieldTextColor());
            label->setBackgroundColor(UIColor::clearColor());
            label->sizeToFit();
            CGRect frame = label->frame();
            label->setFrame(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width + 4, frame.size.height));
            textField->setLeftView(label);
            textField->setLeftViewMode(UITextFieldViewModeAlways);
        }
        view->setBackgroundColor(LTSheet().backgroundColor());
        view->setAutoresizingMask(kFlexibleWidth);
        lt::setWidth(*view, lt::width(*scrollView_));
        view->sizeToFit();
        scrollView_->addSubview(view);
        fieldViews_.push_back(view);

        auto separator = make<UIView>(CGRectMake(0, 0, lt::width(*scrollView_), 1));
        separator->setBackgroundColor(LTSheet().messageFieldSeparatorColor());
        separator->setAutoresizingMask(kFlexibleWidth);
        scrollView_->addSubview(separator);
    }
    scrollView_->addSubview(textEditor_);
}

void LTMessageController::layoutViews() {
    if (!scrollView_) return;
    CGFloat y = 0;
    CGFloat width = lt::width(*view());
    for (const Ref<UIView>& subview : scrollView_->subviews()) {
        subview->setFrame(CGRectMake(0, y, width, lt::height(*subview)));
        y += lt::height(*subview);
    }
    scrollView_->setContentSize(CGSizeMake(lt::width(*scrollView_), y));
}

void LTMessageController::viewDidUnload() {
    LTViewController::viewDidUnload();
    if (textEditor_) textEditor_->setDelegate(nullptr);
    scrollView_.reset();
    fieldViews_.clear();
    textEditor_.reset();
    activityView_.reset();
}

// ---- Fields

Ref<UIView> LTMessageController::subjectView() {
    view();
    for (size_t i = 0; i < fields_.size() && i < fieldViews_.size(); ++i)
        if (cast<LTMessageSubjectField>(fields_[i])) return fieldViews_[i];
    return nullptr;
}

std::optional<std::string> LTMessageController::subject() {
    if (auto field = cast<UITextField>(subjectView())) return field->text();
    return std::nullopt;
}

void LTMessageController::setSubject(const std::string& subject) {
    if (auto field = cast<UITextField>(subjectView())) field->setText(subject);
}

std::string LTMessageController::body() { return textEditor()->text(); }

void LTMessageController::setBody(const std::string& body) { textEditor()->setText(body); }

Ref<UIView> LTMessageController::viewForFieldAtIndex(long index) {
    view();
    if (index >= 0 && index < long(fieldViews_.size())) return fieldViews_[size_t(index)];
    return index == long(fieldViews_.size()) ? Ref<UIView>(textEditor_) : nullptr;
}

void LTMessageController::addRecipientForFieldAtIndex(const Ref<Object>& recipient, long index) {
    auto picker = cast<LTPickerTextField>(viewForFieldAtIndex(index));
    if (!picker || !dataSource_) return;
    if (dataSource_->tableViewLabelForObject(*picker->tableView(), recipient).empty()) return;
    picker->addCellWithObject(recipient);
}

std::optional<std::string> LTMessageController::textForFieldAtIndex(long index) {
    Ref<UIView> view = viewForFieldAtIndex(index);
    if (view && view == textEditor_) return trimmed(textEditor_->text());
    if (auto picker = cast<LTPickerTextField>(view)) return trimmed(picker->text());
    return std::nullopt;
}

void LTMessageController::setTextForFieldAtIndex(const std::string& text, long index) {
    Ref<UIView> view = viewForFieldAtIndex(index);
    if (view && view == textEditor_) textEditor_->setText(text);
    else if (auto picker = cast<LTPickerTextField>(view)) picker->setText(text);
}

bool LTMessageController::fieldHasValueAtIndex(long index) {
    Ref<UIView> view = viewForFieldAtIndex(index);
    if (!view) return false;
    if (view == textEditor_) return !textEditor_->text().empty();
    auto field = cast<UITextField>(view);
    if (!field) return false;
    bool typed = !isEmptyOrWhitespace(field->text());
    if (index < long(fields_.size()) && cast<LTMessageRecipientField>(fields_[size_t(index)])) {
        auto picker = cast<LTPickerTextField>(view);
        return typed || (picker && !picker->cellViews().empty());
    }
    return typed;
}

bool LTMessageController::hasEnteredText() {
    view();
    for (size_t i = 0; i < fields_.size() && i < fieldViews_.size(); ++i) {
        if (!fields_[i]->required()) continue;
        if (cast<LTMessageRecipientField>(fields_[i])) {
            if (auto picker = cast<LTPickerTextField>(fieldViews_[i]); picker && !picker->cellViews().empty())
                return true;
        } else if (cast<LTMessageTextField>(fields_[i])) {
            if (auto field = cast<UITextField>(fieldViews_[i]); field && !isEmptyOrWhitespace(field->text()))
                return true;
        }
    }
    return !textEditor_->text().empty();
}

bool LTMessageController::hasRequiredText() {
    view();
    for (size_t i = 0; i < fields_.size() && i < fieldViews_.size(); ++i) {
        if (!fields_[i]->required()) continue;
        if (cast<LTMessageRecipientField>(fields_[i])) {
            auto picker = cast<LTPickerTextField>(fieldViews_[i]);
            if (!picker || picker->cellViews().empty()) return false;
        } else if (cast<LTMessageTextField>(fields_[i])) {
            auto field = cast<UITextField>(fieldViews_[i]);
            if (!field || isEmptyOrWhitespace(field->text())) return false;
        }
    }
    return !textEditor_->text().empty();
}

bool LTMessageController::canSend() { return !sending_ && hasRequiredText(); }

void LTMessageController::updateSendCommand() {
    if (const Ref<UIBarButtonItem>& item = navigationItem()->rightBarButtonItem()) item->setEnabled(canSend());
}

long LTMessageController::fieldIndexOfFirstResponder() {
    view();
    for (size_t i = 0; i < fieldViews_.size(); ++i)
        if (fieldViews_[i]->isFirstResponder()) return long(i);
    const Ref<LTTextView>& textView = textEditor_->textView();
    if (textEditor_->textField()->isFirstResponder() || (textView && textView->isFirstResponder()))
        return long(fieldViews_.size());
    return -1;
}

void LTMessageController::setFieldIndexOfFirstResponder(long index) {
    view();
    if (index >= 0 && index < long(fieldViews_.size())) fieldViews_[size_t(index)]->becomeFirstResponder();
    else textEditor_->becomeFirstResponder();
}

std::string LTMessageController::titleForSending() { return LTLocalizedString("Sending..."); }

void LTMessageController::showActivityView(bool show) {
    sending_ = show;
    // Send may sit elsewhere in a subclass; its updateSendCommand finds it.
    updateSendCommand();
    if (show) {
        if (!activityView_) {
            activityView_ = make<LTActivityLabel>(
                CGRectMake(0, 0, lt::width(*view()), lt::height(*scrollView())), LTActivityLabelStyleWhiteBox,
                titleForSending());
            activityView_->setAutoresizingMask(kFlexibleWidth);
            view()->addSubview(activityView_);
        }
    } else if (activityView_) {
        activityView_->removeFromSuperview();
        activityView_.reset();
    }
}

// ---- Sending and cancelling

void LTMessageController::send() {
    // A second press, or a key that sends, while the first message is on its way.
    if (sending_) return;
    view();
    std::vector<Ref<LTMessageField>> fields = fields_;
    for (size_t i = 0; i < fields.size() && i < fieldViews_.size(); ++i) {
        if (auto recipients = cast<LTMessageRecipientField>(fields[i])) {
            if (auto picker = cast<LTPickerTextField>(fieldViews_[i])) recipients->setRecipients(picker->cells());
        } else if (auto text = cast<LTMessageTextField>(fields[i])) {
            if (auto field = cast<UITextField>(fieldViews_[i])) text->setText(field->text());
        }
    }
    auto bodyField = make<LTMessageTextField>(std::string(), false);
    bodyField->setText(textEditor_->text());
    fields.push_back(bodyField);

    Ref<LTMessageController> keep = self<LTMessageController>();
    showActivityView(true);
    messageWillSend(fields);
    if (auto delegate = delegate_.lock()) delegate->composeControllerDidSendFields(*this, fields);
    messageDidSend();
}

bool LTMessageController::messageShouldCancel() { return !hasEnteredContent() || !isModified_; }

void LTMessageController::cancel(bool confirmIfNeeded) {
    if (!confirmIfNeeded || messageShouldCancel()) {
        Ref<LTMessageController> keep = self<LTMessageController>();
        // Given up on purpose: nothing is offered again.
        discardDraft();
        if (auto delegate = delegate_.lock()) delegate->composeControllerWillCancel(*this);
        lt::dismissModalViewController(*this);
    } else {
        confirmCancellation();
    }
}

void LTMessageController::confirmCancellation() {
    auto alert = make<UIAlertView>(LTLocalizedString("Cancel"), LTLocalizedString("Are you sure you want to cancel?"),
                                   Weak<UIAlertViewDelegate>(self<LTMessageController>()), LTLocalizedString("Yes"),
                                   std::vector<std::string>{LTLocalizedString("No")});
    alert->setDestructiveButtonIndex(0);
    alert->show();
}

void LTMessageController::alertViewClickedButtonAtIndex(UIAlertView&, long buttonIndex) {
    if (buttonIndex == 0) cancel(false);
}

void LTMessageController::showRecipientPicker() {
    messageWillShowRecipientPicker();
    if (auto delegate = delegate_.lock()) delegate->composeControllerShowRecipientPicker(*this);
}

void LTMessageController::setTitleToSubject() {
    if (auto subject = this->subject()) setTitle(*subject);
    updateSendCommand();
}

// ---- Appearing, rotating, saved state

void LTMessageController::viewWillAppear(bool animated) {
    LTViewController::viewWillAppear(animated);
    view();
    for (const Ref<Object>& recipient : initialRecipients_) addRecipientForFieldAtIndex(recipient, 0);
    initialRecipients_.clear();
    if (!draftOpened_) openDraft();

    if (frozenState().isNull() && !ignoreResponder_) focusFirstEmptyField();
    updateSendCommand();
}

void LTMessageController::focusFirstEmptyField() {
    for (long i = 0; i <= long(fieldViews().size()); ++i)
        if (!fieldHasValueAtIndex(i)) {
            setFieldIndexOfFirstResponder(i);
            return;
        }
    setFieldIndexOfFirstResponder(firstResponderIndex_);
}

bool LTMessageController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return LTIsSupportedOrientation(orientation);
}

void LTMessageController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    LTViewController::didRotateFromInterfaceOrientation(from);
    if (!scrollView_) return;
    lt::setHeight(*scrollView_, lt::height(*view()) - LTKeyboardHeight());
    // The body's lines wrap at its new width: it takes the height they need.
    // (A body still in its one-line form keeps that form, as it opens.)
    if (textEditor_->autoresizesToText() && textEditor_->isMultiline()) textEditor_->constrainToText();
    layoutViews();
    // Where the page stood before the turn says nothing of where it belongs
    // now: as when the screen opens, the least scroll from the top that
    // shows where the person writes.
    scrollView_->setContentOffset(CGPointZero);
    scrollToFocus();
}

void LTMessageController::scrollToFocus() {
    if (!scrollView_) return;
    const long focused = fieldIndexOfFirstResponder();
    if (focused == long(fieldViews_.size())) {
        textEditor_->scrollContainerToCursor(*scrollView_);
    } else if (focused >= 0) {
        const Ref<UIView>& field = fieldViews_[size_t(focused)];
        scrollView_->scrollRectToVisible(field->frame(), false);
    }
}

void LTMessageController::persistFields(Dictionary& state) {
    view();
    Array fields;
    for (size_t i = 0; i < fields_.size(); ++i) {
        Value data = i < fieldViews_.size() ? fields_[i]->persistField(*fieldViews_[i]) : Value();
        fields.push_back(data.isNull() ? Value(std::string()) : std::move(data));
    }
    state.set("fields", std::move(fields));
    std::string body = textEditor_->text();
    if (!body.empty()) state.set("body", body);
}

void LTMessageController::restoreFields(const Dictionary& state) {
    view();
    if (const Value* fields = state.find("fields")) {
        const Array& entries = fields->array();
        for (size_t i = 0; i < entries.size() && i < fields_.size() && i < fieldViews_.size(); ++i)
            if (!entries[i].isNull()) fields_[i]->restoreField(*fieldViews_[i], entries[i]);
    }
    if (const Value* body = state.find("body")) textEditor_->setText(std::string(body->string()));
    layoutViews();
    // Titled as when the subject was typed.
    if (std::optional<std::string> restored = subject(); restored && !restored->empty()) setTitleToSubject();
}

bool LTMessageController::persistView(Dictionary& state) {
    persistFields(state);
    state.set("scrollOffsetY", double(scrollView_->contentOffset().y));
    state.set("firstResponder", std::int64_t(fieldIndexOfFirstResponder()));
    state.set(LTBaseNavigator::ImportantKey, true);
    return LTViewController::persistView(state);
}

void LTMessageController::restoreView(const Dictionary& state) {
    view();
    initialRecipients_.clear();
    restoreFields(state);
    if (const Value* offset = state.find("scrollOffsetY")) scrollView_->setContentOffset(CGPointMake(0, offset->doubleValue()));
    if (const Value* responder = state.find("firstResponder")) {
        if (view()->window()) setFieldIndexOfFirstResponder(responder->integerValue());
        else pendingFocus_ = responder->integerValue();
    }
}

void LTMessageController::viewDidAppear(bool animated) {
    LTViewController::viewDidAppear(animated);
    if (pendingFocus_) setFieldIndexOfFirstResponder(*std::exchange(pendingFocus_, std::nullopt));
    // Where the page was scrolled while it was being filled in, before it
    // had its place, says nothing: the person sees where they write.
    scrollToFocus();
}

void LTMessageController::viewWillDisappear(bool animated) {
    LTViewController::viewWillDisappear(animated);
    // A page pushed over this one takes the view out of the window, and the
    // caret with it: the field that had it is given it back when this
    // screen is in front again. (Alerts, sheets and popovers lie in windows
    // of their own and leave this window's field its caret.)
    if (const long focused = fieldIndexOfFirstResponder(); focused >= 0) pendingFocus_ = focused;
    // Closed by its owner, or covered by a page of its own: what was typed
    // last is written now rather than after the pause.
    if (draft_) draft_->saveIfChanged();
}

// ---- Draft

void LTMessageController::openDraft() {
    draftOpened_ = true;
    std::string key = draftKey();
    if (key.empty()) return;
    Weak<LTMessageController> weak = self<LTMessageController>();
    draft_ = make<LTDraftKeeper>(key, [weak]() -> std::optional<Dictionary> {
        auto controller = weak.lock();
        return controller ? controller->draftState() : std::nullopt;
    });
    // A screen the navigator put back has its own saved state.
    if (!frozenState().isNull()) return;
    std::optional<Dictionary> saved = draft_->load();
    if (!saved) return;
    restoreDraft(*saved);
    didRestoreDraft_ = true;
    // The person's own unsent words: Cancel asks before dropping them.
    isModified_ = true;
}

std::optional<Dictionary> LTMessageController::draftState() {
    view();
    bool written = false;
    for (long i = 0; i <= long(fieldViews_.size()) && !written; ++i) written = fieldHasValueAtIndex(i);
    if (!written) return std::nullopt;
    Dictionary state;
    persistFields(state);
    return state;
}

void LTMessageController::restoreDraft(const Dictionary& draft) { restoreFields(draft); }

void LTMessageController::draftChanged() {
    if (draft_) draft_->changed();
}

void LTMessageController::discardDraft() {
    if (draft_) draft_->discard();
    else if (std::string key = draftKey(); !key.empty()) LTDraftStore::remove(key);
}

// ---- Taps on the page

// What no field took comes up here: a tap on the scroll view, the
// separators, the body editor's margin or the page below them where the
// keys are when they are up. A drag that scrolled never arrives.
void LTMessageController::touchesBegan(const UITouchSet& touches, UIEvent*) {
    if (!touches.empty()) tapStart_ = touches.front()->locationInView(nullptr);
}

void LTMessageController::touchesEnded(const UITouchSet& touches, UIEvent*) {
    if (touches.empty() || !scrollView_ || !textEditor_ || sending_) return;
    const UITouch& touch = *touches.front();
    const CGPoint end = touch.locationInView(nullptr);
    // A finger that slid is no tap.
    if (std::hypot(end.x - tapStart_.x, end.y - tapStart_.y) >= 10) return;
    // Between the header fields the page only separates them; from the
    // body's top down it is the body's, however short its text.
    if (touch.locationInView(scrollView_.get()).y < textEditor_->frame().origin.y) return;
    textEditor_->beginEditingAtEnd();
    textEditor_->scrollContainerToCursor(*scrollView_);
}

// ---- Field and body events

bool LTMessageController::textFieldShouldChangeCharactersInRangeReplacementString(UITextField& textField, NSRange,
                                                                                 const std::string&) {
    draftChanged();
    if (Ref<UIView> subject = subjectView(); subject && subject.get() == &textField) {
        isModified_ = true;
        // The edit reaches the text after this answer; read it on the next pass.
        Weak<LTMessageController> weak = self<LTMessageController>();
        Timer::scheduled(0.0, false, [weak](Timer&) {
            if (auto controller = weak.lock()) controller->setTitleToSubject();
        });
    }
    return true;
}

bool LTMessageController::textFieldShouldReturn(UITextField& textField) {
    for (size_t i = 0; i < fieldViews_.size(); ++i) {
        if (fieldViews_[i].get() != &textField) continue;
        setFieldIndexOfFirstResponder(long(i) + 1);
        break;
    }
    return false;
}

void LTMessageController::textFieldDidAddCellAtIndex(LTPickerTextField&, long) {
    updateSendCommand();
    draftChanged();
}

void LTMessageController::textFieldDidRemoveCellAtIndex(LTPickerTextField&, long) {
    updateSendCommand();
    draftChanged();
}

void LTMessageController::textFieldDidResize(LTPickerTextField&) { layoutViews(); }

void LTMessageController::textEditorDidBeginEditing(LTTextEditor&) {
    // The body took the caret where it stood (Tab from the field above it,
    // a field given it in code); what moved it there shows the body's top,
    // which is not where the caret of a long body is. The page goes to the
    // caret once that is done, on the next pass.
    Weak<LTMessageController> weak = self<LTMessageController>();
    Timer::scheduled(0.0, false, [weak](Timer&) {
        if (auto controller = weak.lock()) controller->scrollToFocus();
    });
}

void LTMessageController::textEditorDidChange(LTTextEditor& editor) {
    bodyEdited();
    // What is typed shows where it goes, also after the page was scrolled
    // away from it.
    if (scrollView_ && fieldIndexOfFirstResponder() == long(fieldViews_.size())) editor.scrollContainerToCursor(*scrollView_);
}

void LTMessageController::textEditorDidMoveCaret(LTTextEditor& editor) {
    // The page scrolls, not the body (as tall as its text): a caret moved by
    // the keys shows where it went, as a typed letter does.
    if (scrollView_ && fieldIndexOfFirstResponder() == long(fieldViews_.size())) editor.scrollContainerToCursor(*scrollView_);
}

void LTMessageController::bodyEdited() {
    updateSendCommand();
    isModified_ = true;
    draftChanged();
}

void LTMessageController::contentEdited() {
    isModified_ = true;
    draftChanged();
}

bool LTMessageController::textEditorShouldResizeBy(LTTextEditor& editor, CGFloat change) {
    CGRect frame = editor.frame();
    frame.size.height += change;
    editor.setFrame(frame);
    layoutViews();
    if (scrollView_) editor.scrollContainerToCursor(*scrollView_);
    return false;
}

} // namespace zd
