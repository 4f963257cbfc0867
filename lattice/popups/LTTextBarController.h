// LTTextBarController: a chat-style input bar shown over a screen.
//
// It slides a one-line, self-growing text editor (up to 6 lines) with a
// "Post" button up from the bottom edge of the covered view and parks it on
// the keyboard; while it is up the covered screen's right navigation
// button becomes Cancel. Cancel asks before dropping text that differs
// from the preset and is not blank. Post hands the text to the delegate or
// the willPostText hook: YES closes at once; NO keeps the text while a
// subclass posts it, until dismissWithResult (sent) or failWithError (kept
// for another try). Given a draft key, the text is kept on disk as it is
// typed and put back when a bar with the same key comes up again, until it
// is posted or cancelled.
#pragma once

#include "lattice/core/LTDraftStore.h"
#include "lattice/popups/LTPopupViewController.h"
#include "lattice/views/LTTextEditor.h"
#include "platform/ui/UIAlertView.h"

#include <optional>
#include <string>

namespace zd {

class LTButton;
class LTTextBarController;
class LTView;
class UIBarButtonItem;

// Every message is optional.
class LTTextBarDelegate {
public:
    virtual ~LTTextBarDelegate() = default;
    virtual void textBarDidBeginEditing(LTTextBarController&) {}
    virtual void textBarDidEndEditing(LTTextBarController&) {}
    virtual void textBarDidCancel(LTTextBarController&) {}
    // YES closes the bar at once; nullopt leaves it to the controller.
    virtual std::optional<bool> textBarWillPostText(LTTextBarController&, const std::string& /*text*/) {
        return std::nullopt;
    }
};

class LTTextBarController : public LTPopupViewController, public LTTextEditorDelegate, public UIAlertViewDelegate {
public:
    LTTextBarController();
    // From an address's query: "text" (the preset); a "delegate" rides
    // along as a query object of the opening action.
    explicit LTTextBarController(const Value& query);
    ~LTTextBarController() override;

    const Ref<LTTextEditor>& textEditor();
    const Ref<LTButton>& postButton();
    const Ref<UIView>& footerBar() const { return footerBar_; }
    void setFooterBar(Ref<UIView> footer) { footerBar_ = std::move(footer); }
    Ref<LTTextBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(Weak<LTTextBarDelegate> delegate) { delegate_ = std::move(delegate); }
    const Ref<Object>& result() const { return result_; }
    const Ref<LTView>& textBar() const { return textBar_; }
    // Empty (the default) keeps no draft; read when the bar comes up.
    const std::string& draftKey() const { return draftKey_; }
    void setDraftKey(std::string key) { draftKey_ = std::move(key); }
    // Null until the bar came up with a key.
    const Ref<LTDraftKeeper>& draftKeeper() const { return draft_; }

    void showInView(const Ref<UIView>& view, bool animated) override;
    void dismissPopupViewControllerAnimated(bool animated) override;

    void post();
    void cancel();
    // The text went out: it is cleared and the bar slides away.
    void dismissWithResult(Ref<Object> result, bool animated);
    // The text stays for another try.
    void failWithError(const std::string& error);

    // Hooks for subclasses that post the text themselves.
    virtual bool willPostText(const std::string& text);
    virtual std::optional<std::string> titleForActivity() { return std::nullopt; }
    virtual std::string titleForError(const std::string& /*error*/) { return {}; }
    virtual void showActivity(const std::optional<std::string>& /*text*/) {}

    void textEditorDidBeginEditing(LTTextEditor& editor) override;
    void textEditorDidEndEditing(LTTextEditor& editor) override;
    void textEditorDidChange(LTTextEditor& editor) override;
    bool textEditorShouldResizeBy(LTTextEditor& editor, CGFloat change) override;

    // UIViewController: the covered screen passes its turns on.
    void willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation orientation, double duration) override;

    void alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex) override;

    // Saved state: always kept, with the text, the title and the
    // delegate's path when the navigator knows one.
    bool persistView(Dictionary& state) override;
    void restoreView(const Dictionary& state) override;
    void viewDidUnload() override;

protected:
    void loadView() override;

private:
    void dismissWithCancel();
    Ref<UIViewController> coveredController();

    Ref<Object> result_;
    // From the query or saved state, put in the editor when the bar shows.
    std::string presetText_;
    std::string defaultText_;
    Ref<LTView> textBar_;
    Ref<LTTextEditor> textEditor_;
    Ref<LTButton> postButton_;
    Ref<UIView> footerBar_;
    CGFloat originTop_ = 0;
    Ref<UIBarButtonItem> previousRightBarButtonItem_;
    Ref<LTTextBarController> shownSelf_; // held while the bar is up
    Weak<LTTextBarDelegate> delegate_;
    std::string draftKey_;
    Ref<LTDraftKeeper> draft_;
};

} // namespace zd
