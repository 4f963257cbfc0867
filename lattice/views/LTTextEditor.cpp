#include "lattice/views/LTTextEditor.h"

#include "lattice/style/LTColorAdditions.h"
#include "lattice/views/LTTextView.h"
#include "platform/foundation/DelayedPerform.h"
#include "platform/graphics/HardBreak.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITouch.h"

#include <cmath>
#include <limits>

namespace zd {

// Turns the events of both inner views into the editor's delegate calls,
// and hides the begin and end events of a form switch.
class LTTextEditorInternal : public Object, public UITextFieldDelegate, public UITextViewDelegate {
public:
    explicit LTTextEditorInternal(LTTextEditor* editor) : editor_(editor) {}

    bool ignoreBeginAndEnd() const { return ignoreBeginAndEnd_; }
    void setIgnoreBeginAndEnd(bool ignore) { ignoreBeginAndEnd_ = ignore; }
    void setDelegate(const Ref<LTTextEditorDelegate>& delegate) { delegate_ = delegate; }
    // The editor is going away; late calls find nothing.
    void detach() { editor_ = nullptr; }

    bool shouldBegin() {
        if (ignoreBeginAndEnd_ || !editor_) return true;
        auto delegate = delegate_.lock();
        return !delegate || delegate->textEditorShouldBeginEditing(*editor_);
    }
    bool shouldEnd() {
        if (ignoreBeginAndEnd_ || !editor_) return true;
        auto delegate = delegate_.lock();
        return !delegate || delegate->textEditorShouldEndEditing(*editor_);
    }
    void didBegin() {
        if (ignoreBeginAndEnd_ || !editor_) return;
        editor_->didBeginEditing();
        if (auto delegate = delegate_.lock()) delegate->textEditorDidBeginEditing(*editor_);
    }
    void didEnd() {
        if (ignoreBeginAndEnd_ || !editor_) return;
        editor_->didEndEditing();
        if (auto delegate = delegate_.lock()) delegate->textEditorDidEndEditing(*editor_);
    }
    bool shouldChange(NSRange range, const std::string& replacement) {
        auto delegate = delegate_.lock();
        return !delegate || !editor_ || delegate->textEditorShouldChangeTextInRange(*editor_, range, replacement);
    }
    // A long paragraph's lines settled after an edit: the height follows.
    void linesSettled() {
        if (editor_ && editor_->autoresizesToText_) editor_->constrainToText();
    }
    void changed() {
        if (!editor_) return;
        editor_->didChangeText(false);
        if (auto delegate = delegate_.lock()) delegate->textEditorDidChange(*editor_);
    }
    bool mayReturn() {
        auto delegate = delegate_.lock();
        return !delegate || !editor_ || delegate->textEditorShouldReturn(*editor_);
    }

    bool textViewShouldBeginEditing(UITextView&) override { return shouldBegin(); }
    bool textViewShouldEndEditing(UITextView&) override { return shouldEnd(); }
    void textViewDidBeginEditing(UITextView&) override { didBegin(); }
    void textViewDidEndEditing(UITextView&) override { didEnd(); }
    bool textViewShouldChangeTextInRangeReplacementText(UITextView&, NSRange range, const std::string& text) override {
        if (text == "\n" && !mayReturn()) return false;
        editPending_ = shouldChange(range, text);
        return editPending_;
    }
    void textViewDidChange(UITextView&) override {
        editPending_ = false;
        changed();
    }
    // The text view tells the caret an edit left before the edit itself:
    // the delegate hears of that one as the change.
    void textViewDidChangeSelection(UITextView&) override {
        if (!editPending_) caretMoved();
    }
    void caretMoved() {
        if (!editor_) return;
        if (auto delegate = delegate_.lock()) delegate->textEditorDidMoveCaret(*editor_);
    }

