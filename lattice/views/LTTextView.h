// LTTextView: the multi-line half of the growing text editor.
//
// While it follows its text's height it keeps the end of the text in sight
// once the text has overflowed the editor's maximum, and stays at the top
// before that. A secure entry draws bullets, as the single-line field does.
// An arrow key that leaves the caret where it was is told to the editor,
// whose owner shows the caret.
#pragma once

#include "platform/ui/UITextView.h"

#include <functional>
#include <utility>

namespace zd {

class LTTextView : public UITextView {
public:
    using UITextView::UITextView;

    bool autoresizesToText() const { return autoresizesToText_; }
    void setAutoresizesToText(bool autoresizes) { autoresizesToText_ = autoresizes; }
    bool overflowed() const { return overflowed_; }
    void setOverflowed(bool overflowed) { overflowed_ = overflowed; }
    // Called when the lines a long paragraph's edit left to settle settle
    // to another count, after the edit was told: the editor's height
    // follows them.
    void setLinesSettledHandler(std::function<void()> handler) { linesSettled_ = std::move(handler); }
    // Called when an arrow key, Home or End left the selection as it was
    // (nothing lies that way), which the delegate does not hear of: this
    // view does not scroll, and the one that holds it shows the caret.
    void setCaretStayedHandler(std::function<void()> handler) { caretStayed_ = std::move(handler); }

    bool moveCaret(UITextCaretMovement movement) override;

    void setContentOffset(CGPoint offset) override;
    void setContentOffset(CGPoint offset, bool animated) override;

    void setSecureTextEntry(bool secure) override;
    void drawRect(CGRect rect) override;
    std::string visibleText() const override;

protected:
    void linesDidSettle() override;

private:
    CGPoint constrainedOffset(CGPoint offset) const;
    std::string bullets() const;

    bool autoresizesToText_ = false;
    bool overflowed_ = false;
    std::function<void()> linesSettled_;
    std::function<void()> caretStayed_;
};

} // namespace zd
