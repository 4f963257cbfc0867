// LTTextEditor: a text entry that grows with its text.
//
// It starts as a single-line text field and, once the text needs a second
// line (or Return is pressed), swaps in a multi-line LTTextView holding the
// same text; it swaps back when the text fits one line again. It sizes
// itself between a minimum and a maximum number of lines (after asking its
// delegate, which may take the resizing over) and lets the text view
// scroll only once the maximum is reached. Across a swap its delegate sees
// one continuous editing period. A tap on the editor below its text takes
// the keys with the caret after the last character, as does
// beginEditingAtEnd. The body editor of the message composer.
#pragma once

#include "lattice/views/LTView.h"
#include "platform/ui/UIResponder.h"
#include "platform/ui/UITypes.h"

#include <string>

namespace zd {

class LTTextEditor;
class LTTextEditorInternal;
class LTTextView;
class UIColor;
class UIFont;
class UIScrollView;
class UITextField;

// All optional: the defaults allow everything and hear nothing.
class LTTextEditorDelegate {
public:
    virtual ~LTTextEditorDelegate() = default;
    virtual bool textEditorShouldBeginEditing(LTTextEditor&) { return true; }
    virtual bool textEditorShouldEndEditing(LTTextEditor&) { return true; }
    virtual void textEditorDidBeginEditing(LTTextEditor&) {}
    virtual void textEditorDidEndEditing(LTTextEditor&) {}
    virtual bool textEditorShouldChangeTextInRange(LTTextEditor&, NSRange, const std::string& /*replacement*/) {
        return true;
    }
    virtual void textEditorDidChange(LTTextEditor&) {}
    // The caret or the selection moved in the multi-line form and the text
    // stayed (an arrow key, Home or End, a tap, a range set in code), or an
    // arrow key found nowhere to take it (Down on the last line): the caret
    // where it stands is the one to show. An edit, which moves the caret
    // too, tells textEditorDidChange alone.
    virtual void textEditorDidMoveCaret(LTTextEditor&) {}
    // The height is about to change by that much; false to resize the
    // editor yourself.
    virtual bool textEditorShouldResizeBy(LTTextEditor&, CGFloat /*change*/) { return true; }
    virtual bool textEditorShouldReturn(LTTextEditor&) { return true; }
};

class LTTextEditor : public LTView {
public:
    explicit LTTextEditor(CGRect frame = CGRectZero);
    ~LTTextEditor() override;

    std::string text() const;
    void setText(const std::string& text);
    const std::string& placeholder() const;
    void setPlaceholder(const std::string& placeholder);
    const Ref<UIFont>& font() const;
    void setFont(const Ref<UIFont>& font);
    const Ref<UIColor>& textColor() const;
    void setTextColor(const Ref<UIColor>& color);

    int minNumberOfLines() const { return minNumberOfLines_; }
    void setMinNumberOfLines(int lines) { minNumberOfLines_ = lines; }
    int maxNumberOfLines() const { return maxNumberOfLines_; }
    void setMaxNumberOfLines(int lines) { maxNumberOfLines_ = lines; }
    bool isEditing() const { return editing_; }
    bool overflowed() const { return overflowed_; }
    bool autoresizesToText() const { return autoresizesToText_; }
    void setAutoresizesToText(bool autoresizes);
    bool showsExtraLine() const { return showsExtraLine_; }
    void setShowsExtraLine(bool shows) { showsExtraLine_ = shows; }
    // Not held.
    Ref<LTTextEditorDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const Ref<LTTextEditorDelegate>& delegate);

    // The keyboard settings, kept by the single-line field and copied to the
    // text view when it is made.
    UITextInputTraits& textInputTraits();
    bool isSecureTextEntry() const;
    void setSecureTextEntry(bool secure);

    // The inner views; the text view is made on first need.
    const Ref<UITextField>& textField() const { return textField_; }
    const Ref<LTTextView>& textView() const { return textView_; }
    // Whether the multi-line view is the one showing.
    bool isMultiline() const;

    // The height the text needs between the line limits, plus the editor's
    // margins; optionally whether it overflows the maximum and how many
    // lines it fills.
    CGFloat heightThatFits(bool* overflowed = nullptr, int* numberOfLines = nullptr) const;
    // Follows the text: switches forms and resizes.
    void constrainToText();
    // Keeps the cursor in sight in the scroll view that holds the editor,
    // by the least scroll; a container whose content fits it is scrolled
    // to its top.
    void scrollContainerToCursor(UIScrollView& container);
    // Takes the keys, the caret after the last character: where a tap on
    // the page below the text means to write on.
    void beginEditingAtEnd();

    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

private:
    friend class LTTextEditorInternal;
    void createTextView();
    // Shows the other form; where the editor was first responder, moves
    // that to the new form without the delegate seeing the editing period
    // end.
    void showForm(bool multiline, const std::string& text);
    void didChangeText(bool insertingLine);
    void didBeginEditing() { editing_ = true; }
    void didEndEditing() { editing_ = false; }

    Ref<LTTextEditorInternal> internal_;
    Ref<UITextField> textField_;
    Ref<LTTextView> textView_;
    int minNumberOfLines_ = 0;
    int maxNumberOfLines_ = 0;
    bool editing_ = false;
    bool overflowed_ = false;
    bool autoresizesToText_ = true;
    bool showsExtraLine_ = false;
    Weak<LTTextEditorDelegate> delegate_;
};

} // namespace zd
