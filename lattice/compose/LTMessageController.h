// LTMessageController: a mail-style compose screen.
//
// A stack of header fields (recipients as tokens, a subject, other one-line
// texts), each titled at its left over a thin separator, and a growing body
// editor below them, all in one vertical scroll view. Cancel asks before it
// drops text the user edited; Send collects the fields, appends the body as
// a last untitled field and hands the list to the delegate, and shows a
// "Sending..." overlay until the delegate closes the screen or calls
// showActivityView(false); Send stays disabled as long as the overlay
// shows, so one press sends one message. It sends nothing itself. The whole unsent
// message is kept in the navigator's saved state and put back from it, and,
// for a composer given a draft key, on disk as it is typed: the same
// composer opened again later (after a kill too) shows it, until it is
// sent (the owner calls discardDraft) or cancelled.
// A tap on the page anywhere below the body's first line's top (the white
// page under a short text too) focuses the body with the caret at its end.
// Covered by a page of its own (pushed over it) and back in front, the
// field that had the caret has it again, where it stood, with the keys up.
// Typing, moving the caret (the arrow keys, Home and End) and taking it
// into the body (Tab) keep it in sight; after a turn the page is scrolled
// as it is when the screen opens in that orientation.
// Field indexes run over the field views; the index one past them names
// the body.
#pragma once

#include "lattice/compose/LTMessageControllerDelegate.h"
#include "lattice/compose/LTMessageField.h"
#include "lattice/compose/LTPickerTextField.h"
#include "lattice/core/LTDraftStore.h"
#include "lattice/navigator/LTViewController.h"
#include "lattice/views/LTTextEditor.h"
#include "platform/ui/UIAlertView.h"

#include <memory>
#include <optional>

#include <string>
#include <vector>

namespace zd {

class LTActivityLabel;
class LTMessageController;
class LTTableViewDataSource;
class UIScrollView;

class LTMessageController : public LTViewController,
                            public LTPickerTextFieldDelegate,
                            public LTTextEditorDelegate,
                            public UIAlertViewDelegate {
public:
    LTMessageController();
    // Recipients added to field 0 when the screen first shows.
    explicit LTMessageController(std::vector<Ref<Object>> recipients);
    ~LTMessageController() override;

    const std::vector<Ref<LTMessageField>>& fields() const { return fields_; }
    void setFields(std::vector<Ref<LTMessageField>> fields);
    const Ref<LTTableViewDataSource>& dataSource() const { return dataSource_; }
    void setDataSource(const Ref<LTTableViewDataSource>& dataSource);
    Weak<LTMessageControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(Weak<LTMessageControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    long firstResponderIndex() const { return firstResponderIndex_; }
    void setFirstResponderIndex(long index) { firstResponderIndex_ = index; }
    bool showsRecipientPicker() const { return showsRecipientPicker_; }
    void setShowsRecipientPicker(bool shows) { showsRecipientPicker_ = shows; }
    bool isModified() const { return isModified_; }

    const Ref<LTTextEditor>& textEditor();
    const Ref<UIScrollView>& scrollView();
    const std::vector<Ref<UIView>>& fieldViews();
    const Ref<LTActivityLabel>& activityView() const { return activityView_; }

    // The first subject field's text; nothing without one.
    std::optional<std::string> subject();
    void setSubject(const std::string& subject);
    std::string body();
    void setBody(const std::string& body);

    void addRecipientForFieldAtIndex(const Ref<Object>& recipient, long index);
    // Trimmed; nullopt for a view that holds no text.
    std::optional<std::string> textForFieldAtIndex(long index);
    void setTextForFieldAtIndex(const std::string& text, long index);
    bool fieldHasValueAtIndex(long index);
    Ref<UIView> viewForFieldAtIndex(long index);

    bool hasEnteredText();
    // What Cancel must not drop unasked: the entered text here; a composer
    // that takes more than text (pictures) counts that too.
    virtual bool hasEnteredContent() { return hasEnteredText(); }
    bool hasRequiredText();
    // Send is usable: the required text is there and nothing is being sent.
    bool canSend();
    virtual void updateSendCommand();
    long fieldIndexOfFirstResponder();
    void setFieldIndexOfFirstResponder(long index);
    void showActivityView(bool show);
    // Between send() and showActivityView(false).
    bool isSending() const { return sending_; }
    virtual std::string titleForSending();

    void send();
    // From the Cancel button: confirm when the hook says so.
    void cancel(bool confirmIfNeeded);
    void cancelPressed() { cancel(true); }
    void confirmCancellation();
    void showRecipientPicker();
    void setTitleToSubject();
    void layoutViews();

    // ---- Draft
    // The key the unsent message is kept under on disk; empty (the default)
    // keeps none. Read when the screen first shows.
    virtual std::string draftKey() { return draftKey_; }
    void setDraftKey(std::string key) { draftKey_ = std::move(key); }
    // Null until the screen has shown with a key.
    const Ref<LTDraftKeeper>& draftKeeper() const { return draft_; }
    // Whether a saved draft was put in when the screen first showed.
    bool didRestoreDraft() const { return didRestoreDraft_; }
    // The message went out: its draft goes.
    void discardDraft();

    // ---- Hooks for subclasses
    virtual void messageWillShowRecipientPicker() {}
    virtual void messageWillSend(std::vector<Ref<LTMessageField>>& /*fields*/) {}
    virtual void messageDidSend() {}
    virtual bool messageShouldCancel();

    // ---- Controller
    void loadView() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;
    bool persistView(Dictionary& state) override;
    void restoreView(const Dictionary& state) override;
    // A tap on the page no field took.
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

    // ---- Field views and body
    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField& textField, NSRange range,
                                                                const std::string& replacement) override;
    bool textFieldShouldReturn(UITextField& textField) override;
    void textFieldDidAddCellAtIndex(LTPickerTextField& field, long index) override;
    void textFieldDidRemoveCellAtIndex(LTPickerTextField& field, long index) override;
    void textFieldDidResize(LTPickerTextField& field) override;
    void textEditorDidBeginEditing(LTTextEditor& editor) override;
    void textEditorDidChange(LTTextEditor& editor) override;
    void textEditorDidMoveCaret(LTTextEditor& editor) override;
    bool textEditorShouldResizeBy(LTTextEditor& editor, CGFloat change) override;
    void alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex) override;

protected:
    // The draft as it stands (the fields' values and the body); nothing
    // when nothing is written.
    virtual std::optional<Dictionary> draftState();
    virtual void restoreDraft(const Dictionary& draft);
    // Something of the message changed: the draft is written soon.
    void draftChanged();
    // The body changed other than by typing into it (a page of the
    // composer's own put text in): it counts as typed, for Cancel's
    // question and for the draft.
    void bodyEdited();
    // Something the person added other than text (a picture) changed: as
    // bodyEdited, for what hasEnteredContent counts.
    void contentEdited();

