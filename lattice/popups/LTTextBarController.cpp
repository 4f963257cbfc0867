#include "lattice/popups/LTTextBarController.h"

#include "lattice/controls/LTButton.h"
#include "lattice/core/LTCoreFunctions.h"
#include "lattice/core/LTStringAdditions.h"
#include "lattice/navigator/LTControllerAdditions.h"
#include "lattice/navigator/LTNavigator.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/navigator/LTURLAction.h"
#include "lattice/navigator/LTViewAdditions.h"
#include "lattice/style/LTStyleSheet.h"
#include "lattice/views/LTView.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIWindow.h"

namespace zd {
namespace {

constexpr double kSlideSeconds = 0.3;
constexpr int kMaxLines = 6;

} // namespace

LTTextBarController::LTTextBarController() = default;

LTTextBarController::LTTextBarController(const Value& query) {
    if (query.isDictionary())
        if (const Value* text = query.dictionary().find("text"); text && text->isString())
            presetText_ = std::string{text->string()};
    if (Ref<LTBaseNavigator> navigator = LTNavigator::navigator())
        if (const Ref<LTURLAction>& action = navigator->openingAction())
            if (auto delegate = std::dynamic_pointer_cast<LTTextBarDelegate>(action->queryObject("delegate")))
                delegate_ = delegate;
}

LTTextBarController::~LTTextBarController() {
    if (draft_) draft_->detach();
}

const Ref<LTTextEditor>& LTTextBarController::textEditor() {
    if (!textEditor_) {
        textEditor_ = make<LTTextEditor>();
        textEditor_->setDelegate(self<LTTextBarController>());
        textEditor_->setStyle(LTStyleSheet::globalStyleSheet()->styleWithSelector("textBarTextField"));
        textEditor_->setBackgroundColor(UIColor::clearColor());
        textEditor_->setAutoresizesToText(true);
        textEditor_->setMaxNumberOfLines(kMaxLines);
        textEditor_->setFont(UIFont::systemFontOfSize(16));
    }
    return textEditor_;
}

const Ref<LTButton>& LTTextBarController::postButton() {
    if (!postButton_) {
        postButton_ = LTButton::buttonWithStyle("textBarPostButton:", localizedString("Post"));
        postButton_->addTarget(UIAction(self<LTTextBarController>(), &LTTextBarController::post),
                               UIControlEventTouchUpInside);
        postButton_->setEnabled(false);
    }
    return postButton_;
}

void LTTextBarController::loadView() {
    const CGRect screen = LTScreenBounds();
    const CGFloat width = screen.size.width;

    Ref<UIView> root = make<UIView>();
    root->setBackgroundColor(UIColor::clearColor());
    setView(root);

    textBar_ = make<LTView>();
    textBar_->setStyle(LTStyleSheet::globalStyleSheet()->styleWithSelector("textBar"));
    root->addSubview(textBar_);
    const Ref<LTTextEditor>& editor = textEditor();
    const Ref<LTButton>& button = postButton();
    textBar_->addSubview(editor);
    textBar_->addSubview(button);
    button->sizeToFit();

    const CGFloat buttonWidth = button->frame().size.width;
    button->setFrame(CGRectMake(width - (buttonWidth + 5), 6, buttonWidth, 0));
    editor->setFrame(CGRectMake(5, 1, width - (buttonWidth + 10), 0));
    editor->sizeToFit();
    const CGFloat editorHeight = editor->frame().size.height;
    lt::setHeight(*button, editorHeight - 8);

    textBar_->setFrame(CGRectMake(0, 0, width, editorHeight + 2));
    root->setFrame(CGRectMake(0, screen.size.height - (LTKeyboardHeight() + editorHeight), width, editorHeight + 2));

    if (footerBar_) {
        const CGFloat footerHeight = footerBar_->frame().size.height;
        footerBar_->setFrame(CGRectMake(0, textBar_->frame().size.height, width, footerHeight));
        root->addSubview(footerBar_);
        CGRect frame = root->frame();
        frame.origin.y -= footerHeight;
        frame.size.height += footerHeight;
        root->setFrame(frame);
        footerBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    }

    root->setAutoresizingMask(
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin));
    button->setAutoresizingMask(
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin));
    editor->setAutoresizingMask(UIViewAutoresizingFlexibleRightMargin);
    textBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
}

void LTTextBarController::viewDidUnload() {
    LTPopupViewController::viewDidUnload();
    textBar_.reset();
    textEditor_.reset();
    postButton_.reset();
    previousRightBarButtonItem_.reset();
}

Ref<UIViewController> LTTextBarController::coveredController() {
    if (Ref<UIViewController> covered = lt::superController(*this)) return covered;
    return isViewLoaded() ? lt::viewController(*view()) : nullptr;
}