    bool textFieldShouldBeginEditing(UITextField&) override { return shouldBegin(); }
    bool textFieldShouldEndEditing(UITextField&) override { return shouldEnd(); }
    void textFieldDidBeginEditing(UITextField&) override { didBegin(); }
    void textFieldDidEndEditing(UITextField&) override { didEnd(); }
    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField&, NSRange range,
                                                                const std::string& replacement) override {
        if (!shouldChange(range, replacement)) return false;
        // The field takes the change after this answer; the next pass of the
        // loop sees the new text.
        Weak<LTTextEditorInternal> weak = self<LTTextEditorInternal>();
        performAfterDelay(this, 0, [weak] {
            if (auto internal = weak.lock()) internal->changed();
        });
        return true;
    }
    bool textFieldShouldReturn(UITextField&) override {
        if (!mayReturn()) return false;
        if (!editor_) return true;
        editor_->didChangeText(true);
        if (auto delegate = delegate_.lock()) delegate->textEditorDidChange(*editor_);
        return true;
    }

    // Ends the quiet period of a form switch on the next pass of the loop.
    void stopIgnoringSoon() {
        Weak<LTTextEditorInternal> weak = self<LTTextEditorInternal>();
        performAfterDelay(this, 0, [weak] {
            if (auto internal = weak.lock()) internal->setIgnoreBeginAndEnd(false);
        });
    }

    ~LTTextEditorInternal() override { cancelPreviousPerformRequestsWithTarget(this); }

private:
    LTTextEditor* editor_;
    bool ignoreBeginAndEnd_ = false;
    // Between an edit of the text view allowed and its being told.
    bool editPending_ = false;
    Weak<LTTextEditorDelegate> delegate_;
};

namespace {
constexpr CGFloat kWidthMargin = 31;
constexpr CGFloat kHeightMargin = 18;
// The text view is this much narrower than the editor.
constexpr CGFloat kTextViewWidthInset = 16;
} // namespace

LTTextEditor::LTTextEditor(CGRect frame) : LTView(frame) {
    internal_ = make<LTTextEditorInternal>(this);
    textField_ = make<UITextField>();
    textField_->setDelegate(internal_);
    addSubview(textField_);
}

LTTextEditor::~LTTextEditor() { internal_->detach(); }

void LTTextEditor::createTextView() {
    if (textView_) return;
    textView_ = make<LTTextView>();
    textView_->setDelegate(internal_);
    textView_->setLinesSettledHandler([internal = Weak<LTTextEditorInternal>(internal_)] {
        if (const Ref<LTTextEditorInternal> editor = internal.lock()) editor->linesSettled();
    });
    textView_->setCaretStayedHandler([internal = Weak<LTTextEditorInternal>(internal_)] {
        if (const Ref<LTTextEditorInternal> editor = internal.lock()) editor->caretMoved();
    });
    textView_->setEditable(true);
    textView_->setBackgroundColor(UIColor::clearColor());
    textView_->setScrollsToTop(false);
    textView_->setShowsHorizontalScrollIndicator(false);
    textView_->setContentInset(UIEdgeInsets{-6, 0, -6, 0});
    textView_->setAutoresizesToText(autoresizesToText_);
    textView_->setFont(textField_->font());
    textView_->setTextColor(textField_->textColor());
    textView_->setAutocapitalizationType(textField_->autocapitalizationType());
    textView_->setAutocorrectionType(textField_->autocorrectionType());
    textView_->setEnablesReturnKeyAutomatically(textField_->enablesReturnKeyAutomatically());
    textView_->setKeyboardAppearance(textField_->keyboardAppearance());
    textView_->setKeyboardType(textField_->keyboardType());
    textView_->setReturnKeyType(textField_->returnKeyType());
    textView_->setSecureTextEntry(textField_->isSecureTextEntry());
    textView_->setHidden(true);
    addSubview(textView_);
    setNeedsLayout();
}

bool LTTextEditor::isMultiline() const { return textView_ && !textView_->isHidden(); }

std::string LTTextEditor::text() const { return isMultiline() ? textView_->text() : textField_->text(); }

