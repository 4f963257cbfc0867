// UITextField: a one-line field the user types into.
//
// Tapping the field makes it first responder (the keyboard shows) when its
// delegate agrees and puts the caret where the tap lands; typed characters
// go in at the caret (at the end after setText), each offered to the
// delegate first as a replacement of a range counted in characters (code
// points); return asks the delegate and sends EditingDidEndOnExit. What
// comes in is held as valid UTF-8 without NUL (detail::editableText). The
// field draws its border style, its text (bullets when secure) or its
// placeholder, and a caret while editing. While it edits, its line is laid
// out as one paragraph, in the direction of its first letter that has one
// (a long one only where it shows around the caret, as the whole line shows
// it), and scrolled to keep the caret in sight (detail/FieldLine.h); the caret and
// the Left and Right keys follow the order the line shows, a caret after a
// typed letter or a tap on a letter's trailing half standing right after
// that letter; Home and End go to the text's start and end. Unless editing,
// a text too long for the field shows its end after "…". Views at its left
// and right (an icon, a title, a button) show by their modes; subclasses
// move the text and the side views by overriding the rect methods.
// Backspace in an empty field still asks the delegate, with an empty range
// at 0, so a field that keeps state beside its text (selected tokens)
// hears it.
#pragma once

#include "platform/graphics/StringDrawing.h"
#include "platform/ui/UIControl.h"

#include <memory>
#include <string>

namespace zd {

class UIFont;
class UITextField;

namespace detail {
class FieldLine;
}

enum UITextBorderStyle : int {
    UITextBorderStyleNone,
    UITextBorderStyleLine,
    UITextBorderStyleBezel,
    UITextBorderStyleRoundedRect,
};

enum UITextFieldViewMode : int {
    UITextFieldViewModeNever,
    UITextFieldViewModeWhileEditing,
    UITextFieldViewModeUnlessEditing,
    UITextFieldViewModeAlways,
};

inline constexpr const char* UITextFieldTextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
inline constexpr const char* UITextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
inline constexpr const char* UITextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

// Every message is optional; the should-messages allow by default.
class UITextFieldDelegate {
public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(UITextField&) { return true; }
    virtual void textFieldDidBeginEditing(UITextField&) {}
    virtual bool textFieldShouldEndEditing(UITextField&) { return true; }
    virtual void textFieldDidEndEditing(UITextField&) {}
    virtual bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField&, NSRange,
                                                                        const std::string& /*replacement*/) {
        return true;
    }
    virtual bool textFieldShouldClear(UITextField&) { return true; }
    virtual bool textFieldShouldReturn(UITextField&) { return true; }
};

class UITextField : public UIControl, public UIKeyInput {
public:
    UITextField();
    explicit UITextField(CGRect frame);
    ~UITextField() override;

