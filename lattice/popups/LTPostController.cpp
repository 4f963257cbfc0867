/*
 * Lays a text editor over the window and carries it from showing, through posting or cancelling,
 * to removal. showInView stores a strong self-reference in shownSelf_; the unanimated branch of
 * dismissPopupViewControllerAnimated releases it, and the animated exits reach that branch from
 * their did-stop callbacks. Posting either closes the editor or leaves an activity label up until
 * dismissWithResult or failWithError is called. The origin view and rectangle decide where the
 * editor box grows from and shrinks to.
 */
#include "lattice/popups/LTPostController.h"

#include "lattice/core/LTCoreFunctions.h"
#include "lattice/navigator/LTControllerAdditions.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/navigator/LTViewAdditions.h"
#include "lattice/style/LTDefaultStyleSheet.h"
#include "lattice/views/LTActivityLabel.h"
#include "lattice/views/LTView.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

namespace zd {
namespace {

constexpr double kAnimationSeconds = 0.3;
// Small enough to look like nothing, large enough to stay invertible.
constexpr CGFloat kVanishingScale = 0.00001;

CGRect applicationFrame() { return UIScreen::mainScreen()->applicationFrame(); }

} // namespace

LTPostController::LTPostController() = default;

// Entries that are missing or not strings are skipped. The text is only stored here, as the text
// view does not exist before loadView; showInView moves it across.
LTPostController::LTPostController(const Value& query) {
    if (!query.isDictionary()) return;
    const Dictionary& entries = query.dictionary();
    if (const Value* text = entries.find("text"); text && text->isString()) defaultText_ = std::string{text->string()};
    if (const Value* title = entries.find("title"); title && title->isString())
        navigationItem()->setTitle(std::string{title->string()});
}
LTPostController::~LTPostController() = default;

const Ref<UITextView>& LTPostController::textView() {
    // Asking for the view first runs loadView if needed, so the member is filled before it is
    // returned.
    view();
    return textView_;
}

const Ref<UINavigationBar>& LTPostController::navigatorBar() {
    view();
    return navigationBar_;
}

void LTPostController::setOriginView(const Ref<UIView>& view) {
    if (view != originView_) {
        originView_ = view;
        // originTarget prefers a non-empty rectangle to the view, so one left from the previous
        // view would win over the new one. Setting the same view again keeps the rectangle.
        originRect_ = CGRectZero;
    }
}

void LTPostController::loadView() {
    // The bar buttons need a weak link to this controller, which exists only
    // once it is owned, so they are made with the view.
    const Ref<UINavigationItem>& item = navigationItem();
    // A left item that is already there, from an earlier load or set by someone else, leaves both
    // buttons as they are.
    if (!item->leftBarButtonItem()) {
        Ref<LTPostController> me = self<LTPostController>();
        item->setLeftBarButtonItem(
            make<UIBarButtonItem>(UIBarButtonSystemItemCancel, UIAction(me, &LTPostController::cancel)));
        item->setRightBarButtonItem(make<UIBarButtonItem>(LTLocalizedString("Done"), UIBarButtonItemStyleDone,
                                                          UIAction(me, &LTPostController::post)));
    }

    Ref<UIView> root = make<UIView>(applicationFrame());
    root->setBackgroundColor(UIColor::clearColor());
    root->setAutoresizesSubviews(true);
    setView(root);

    // The black backdrop is a child and not the root's own background, so it can fade without
    // fading the editor box, which is its sibling. The navigation bar sits inside it and fades
    // along.
    innerView_ = make<UIView>(root->bounds());
    innerView_->setBackgroundColor(UIColor::blackColor());
    innerView_->setAutoresizingMask(UIViewAutoresizing(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight));
    root->addSubview(innerView_);

    // Draws only the styled box. The text view is a sibling on top, so the box can be scaled or
    // moved while the text is hidden.
    screenView_ = make<LTView>();
    screenView_->setBackgroundColor(UIColor::clearColor());
    screenView_->setStyle(LTStyleSheet::globalStyleSheet()->styleWithSelector("postTextEditor"));
    screenView_->setAutoresizingMask(UIViewAutoresizing(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight));
    root->addSubview(screenView_);

    textView_ = make<UITextView>();
    textView_->setDelegate(self<LTPostController>());
    // A global sheet of another type leaves the text view with its own font.
    if (auto sheet = std::dynamic_pointer_cast<LTDefaultStyleSheet>(LTStyleSheet::globalStyleSheet()))
        textView_->setFont(sheet->font());
    textView_->setTextColor(UIColor::blackColor());
    textView_->setContentInset(UIEdgeInsetsMake(0, 4.0, 0, 4.0));
    textView_->setKeyboardAppearance(UIKeyboardAppearanceAlert);
    textView_->setBackgroundColor(UIColor::clearColor());
    root->addSubview(textView_);

    // As wide as the backdrop from the start: a flexible width keeps the
    // difference, so a narrower bar would leave black beside it for good.
    navigationBar_ = make<UINavigationBar>();
    navigationBar_->setFrame(CGRectMake(0, 0, innerView_->bounds().size.width, lt::height(*navigationBar_)));
    navigationBar_->setBarStyle(UIBarStyleBlack);
    navigationBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    navigationBar_->pushNavigationItem(item, false);
    innerView_->addSubview(navigationBar_);
}

// Fits the editor between the bar and the keyboard. With a root of 320 by 460, a bar of 44 and a
// keyboard of 216, the box starts at y 44 and is 200 high; the text view gets x 5, y 50, width
// 310, height 188. The box must carry the identity transform, since a frame means nothing under
// another one. The text view ends up visible, so animated callers hide it again.
void LTPostController::layoutTextEditor() {
    UIView& root = *view();
    const CGFloat keyboard = LTKeyboardHeightForOrientation(LTInterfaceOrientation());
    const CGFloat barHeight = lt::height(*navigationBar_);
    screenView_->setFrame(CGRectMake(0, lt::bottom(*navigationBar_), lt::orientationWidth(root),
                                     lt::orientationHeight(root) - (keyboard + barHeight)));
    const CGRect box = screenView_->frame();
    textView_->setFrame(CGRectMake(5.0, barHeight + 6.0, box.size.width - 10.0, box.size.height - 12.0));
    textView_->setHidden(false);
}

// A non-empty rectangle wins; otherwise the origin view is measured where it stands now. An empty
// result means there is no origin, and callers then scale the box instead of moving it.
CGRect LTPostController::originTarget() const {
    if (!CGRectIsEmpty(originRect_) || !originView_) return originRect_;
    return lt::screenFrame(*originView_);
}

CGRect LTPostController::originInView(CGRect screenRect) {
    // The view is turned with the interface: a rectangle of the screen is
    // found in it through the window, which in portrait is the rectangle
    // moved up by the status bar.
    if (Ref<UIWindow> window = view()->window()) return view()->convertRectFromView(screenRect, window.get());
    // Without a window there is nothing to convert through; with a status bar of 20, a y of 100
    // becomes 80.
    return CGRectOffset(screenRect, 0, -LTStatusHeight());
}

void LTPostController::placeOverWindow() {
    // Placed as the window places every controller in it, which is also
    // how the window turns it afterwards: upright for the interface, over
    // the application frame. One rule, so the two never add up.
    const Ref<UIView>& root = view();
    layoutForInterfaceOrientation(LTInterfaceOrientation());
    innerView_->setFrame(root->bounds());
}

void LTPostController::showInView(const Ref<UIView>& inView, bool animated) {
    // Keeps the controller alive while shown, even if the caller drops its own reference.
    shownSelf_ = self<LTPostController>();
    Ref<UIWindow> window = inView ? inView->window() : nullptr;
    // Falls back to the key window; if there is none either, the view is laid out but not added
    // anywhere.
    if (!window)
        if (UIApplication* application = UIApplication::sharedApplicationPointer()) window = application->keyWindow();

    // Placement and adding both come before originInView is called below, because that conversion
    // depends on the root's position and its window.
    placeOverWindow();
    if (window) window->addSubview(view());

    // A waiting text is moved into the editor once, so showing again does not overwrite what was
    // typed since. With none waiting, the editor's present text becomes the one cancel compares
    // against.
    if (!defaultText_.empty()) {
        textView_->setText(defaultText_);
        defaultText_.clear();
    } else {
        defaultText_ = textView_->text();
    }

    // layoutTextEditor measures from the bar's height, so the bar is sized first.
    navigationBar_->sizeToFit();
    // Hidden while the editor stands in for it; fadeOut and dismissWithResult bring it back.
    if (originView_) originView_->setHidden(true);

    if (animated) {
        innerView_->setAlpha(0);
        navigationBar_->setAlpha(0);
        textView_->setHidden(true);
        const CGRect origin = originTarget();
        if (CGRectIsEmpty(origin)) {
            // The final frame is set before the box is shrunk, as it could not be set reliably
            // under the tiny scale. At that scale a width of 320 becomes 0.0032 points.
            layoutTextEditor();
            textView_->setHidden(true);
            screenView_->setTransform(CGAffineTransformMakeScale(kVanishingScale, kVanishingScale));
        } else {
            screenView_->setFrame(originInView(origin));
        }
        Weak<LTPostController> weak = weakSelf<LTPostController>();
        UIView::beginAnimations();
        UIView::setAnimationDuration(kAnimationSeconds);
        // The text appears only when the box has reached its place. The weak link keeps a late
        // callback from touching a controller that has gone.
        UIView::setAnimationDidStopSelector([weak](const std::string&, bool, void*) {
            if (Ref<LTPostController> me = weak.lock()) me->textView_->setHidden(false);
        });
        navigationBar_->setAlpha(1);
        innerView_->setAlpha(1);
        if (CGRectIsEmpty(origin)) {
            screenView_->setTransform(CGAffineTransformIdentity);
        } else {
            // Set between begin and commit, so the box travels from the origin to its final frame.
            layoutTextEditor();
            textView_->setHidden(true);
        }
        UIView::commitAnimations();
    } else {
        innerView_->setAlpha(1);
        // An earlier animated dismissal may have left the vanishing scale on the box, and the
        // layout that follows needs it undone.
        screenView_->setTransform(CGAffineTransformIdentity);
        layoutTextEditor();
    }
    showKeyboard();
}

void LTPostController::showKeyboard() {
    if (UIApplication* application = UIApplication::sharedApplicationPointer()) {
        // Saved before anything is changed, because hideKeyboard restores from these two values. A
        // bar that is already hidden is left alone.
        originalStatusBarStyle_ = application->statusBarStyle();
        originalStatusBarHidden_ = application->isStatusBarHidden();
        if (!originalStatusBarHidden_) {
            application->setStatusBarHiddenWithAnimation(false, UIStatusBarAnimationSlide);
            application->setStatusBarStyle(UIStatusBarStyleBlackTranslucent, true);
        }
    }
    textView_->becomeFirstResponder();
}

// Relies on showKeyboard having run, since it puts back the status-bar state saved there.
void LTPostController::hideKeyboard() {
    if (UIApplication* application = UIApplication::sharedApplicationPointer()) {
        application->setStatusBarHiddenWithAnimation(originalStatusBarHidden_, UIStatusBarAnimationSlide);
        application->setStatusBarStyle(UIStatusBarStyle(originalStatusBarStyle_), false);
    }
    textView_->resignFirstResponder();
}

void LTPostController::post() {
    const std::string text = textView()->text();
    bool close = willPostText(text);
    // An answer from the delegate replaces the one from willPostText, and nullopt leaves that one
    // standing. If willPostText says true and the delegate false, the editor stays open with the
    // activity label.
    if (Ref<LTPostControllerDelegate> delegate = delegate_.lock())
        if (std::optional<bool> answer = delegate->postControllerWillPostText(*this, text)) close = *answer;
    if (close)
        dismissWithResult(nullptr, true);
    else
        showActivity(titleForActivity());
}

void LTPostController::cancel() {
    const std::string text = textView()->text();
    // Nothing worth keeping is closed without asking: a text of two spaces strips to empty, and an
    // unchanged one equals defaultText_.
    if (stripWhitespace(text).empty() || text == defaultText_) {
        dismissWithCancel();
        return;
    }
    Ref<UIAlertView> alert = make<UIAlertView>(
        LTLocalizedString("Cancel"), LTLocalizedString("Are you sure you want to cancel?"),
        weakSelf<LTPostController>(), LTLocalizedString("Yes"), std::vector<std::string>{LTLocalizedString("No")});
    // Yes is the cancel button and has index 0, the index alertViewClickedButtonAtIndex tests; No
    // has 1 and leaves the editor open.
    alert->setDestructiveButtonIndex(0);
    alert->show();
}

void LTPostController::alertViewClickedButtonAtIndex(UIAlertView&, long buttonIndex) {
    if (buttonIndex == 0) dismissWithCancel();
}

void LTPostController::dismissWithCancel() {
    // The delegate may release the controller in its callback, while the dismissal still needs it.
    Ref<LTPostController> keep = self<LTPostController>();
    if (Ref<LTPostControllerDelegate> delegate = delegate_.lock()) delegate->postControllerDidCancel(*this);
    dismissPopupViewControllerAnimated(true);
}

void LTPostController::dismissPopupViewControllerAnimated(bool animated) {
    // The animated call only starts the fade, whose end calls this method again with false; the
    // removal below is done on that second pass.
    if (animated) {
        fadeOut();
        return;
    }
    // shownSelf_ may be the last reference, so a local one must outlive its reset.
    Ref<LTPostController> keep = self<LTPostController>();
    view()->removeFromSuperview();
    shownSelf_.reset();
    if (Ref<UIViewController> covered = lt::superController(*this)) {
        // Unlinked before the appearance calls, so the covered controller no longer finds a popup
        // when it handles them. Its view stayed in place beneath, so the calls are made by hand.
        lt::setPopupViewController(*covered, nullptr);
        covered->viewWillAppear(false);
        covered->viewDidAppear(false);
    }
}

void LTPostController::fadeOut() {
    // Visible again from the start of the fade, so it shows through as the editor disappears.
    if (originView_) originView_->setHidden(false);
    originView_.reset();
    Weak<LTPostController> weak = weakSelf<LTPostController>();
    UIView::beginAnimations();
    UIView::setAnimationDuration(kAnimationSeconds);
    // A weak link is enough here: shownSelf_ holds the controller until the callback removes the
    // view.
    UIView::setAnimationDidStopSelector([weak](const std::string&, bool, void*) {
        if (Ref<LTPostController> me = weak.lock()) me->dismissPopupViewControllerAnimated(false);
    });
    view()->setAlpha(0);
    UIView::commitAnimations();
    hideKeyboard();
}

void LTPostController::dismissWithResult(Ref<Object> result, bool animated) {
    // Kept until the animation ends, when dismissAnimationDidStop hands it to the delegate.
    result_ = std::move(result);
    if (animated) {
        if (Ref<LTPostControllerDelegate> delegate = delegate_.lock()) {
            // The delegate may redirect the closing animation; an empty rectangle keeps the
            // current origin. This has to come before originTarget, which reads originRect_.
            const CGRect towards = delegate->postControllerWillAnimateTowards(*this, originRect_);
            if (!CGRectIsEmpty(towards)) originRect_ = towards;
        }
        const CGRect target = originTarget();
        if (originView_) originView_->setHidden(false);
        if (activityView_) activityView_->setHidden(true);
        // The text view does not follow the box as it shrinks, so it is hidden first.
        textView_->setHidden(true);
        Weak<LTPostController> weak = weakSelf<LTPostController>();
        UIView::beginAnimations();
        UIView::setAnimationDuration(kAnimationSeconds);
        UIView::setAnimationCurve(UIViewAnimationCurveEaseOut);
        UIView::setAnimationDidStopSelector([weak](const std::string&, bool, void*) {
            if (Ref<LTPostController> me = weak.lock()) me->dismissAnimationDidStop();
        });
        // Mirrors the opening: no target shrinks the box where it stands, otherwise it moves to
        // the target's frame.
        if (CGRectIsEmpty(target))
            screenView_->setTransform(CGAffineTransformMakeScale(kVanishingScale, kVanishingScale));
        else
            screenView_->setFrame(originInView(target));
        innerView_->setAlpha(0);
        navigationBar_->setAlpha(0);
        UIView::commitAnimations();
    } else {
        dismissAnimationDidStop();
    }
    hideKeyboard();
}

void LTPostController::dismissAnimationDidStop() {
    Ref<LTPostController> keep = self<LTPostController>();
    // The delegate is told while the text view still holds the posted text and the view has not
    // yet been removed.
    if (Ref<LTPostControllerDelegate> delegate = delegate_.lock())
        delegate->postControllerDidPostTextWithResult(*this, textView_->text(), result_);
    originView_.reset();
    dismissPopupViewControllerAnimated(false);
}

void LTPostController::failWithError(const std::string& error) {
    // Editing is restored first, so an error with an empty message still gives back the text and
    // the Done button, just without an alert.
    showActivity(std::nullopt);
    const std::string message = titleForError(error);
    if (message.empty()) return;
    make<UIAlertView>(LTLocalizedString("Error"), message, Weak<UIAlertViewDelegate>(), LTLocalizedString("Ok"))->show();
}

// Lets post close the editor at once unless the delegate answers otherwise; false would keep it
// open with the activity label.
bool LTPostController::willPostText(const std::string&) { return true; }

void LTPostController::showActivity(const std::optional<std::string>& text) {
    view();
    // Created on first use and then reused, hidden between uses.
    if (!activityView_) {
        activityView_ = make<LTActivityLabel>(CGRectZero, LTActivityLabelStyleWhiteBox);
        view()->addSubview(activityView_);
    }
    const Ref<UIBarButtonItem>& done = navigationItem()->rightBarButtonItem();
    if (text) {
        activityView_->setText(*text);
        // Lies within the text view's area: a text frame of 5, 50, 310 by 188 gives 20, 63, 284 by
        // 162.
        activityView_->setFrame(CGRectOffset(CGRectInset(textView_->frame(), 13.0, 13.0), 2.0, 0));
        activityView_->setHidden(false);
        textView_->setHidden(true);
        // Keeps the same text from being posted again while the first post is under way; the other
        // branch enables it again.
        if (done) done->setEnabled(false);
    } else {
        activityView_->setHidden(true);
        textView_->setHidden(false);
        if (done) done->setEnabled(true);
    }
}

std::string LTPostController::stripWhitespace(std::string_view text) {
    // Spaces and tabs only: a text of line breaks is still a text.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    // For " a b " first is 1 and last is 3, so three characters remain and the inner space is
    // kept.
    return std::string(text.substr(first, last - first + 1));
}

bool LTPostController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return LTIsSupportedOrientation(orientation);
}