void LTTextEditor::setText(const std::string& text) {
    textField_->setText(text);
    if (textView_) textView_->setText(text);
    if (autoresizesToText_) constrainToText();
}

const std::string& LTTextEditor::placeholder() const { return textField_->placeholder(); }
void LTTextEditor::setPlaceholder(const std::string& placeholder) { textField_->setPlaceholder(placeholder); }
const Ref<UIFont>& LTTextEditor::font() const { return textField_->font(); }
void LTTextEditor::setFont(const Ref<UIFont>& font) { textField_->setFont(font); }
const Ref<UIColor>& LTTextEditor::textColor() const { return textField_->textColor(); }
void LTTextEditor::setTextColor(const Ref<UIColor>& color) { textField_->setTextColor(color); }
UITextInputTraits& LTTextEditor::textInputTraits() { return *textField_; }
bool LTTextEditor::isSecureTextEntry() const { return textField_->isSecureTextEntry(); }
void LTTextEditor::setSecureTextEntry(bool secure) { textField_->setSecureTextEntry(secure); }

void LTTextEditor::setAutoresizesToText(bool autoresizes) {
    autoresizesToText_ = autoresizes;
    if (textView_) textView_->setAutoresizesToText(autoresizes);
}

void LTTextEditor::setDelegate(const Ref<LTTextEditorDelegate>& delegate) {
    delegate_ = delegate;
    internal_->setDelegate(delegate);
}

CGFloat LTTextEditor::heightThatFits(bool* overflowed, int* numberOfLines) const {
    const Ref<UIFont>& font = textField_->font();
    CGFloat line = ltLineHeight(*font);
    CGFloat minHeight = minNumberOfLines_ * line;
    CGFloat maxHeight = maxNumberOfLines_ * line;

    const std::string& shown = textField_->isHidden() && textView_ ? textView_->text() : textField_->text();
    CGFloat height = 0;
    if (isMultiline() && !shown.empty() && textView_->font() == font &&
        textView_->bounds().size.width == bounds().size.width - kTextViewWidthInset) {
        // The text view has wrapped the text at the editor's width: its
        // lines are those shown (as a label's measure counts them, and the
        // empty one after a final line break too), and a long draft is not
        // measured again for every key.
        height = CGFloat(textView_->numberOfLines()) * font->lineHeight();
    } else {
        // An empty editor is as tall as one line of text.
        std::string_view text = shown.empty() ? std::string_view("M") : std::string_view(shown);
        height = sizeWithFontConstrainedToSizeLineBreakMode(
                     text, font, CGSizeMake(bounds().size.width - kWidthMargin, std::numeric_limits<CGFloat>::max()),
                     UILineBreakMode::WordWrap)
                     .height;
        if (hardBreakBefore(text, text.size())) height += line;
    }
    if (showsExtraLine_) height += line;

    if (overflowed) *overflowed = maxNumberOfLines_ > 0 && height > maxHeight;
    // Lines are counted in the measuring's own line spacing: the one-point
    // taller line height would count two measured lines as one, and the
    // editor would never grow.
    if (numberOfLines) *numberOfLines = static_cast<int>(std::lround(height / font->lineHeight()));
    height = std::max(height, minHeight);
    if (maxNumberOfLines_ > 0) height = std::min(height, maxHeight);
    return height + kHeightMargin;
}

void LTTextEditor::showForm(bool multiline, const std::string& text) {
    if (multiline) createTextView();
    // The caret moves to the new form only from the old one: text set on
    // an editor nobody types into leaves the keys where they are (with
    // another field, or down under a sheet).
    const bool focused = textField_->isFirstResponder() || (textView_ && textView_->isFirstResponder());
    // Quiet from here: hiding the view that has the keyboard already ends
    // its editing.
    internal_->setIgnoreBeginAndEnd(true);
    textField_->setHidden(multiline);
    textView_->setHidden(!multiline);
    if (multiline)
        textView_->setText(text);
    else
        textField_->setText(text);
    if (focused && multiline)
        textView_->becomeFirstResponder();
    else if (focused)
        textField_->becomeFirstResponder();
    internal_->stopIgnoringSoon();
}