    // Virtual so that a field that stands a proxy of its own between itself
    // and its owner's delegate can answer with the owner's.
    virtual Weak<UITextFieldDelegate> delegate() const { return delegate_; }
    virtual void setDelegate(Weak<UITextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::string& text() const { return text_; }
    virtual void setText(const std::string& text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(const std::string& placeholder);
    const Ref<UIFont>& font() const { return font_; }
    void setFont(const Ref<UIFont>& font);
    const Ref<UIColor>& textColor() const { return textColor_; }
    void setTextColor(const Ref<UIColor>& color);
    UITextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(UITextAlignment alignment);
    UITextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(UITextBorderStyle style);
    bool clearsOnBeginEditing() const { return clearsOnBeginEditing_; }
    void setClearsOnBeginEditing(bool clears) { clearsOnBeginEditing_ = clears; }
    UITextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(UITextFieldViewMode mode) { clearButtonMode_ = mode; }
    // Side views, shown by their modes; the field holds them as subviews.
    const Ref<UIView>& leftView() const { return leftView_; }
    void setLeftView(const Ref<UIView>& view);
    UITextFieldViewMode leftViewMode() const { return leftViewMode_; }
    void setLeftViewMode(UITextFieldViewMode mode);
    const Ref<UIView>& rightView() const { return rightView_; }
    void setRightView(const Ref<UIView>& view);
    UITextFieldViewMode rightViewMode() const { return rightViewMode_; }
    void setRightViewMode(UITextFieldViewMode mode);
    bool isEditing() const { return editing_; }
    // Shown in the keyboard's place and above it while the field edits.
    Ref<UIView> inputView() const override { return inputView_; }
    void setInputView(Ref<UIView> view) { inputView_ = std::move(view); }
    Ref<UIView> inputAccessoryView() const override { return inputAccessoryView_; }
    void setInputAccessoryView(Ref<UIView> view) { inputAccessoryView_ = std::move(view); }

    // The keyboard's traits are those of UIKeyInput; a secure field shows bullets.
    void setSecureTextEntry(bool secure) override;

    // Empties the field when the delegate agrees (the clear button).
    void clear();

    // In characters, at most the text's length.
    size_t caretPosition() const;
    void setCaretPosition(size_t position);

    // UIKeyInput.
    bool hasText() const override { return !text_.empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    // Left, Right, LineStart (also Up) and LineEnd (also Down).
    bool moveCaret(UITextCaretMovement movement) override;

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    // Asks the delegate first.
    bool becomeFirstResponder() override;
    bool canResignFirstResponder() const override;
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    void endTrackingWithTouch(UITouch& touch, UIEvent* event) override;

    // Where the text, the text while editing, the placeholder and the side
    // views go; the text areas leave room for side views that show.
    virtual CGRect textRectForBounds(CGRect bounds) const;
    virtual CGRect editingRectForBounds(CGRect bounds) const { return textRectForBounds(bounds); }
    virtual CGRect placeholderRectForBounds(CGRect bounds) const { return textRectForBounds(bounds); }
    virtual CGRect leftViewRectForBounds(CGRect bounds) const;
    virtual CGRect rightViewRectForBounds(CGRect bounds) const;
    void layoutSubviews() override;
    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }
    // The text shown: the text (bullets when secure), else the placeholder.
    std::string visibleText() const override;

private:
    // Replaces the characters in range after asking the delegate; a caret
    // after typed text leans back on it.
    bool replace(NSRange range, const std::string& replacement, bool typed = false);
    std::string shownText() const;
    // The caret's byte in the text, and a byte of the text in the shown one.
    size_t caretByte() const;
    size_t shownByte(size_t byte) const;
    // The characters before a byte (a character's start) of the text, and
    // the byte of a character, counted from the place last converted: a
    // caret moves a little at a time, in a text of any length.
    size_t characterOfByte(size_t byte) const;
    size_t byteOfCharacter(size_t position) const;
    // Brings the shown line up to the text and the caret; while not editing
    // it is only forgotten, unless `now`.
    void updateLine(bool now = false);
    // The same after the bytes [from, oldTo) of the shown text became
    // [from, newTo).
    void updateLine(size_t from, size_t oldTo, size_t newTo, bool now = false);
    bool showsSideView(const Ref<UIView>& view, UITextFieldViewMode mode) const;
    void placeSideViews();

    Weak<UITextFieldDelegate> delegate_;
    std::string text_;
    mutable size_t countedByte_ = 0, countedCharacters_ = 0; // the place last converted
    size_t caret_ = 0; // bytes
    bool leansBack_ = false;
    std::unique_ptr<detail::FieldLine> line_;
    std::string placeholder_;
    Ref<UIFont> font_;
    Ref<UIColor> textColor_;
    UITextAlignment textAlignment_ = UITextAlignment::Left;
    UITextBorderStyle borderStyle_ = UITextBorderStyleNone;
    UITextFieldViewMode clearButtonMode_ = UITextFieldViewModeNever;
    Ref<UIView> leftView_;
    Ref<UIView> rightView_;
    UITextFieldViewMode leftViewMode_ = UITextFieldViewModeNever;
    UITextFieldViewMode rightViewMode_ = UITextFieldViewModeNever;
    bool clearsOnBeginEditing_ = false;
    bool editing_ = false;
    Ref<UIView> inputView_;
    Ref<UIView> inputAccessoryView_;
};

} // namespace zd