    // The caret in the first field with nothing in it, else in the field
    // of firstResponderIndex: where a composer opening puts it.
    void focusFirstEmptyField();

    // Leave the keyboard focus alone on the next appearance.
    bool ignoresResponder() const { return ignoreResponder_; }
    void setIgnoresResponder(bool ignore) { ignoreResponder_ = ignore; }

private:
    void createFieldViews();
    Ref<UIView> subjectView();
    // The saved state's "fields" and "body", as persistView writes them.
    void persistFields(Dictionary& state);
    void restoreFields(const Dictionary& state);
    void openDraft();
    // Scrolls the page the least that shows the focused field, or the
    // caret in the body.
    void scrollToFocus();

    std::vector<Ref<LTMessageField>> fields_;
    std::vector<Ref<UIView>> fieldViews_;
    Ref<UIScrollView> scrollView_;
    Ref<LTTextEditor> textEditor_;
    Ref<LTActivityLabel> activityView_;
    std::vector<Ref<Object>> initialRecipients_;
    Ref<LTTableViewDataSource> dataSource_;
    Weak<LTMessageControllerDelegate> delegate_;
    long firstResponderIndex_ = 0;
    // The field given the caret once the screen is in front: the saved
    // state's, or the one that had it when a page went over this one.
    std::optional<long> pendingFocus_;
    // Where the finger of a tap on the page landed, in the window.
    CGPoint tapStart_{};
    bool ignoreResponder_ = false;
    bool showsRecipientPicker_ = false;
    bool isModified_ = false;
    bool sending_ = false;
    std::string draftKey_;
    Ref<LTDraftKeeper> draft_;
    bool draftOpened_ = false;
    bool didRestoreDraft_ = false;
    // Bar items act only while this lives (they are made before any Ref to it).
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zd
