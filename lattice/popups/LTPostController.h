// LTPostController: a popup for writing one short text. A full-window
// editor with a black bar (Cancel, "Done") grows out of an origin view or
// rectangle, asks before throwing away changed text, and hands the text to
// its delegate when the user is done. Subclasses that post the text
// themselves answer NO from willPostText and later call dismissWithResult
// or failWithError.
#pragma once

#include "lattice/popups/LTPopupViewController.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITextView.h"

#include <optional>
#include <string>

namespace zd {

class LTActivityLabel;
class LTPostController;
class LTView;
class UINavigationBar;

class LTPostControllerDelegate {
public:
    virtual ~LTPostControllerDelegate() = default;
    // nullopt: the delegate leaves the decision to the controller.
    virtual std::optional<bool> postControllerWillPostText(LTPostController&, const std::string& /*text*/) {
        return std::nullopt;
    }
    // The rectangle to shrink into; an empty one keeps the origin.
    virtual CGRect postControllerWillAnimateTowards(LTPostController&, CGRect /*rect*/) { return CGRectZero; }
    virtual void postControllerDidPostTextWithResult(LTPostController&, const std::string& /*text*/,
                                                     const Ref<Object>& /*result*/) {}
    virtual void postControllerDidCancel(LTPostController&) {}
};

class LTPostController : public LTPopupViewController, public UITextViewDelegate, public UIAlertViewDelegate {
public:
    LTPostController();
    // From an address's query: "text" (the preset) and "title".
    explicit LTPostController(const Value& query);
    ~LTPostController() override;

    const Ref<Object>& result() const { return result_; }
    void setResult(Ref<Object> result) { result_ = std::move(result); }
    const Ref<UITextView>& textView();
    const Ref<UINavigationBar>& navigatorBar();
    const Ref<UIView>& originView() const { return originView_; }
    void setOriginView(const Ref<UIView>& view);
    CGRect originRect() const { return originRect_; }
    void setOriginRect(CGRect rect) { originRect_ = rect; }
    Weak<LTPostControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(Weak<LTPostControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    // The text a Cancel may drop without asking; a text preset in the text
    // view before showing counts as unchanged.
    void setDefaultText(const std::string& text) { defaultText_ = text; }

    void showInView(const Ref<UIView>& view, bool animated) override;
    void dismissPopupViewControllerAnimated(bool animated) override;

    void post();
    void cancel();
    void dismissWithResult(Ref<Object> result, bool animated);
    void failWithError(const std::string& error);
    void showActivity(const std::optional<std::string>& text);

    // Hooks for subclasses that post the text themselves.
    virtual bool willPostText(const std::string& text);
    virtual std::optional<std::string> titleForActivity() { return std::nullopt; }
    virtual std::string titleForError(const std::string& /*error*/) { return {}; }

    static std::string stripWhitespace(std::string_view text);

    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    void willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation orientation, double duration) override;
    Ref<UIView> rotatingHeaderView() override;

    void alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex) override;

    // Saved state: always kept, with the text and title.
    bool persistView(Dictionary& state) override;
    void restoreView(const Dictionary& state) override;

    const Ref<LTView>& editingBox() const { return screenView_; }
    const Ref<LTActivityLabel>& activityView() const { return activityView_; }

protected:
    void loadView() override;

private:
    void layoutTextEditor();
    void showKeyboard();
    void hideKeyboard();
    void dismissWithCancel();
    void fadeOut();
    void dismissAnimationDidStop();
    CGRect originTarget() const;
    CGRect originInView(CGRect screenRect);
    void placeOverWindow();

    Ref<Object> result_;
    std::string defaultText_;
    CGRect originRect_ = CGRectZero;
    Ref<UIView> originView_;
    Ref<UIView> innerView_;
    Ref<UINavigationBar> navigationBar_;
    Ref<LTView> screenView_;
    Ref<UITextView> textView_;
    Ref<LTActivityLabel> activityView_;
    Ref<LTPostController> shownSelf_; // held from showing until dismissed
    bool originalStatusBarHidden_ = false;
    int originalStatusBarStyle_ = 0;
    Weak<LTPostControllerDelegate> delegate_;
};

} // namespace zd
