// UITextView: a scrolling, multi-line text the user edits.
//
// A tap makes an editable text view first responder (the keyboard shows,
// with its notifications) when its delegate agrees and puts the caret where
// it lands; a tap below the last line puts the caret at the end. Typing
// replaces the selection at the caret, Backspace removes the selection or
// the character before the caret, and Return inserts a line break; each
// change is first offered to the delegate as a replacement of a range
// counted in characters (code points). Each paragraph is set in the
// direction of its first letter that has one, as a label's is, and stands
// at its start (the right for right-to-left); the caret, the selection,
// taps and the Left and Right keys follow the text as it shows, in visual
// order. The text wraps at words to the view's width, the content grows
// with it, and the view scrolls so the caret stays in sight.
//
// The caret shows where the place it stands at has its strong caret, but
// after a letter typed, or a tap on the trailing half of a letter, it
// leans back on that letter: it shows at the letter's trailing edge,
// whichever way the letter runs (Latin typed into Arabic shows the caret
// right after the Latin), and after End on a line that wraps inside a
// word, past its last letter, it leans back on that letter on that line.
// Any other move (the arrows, Home, a selection set) shows it at the
// strong caret again; the arrows step from where it shows, and out of a
// character as a reader sees it that an edit made around the caret.
#pragma once

#include "platform/graphics/StringDrawing.h"
#include "platform/ui/UIScrollView.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace zd {

class UIFont;
class UITextView;

namespace detail {
class TextViewLayout;
}

inline constexpr const char* UITextViewTextDidBeginEditingNotification = "UITextViewTextDidBeginEditingNotification";
inline constexpr const char* UITextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";
inline constexpr const char* UITextViewTextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";

// Every message is optional; the should-messages allow by default.
class UITextViewDelegate : public UIScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(UITextView&) { return true; }
    virtual void textViewDidBeginEditing(UITextView&) {}
    virtual bool textViewShouldEndEditing(UITextView&) { return true; }
    virtual void textViewDidEndEditing(UITextView&) {}
    virtual bool textViewShouldChangeTextInRangeReplacementText(UITextView&, NSRange, const std::string& /*text*/) {
        return true;
    }
    virtual void textViewDidChange(UITextView&) {}
    virtual void textViewDidChangeSelection(UITextView&) {}
};

class UITextView : public UIScrollView, public UIKeyInput {
public:
    UITextView();
    explicit UITextView(CGRect frame);
    ~UITextView() override;

    Weak<UITextViewDelegate> delegate() const { return textDelegate_; }
    // Also the scroll view's delegate.
    void setDelegate(Weak<UITextViewDelegate> delegate);

    // The text as the view holds it: valid UTF-8 with no NUL (a NUL or a
    // broken byte given to it is held as U+FFFD, as a label shows it), so
    // what it lays out, counts and tells its delegate is one text.
    const std::string& text() const { return text_; }
    // Replaces the text without asking the delegate; the caret goes to the end.
    void setText(const std::string& text);
    const Ref<UIFont>& font() const { return font_; }
    void setFont(const Ref<UIFont>& font);
    const Ref<UIColor>& textColor() const { return textColor_; }
    void setTextColor(const Ref<UIColor>& color);
    UITextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(UITextAlignment alignment);
    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    bool isEditing() const { return editing_; }

    // In characters; a zero length is the caret. Clamped to the text, and
    // never inside a CR LF (a caret there stands before the CR).
    NSRange selectedRange() const { return selection_; }
    void setSelectedRange(NSRange range);
    // Scrolls the least distance that shows the range's end.
    void scrollRangeToVisible(NSRange range);
    // The strong caret's rectangle for a character index, in content
    // coordinates: where a caret placed there shows (the drawn caret may
    // lean back from it, above).
    CGRect caretRectForPosition(size_t index) const;
    // The lines the text takes at the view's width (an empty last
    // paragraph, after a final line break, is one); after an edit in a long
    // paragraph, off by the lines the view has not settled yet (it does on
    // the main loop, and its content size follows).
    size_t numberOfLines() const;

    // UIKeyInput.
    bool hasText() const override { return !text_.empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    // By a place on screen, to the line above or below at the x a run of
    // Up and Down started at, or to the start or end of the shown line; a
    // selection collapses.
    bool moveCaret(UITextCaretMovement movement) override;

    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool canResignFirstResponder() const override;
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

    void layoutSubviews() override;
    void setFrame(CGRect frame) override;
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }
    std::string visibleText() const override { return text_; }

protected:
    // The lines an edit left to settle have settled to another count: a
    // view that sizes itself to its lines follows.
    virtual void linesDidSettle() {}
    // The time the view settles them by, a few milliseconds of the main
    // loop at a time: the system's monotonic clock.
    virtual std::chrono::steady_clock::time_point settlingNow() const { return std::chrono::steady_clock::now(); }

private:
    // Replaces the characters in range after asking the delegate; the
    // caret after the replacement leans back on its last letter if asked.
    bool replace(NSRange range, const std::string& replacement, bool leanBack);
    // The range within the text, never starting or ending inside a CR LF.
    NSRange clampedRange(NSRange range) const;
    void textDidChange();
    void relayout();
    // After the bytes [from, oldTo) became [from, newTo): only the
    // paragraphs the change touched are laid out again, so a keystroke in a
    // long draft costs what its own paragraph does.
    void relayoutChange(size_t from, size_t oldTo, size_t newTo);
    // Lays out, a piece at a time on the main loop, the lines an edit left
    // to settle (TextViewLayout.h); the content's height follows.
    void settleLater();
    // How many lines show at once.
    size_t linesThatShow() const;
    CGSize contentSizeOfLines() const;
    void sizeToLines();
    CGFloat wrapWidth() const;
    CGRect caretRectForByte(size_t byte, bool leansBack = false) const;
    // The caret place nearest to a point in the view's content, and
    // whether it leans back on the letter the point fell on.
    struct Hit {
        size_t byte;
        bool leansBack;
    };
    Hit byteAtPoint(CGPoint point) const;
    // Whether the caret shows leaning back (above): only a caret, not a selection.
    bool caretShowsLeaningBack() const { return caretLeansBack_ && selection_.length == 0; }
    // Between characters (as the view's ranges count) and bytes of the text.
    size_t byteOfCharacter(size_t character) const;
    size_t characterOfByte(size_t byte) const;

    Weak<UITextViewDelegate> textDelegate_;
    std::string text_;
    size_t characters_ = 0; // in the text
    // A character and the byte it starts at, the last converted: a long
    // text is counted from there, near the caret, not from its start.
    struct Known {
        size_t character = 0, byte = 0;
    };
    mutable Known known_;
    Ref<UIFont> font_;
    Ref<UIColor> textColor_;
    UITextAlignment textAlignment_ = UITextAlignment::Left;
    NSRange selection_;
    bool caretLeansBack_ = false;
    // Where a run of Up and Down presses started, as the caret showed then;
    // none once anything else moves the caret.
    std::optional<double> verticalX_;
    // Mutable: carets and taps make the layouts they read when they need them.
    std::unique_ptr<detail::TextViewLayout> layout_;
    bool settling_ = false; // a piece is queued
    bool editable_ = true;
    bool editing_ = false;
};

} // namespace zd