// --- Showing and hiding ------------------------------------------------------------

void LTTextBarController::showInView(const Ref<UIView>& inView, bool) {
    UIView& root = *view();
    // The given view is most often a screen the window has turned already:
    // the bar turns only by what that view lacks, so the turns never add up.
    root.setTransform(inView ? lt::uprightTransformIn(*inView)
                             : LTRotateTransformForOrientation(LTInterfaceOrientation()));
    if (inView) inView->addSubview(view());
    // A preset fills the editor once; whatever the editor holds as the bar
    // comes up is the text a Cancel may drop without asking.
    if (!presetText_.empty()) {
        textEditor_->setText(presetText_);
        presetText_.clear();
    }
    defaultText_ = textEditor_->text();
    if (!draftKey_.empty() && !draft_) {
        Weak<LTTextBarController> weak = self<LTTextBarController>();
        draft_ = make<LTDraftKeeper>(draftKey_, [weak]() -> std::optional<Dictionary> {
            auto bar = weak.lock();
            if (!bar || !bar->textEditor_ || isEmptyOrWhitespace(bar->textEditor_->text())) return std::nullopt;
            return Dictionary{{"text", bar->textEditor_->text()}};
        });
        // Unsent words differ from the preset, so Cancel asks before dropping them.
        if (std::optional<Dictionary> saved = draft_->load())
            if (const Value* text = saved->find("text"); text && text->isString())
                textEditor_->setText(std::string{text->string()});
    }
    postButton_->setEnabled(!textEditor_->text().empty());
    // Just below the bottom edge, until the keyboard brings it up.
    if (inView) lt::setTop(root, inView->frame().size.height);
    textEditor_->becomeFirstResponder();
}

void LTTextBarController::textEditorDidBeginEditing(LTTextEditor&) {
    shownSelf_ = self<LTTextBarController>();
    UIView& root = *view();
    originTop_ = lt::top(root);

    if (Ref<UIViewController> covered = coveredController()) {
        const Ref<UINavigationItem>& item = covered->navigationItem();
        previousRightBarButtonItem_ = item->rightBarButtonItem();
        item->setRightBarButtonItem(
            make<UIBarButtonItem>(UIBarButtonSystemItemCancel, UIAction(self<LTTextBarController>(),
                                                                        &LTTextBarController::cancel)),
            true);
    }

    Ref<UIView> parent = root.superview();
    UIView::beginAnimations("textBarUp");
    UIView::setAnimationDuration(kSlideSeconds);
    if (parent) lt::setTop(root, lt::frameWithKeyboardSubtracted(*parent, 0).size.height - root.frame().size.height);
    UIView::commitAnimations();

    if (Ref<LTTextBarDelegate> delegate = delegate_.lock()) delegate->textBarDidBeginEditing(*this);
}

void LTTextBarController::textEditorDidEndEditing(LTTextEditor&) {
    if (Ref<UIViewController> covered = coveredController())
        covered->navigationItem()->setRightBarButtonItem(previousRightBarButtonItem_, true);
    previousRightBarButtonItem_.reset();

    Weak<LTTextBarController> weak = weakSelf<LTTextBarController>();
    UIView::beginAnimations("textBarDown");
    UIView::setAnimationDuration(kSlideSeconds);
    UIView::setAnimationDidStopSelector([weak](const std::string&, bool, void*) {
        if (Ref<LTTextBarController> me = weak.lock()) me->shownSelf_.reset();
    });
    lt::setTop(*view(), originTop_);
    UIView::commitAnimations();

    if (Ref<LTTextBarDelegate> delegate = delegate_.lock()) delegate->textBarDidEndEditing(*this);
}

void LTTextBarController::willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation, double duration) {
    // The keys change height with the interface, and the covered view its
    // size: a bar that is up stays parked on the keys, and slides down
    // below the view's new bottom edge when it goes.
    if (!textEditor_ || !textEditor_->isEditing()) return;
    UIView& root = *view();
    Ref<UIView> parent = root.superview();
    if (!parent) return;
    if (Ref<UIWindow> window = parent->window()) window->layoutIfNeeded();
    originTop_ = parent->frame().size.height;
    UIView::beginAnimations("textBarTurn");
    UIView::setAnimationDuration(duration);
    lt::setTop(root, lt::frameWithKeyboardSubtracted(*parent, 0).size.height - root.frame().size.height);
    UIView::commitAnimations();
}

bool LTTextBarController::textEditorShouldResizeBy(LTTextEditor&, CGFloat change) {
    // The bar grows upwards, keeping its bottom on the keyboard.
    UIView& root = *view();
    CGRect frame = root.frame();
    frame.origin.y -= change;
    frame.size.height += change;
    root.setFrame(frame);
    lt::setHeight(*textBar_, lt::height(*textBar_) + change);
    if (footerBar_) lt::setTop(*footerBar_, lt::top(*footerBar_) + change);
    return true;
}