void LTTextEditor::constrainToText() {
    int lines = 0;
    CGFloat height = heightThatFits(&overflowed_, &lines);
    CGFloat change = height - frame().size.height;

    if (lines > 1 && !textField_->isHidden())
        showForm(true, textField_->text());
    else if (lines == 1 && textField_->isHidden())
        showForm(false, textView_->text());

    if (textView_) {
        textView_->setOverflowed(overflowed_);
        textView_->setScrollEnabled(overflowed_);
    }

    if (frame().size.height != 0 && change != 0) {
        auto delegate = delegate_.lock();
        if (!delegate || delegate->textEditorShouldResizeBy(*this, change)) {
            CGRect frame = this->frame();
            frame.size.height += change;
            setFrame(frame);
        }
    }
}

void LTTextEditor::didChangeText(bool insertingLine) {
    if (insertingLine) {
        std::string text = textField_->text();
        text.push_back('\n');
        showForm(true, text);
    }
    if (autoresizesToText_) constrainToText();
}

void LTTextEditor::scrollContainerToCursor(UIScrollView& container) {
    // What fits is never scrolled off.
    if (container.contentSize().height <= container.bounds().size.height) {
        container.scrollRectToVisible(CGRectMake(0, 0, 1, 1), false);
        return;
    }
    CGRect caret;
    if (isMultiline()) {
        // Where the caret lies depends on the lines as wrapped at the
        // editor's present width (a turn has just changed it).
        layoutIfNeeded();
        textView_->layoutIfNeeded();
        const NSRange selection = textView_->selectedRange();
        caret = textView_->convertRectToView(textView_->caretRectForPosition(selection.location + selection.length),
                                             &container);
    } else {
        // The field's one line is at its top; the rest of it is the
        // editor's empty lines.
        caret = textField_->convertRectToView(CGRectMake(0, 0, 2, font()->lineHeight()), &container);
    }
    container.scrollRectToVisible(caret, false);
}

void LTTextEditor::beginEditingAtEnd() {
    if (isMultiline()) {
        textView_->becomeFirstResponder();
        size_t characters = 0;
        for (char c : textView_->text())
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
        textView_->setSelectedRange(NSMakeRange(characters, 0));
    } else {
        textField_->becomeFirstResponder();
        textField_->setCaretPosition(textField_->text().size());
    }
}

// The editor's own area, outside the field or text view: below its text.
void LTTextEditor::touchesEnded(const UITouchSet& touches, UIEvent*) {
    if (touches.empty() || !CGRectContainsPoint(bounds(), touches.front()->locationInView(this))) return;
    beginEditingAtEnd();
}

bool LTTextEditor::becomeFirstResponder() {
    return isMultiline() ? textView_->becomeFirstResponder() : textField_->becomeFirstResponder();
}

bool LTTextEditor::resignFirstResponder() {
    return isMultiline() ? textView_->resignFirstResponder() : textField_->resignFirstResponder();
}

CGSize LTTextEditor::sizeThatFits(CGSize size) const { return CGSizeMake(size.width, heightThatFits()); }

void LTTextEditor::layoutSubviews() {
    LTView::layoutSubviews();
    CGSize size = bounds().size;
    const CGFloat wrappedAt = textView_ ? textView_->bounds().size.width : 0;
    if (textView_) textView_->setFrame(CGRectMake(0, 9, size.width - kTextViewWidthInset, size.height - 14));
    textField_->setFrame(CGRectMake(9, 9, size.width - 25, size.height - 14));
    // The text view wraps its lines at its width only once it has it (a
    // text set before, or a turn): the editor takes the height they need,
    // where a measure of the text stood in for them, so that what lies
    // below the text view's last line (the caret at the end of a long
    // quote) lies on the editor.
    if (autoresizesToText_ && isMultiline() && textView_->bounds().size.width != wrappedAt) constrainToText();
}

} // namespace zd