void LTPostController::willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation, double) {
    UIView::beginAnimations();
    UIView::setAnimationDuration(kAnimationSeconds);
    // The covered screen passes the turn on before the window has turned
    // this view, or after: either way the view ends placed once.
    placeOverWindow();
    // Keyboard height and root size depend on the orientation, so the box is measured again once
    // the root has been placed.
    layoutTextEditor();
    UIView::commitAnimations();
}

bool LTPostController::persistView(Dictionary& state) {
    state.set("__important__", Value(true));
    // Before the view is loaded the text exists only in defaultText_; afterwards the text view has
    // what was typed.
    state.set("text", Value(isViewLoaded() ? textView_->text() : defaultText_));
    if (const std::string& title = navigationItem()->title(); !title.empty()) state.set("title", Value(title));
    return LTPopupViewController::persistView(state);
}

void LTPostController::restoreView(const Dictionary& state) {
    LTPopupViewController::restoreView(state);
    if (const Value* title = state.find("title"); title && title->isString())
        navigationItem()->setTitle(std::string{title->string()});
    // Waits in defaultText_ like a text from the query, and reaches the editor at the next
    // showInView.
    if (const Value* text = state.find("text"); text && text->isString()) defaultText_ = std::string{text->string()};
}

Ref<UIView> LTPostController::rotatingHeaderView() {
    // Loads the view first, so the bar exists when it is returned.
    view();
    return navigationBar_;
}

} // namespace zd