void LTTextBarController::textEditorDidChange(LTTextEditor& editor) {
    postButton()->setEnabled(!editor.text().empty());
    if (draft_) draft_->changed();
}

void LTTextBarController::dismissPopupViewControllerAnimated(bool animated) {
    if (draft_) draft_->saveIfChanged();
    if (animated) {
        // Ending the editing slides the bar away.
        textEditor()->resignFirstResponder();
        return;
    }
    Ref<LTTextBarController> keep = self<LTTextBarController>();
    view()->removeFromSuperview();
    if (Ref<UIViewController> covered = lt::superController(*this)) {
        lt::setPopupViewController(*covered, nullptr);
        covered->viewWillAppear(false);
        covered->viewDidAppear(false);
    }
}

// --- Posting and cancelling --------------------------------------------------------

void LTTextBarController::post() {
    const std::string text = textEditor()->text();
    bool close = willPostText(text);
    if (Ref<LTTextBarDelegate> delegate = delegate_.lock())
        if (std::optional<bool> answer = delegate->textBarWillPostText(*this, text)) close = *answer;
    postButton()->setEnabled(false);
    if (close) {
        if (draft_) draft_->discard();
        textEditor_->setText("");
        dismissWithResult(nullptr, true);
    } else {
        // Posting is under way elsewhere: the text stays until it is sent,
        // so a failure loses nothing.
        showActivity(titleForActivity());
    }
}

void LTTextBarController::dismissWithResult(Ref<Object> result, bool) {
    result_ = std::move(result);
    if (draft_) draft_->discard();
    textEditor()->setText("");
    postButton()->setEnabled(false);
    dismissPopupViewControllerAnimated(true);
}

void LTTextBarController::failWithError(const std::string& error) {
    showActivity(std::nullopt);
    postButton()->setEnabled(!textEditor()->text().empty());
    const std::string message = titleForError(error);
    if (message.empty()) return;
    make<UIAlertView>(LTLocalizedString("Error"), message, Weak<UIAlertViewDelegate>(), LTLocalizedString("Ok"))->show();
}

bool LTTextBarController::willPostText(const std::string&) { return true; }

void LTTextBarController::cancel() {
    const std::string text = textEditor()->text();
    if (isEmptyOrWhitespace(text) || text == defaultText_) {
        dismissWithCancel();
        return;
    }
    auto alert = make<UIAlertView>(LTLocalizedString("Cancel"), LTLocalizedString("Are you sure you want to cancel?"),
                                   weakSelf<LTTextBarController>(), LTLocalizedString("Yes"),
                                   std::vector<std::string>{LTLocalizedString("No")});
    alert->setDestructiveButtonIndex(0);
    alert->show();
}

void LTTextBarController::alertViewClickedButtonAtIndex(UIAlertView&, long buttonIndex) {
    if (buttonIndex == 0) dismissWithCancel();
}

void LTTextBarController::dismissWithCancel() {
    Ref<LTTextBarController> keep = self<LTTextBarController>();
    if (draft_) draft_->discard();
    if (Ref<LTTextBarDelegate> delegate = delegate_.lock()) delegate->textBarDidCancel(*this);
    dismissPopupViewControllerAnimated(true);
}

// --- Saved state -------------------------------------------------------------------

bool LTTextBarController::persistView(Dictionary& state) {
    state.set("__important__", Value(true));
    if (Ref<LTBaseNavigator> navigator = LTNavigator::navigator())
        if (auto delegate = std::dynamic_pointer_cast<Object>(delegate_.lock()))
            if (std::optional<std::string> path = navigator->pathForObject(delegate))
                state.set("delegate", Value(*path));
    state.set("text", Value(textEditor_ ? textEditor_->text() : presetText_));
    if (const std::string& title = navigationItem()->title(); !title.empty()) state.set("title", Value(title));
    return LTPopupViewController::persistView(state);
}

void LTTextBarController::restoreView(const Dictionary& state) {
    LTPopupViewController::restoreView(state);
    if (const Value* title = state.find("title"); title && title->isString())
        navigationItem()->setTitle(std::string{title->string()});
    if (const Value* text = state.find("text"); text && text->isString()) presetText_ = std::string{text->string()};
    if (const Value* path = state.find("delegate"); path && path->isString())
        if (Ref<LTBaseNavigator> navigator = LTNavigator::navigator())
            if (auto delegate =
                    std::dynamic_pointer_cast<LTTextBarDelegate>(navigator->objectForPath(std::string{path->string()})))
                delegate_ = delegate;
}

} // namespace zd
