// LTStyledTextLabel: shows a styled text and makes its links, buttons and
// pictures touchable.
//
// A finger on a link lights the whole link (every piece when it breaks
// over lines) with the style sheet's highlighted style for its class;
// lifting it opens the link, unless the label sits in a view that takes
// link taps over (the table view opens the link of a tapped row itself). A
// touch on a picture runs its action at once. The label lays the text out
// to its own width, copies its plain text, and describes its links and
// lines as accessibility elements. A picture of the text that arrives at a
// size of its own lays out the views around again (a table measures its
// rows again, on the next pass of the loop), so the row grows to show it.
#pragma once

#include "lattice/text/LTStyledText.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/UIAccessibility.h"
#include "platform/ui/UIView.h"

#include <optional>
#include <vector>

namespace zd {

class LTStyle;
class LTStyledBoxFrame;
class LTStyledElement;
class LTStyledFrame;
class LTStyledTextLabel;
class UIColor;
class UIFont;

// A view that opens the links of the labels inside it itself; a label tells
// it which label has a lit link (null when none has).
class LTLinkTapHost {
public:
    virtual ~LTLinkTapHost() = default;
    virtual void setHighlightedLabel(const Ref<LTStyledTextLabel>& label) = 0;
    // The touch under way has already opened something on touch-down (a
    // picture): when it ends it must not also act as a tap on the row.
    virtual void touchActed() {}
};

class LTStyledTextLabel : public UIView, public LTStyledTextDelegate {
public:
    explicit LTStyledTextLabel(CGRect frame = CGRectZero);
    ~LTStyledTextLabel() override;

    const Ref<LTStyledText>& text() const { return text_; }
    void setText(Ref<LTStyledText> text);
    // The text's plain text; setting parses markup.
    std::string html() const;
    void setHtml(std::string_view markup);
    const Ref<UIFont>& font() const { return font_; }
    void setFont(Ref<UIFont> font);
    // Unset, the sheet's colours, kept from first use.
    const Ref<UIColor>& textColor();
    void setTextColor(Ref<UIColor> color);
    const Ref<UIColor>& highlightedTextColor();
    void setHighlightedTextColor(Ref<UIColor> color) { highlightedTextColor_ = std::move(color); }
    // Stored only; the layout does not align.
    UITextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(UITextAlignment alignment) { textAlignment_ = alignment; }
    UIEdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(UIEdgeInsets inset) { contentInset_ = inset; }
    // The whole text drawn highlighted, as in a selected row.
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

    const Ref<LTStyledElement>& highlightedNode() const { return highlightedNode_; }
    // A node is only held; null clears the highlight.
    void setHighlightedNode(Ref<LTStyledElement> node);
    const Ref<LTStyledBoxFrame>& highlightedFrame() const { return highlightedFrame_; }

    // Puts the plain text on the general pasteboard.
    void copy();

    // One element per link and per line of text, built on first request.
    const std::vector<Ref<UIAccessibilityElement>>& accessibilityElements() const;
    long accessibilityElementCount() const override;
    Ref<UIAccessibilityElement> accessibilityElementAtIndex(long index) const override;
    long indexOfAccessibilityElement(const UIAccessibilityElement& element) const override;

    void styledTextNeedsDisplay(LTStyledText& text) override;

    void layoutSubviews() override;
    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }
    std::string visibleText() const override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

private:
    void setHighlightedFrame(const Ref<LTStyledFrame>& frame);
    void setStyleForFrame(const Ref<LTStyle>& style, const Ref<LTStyledFrame>& frame);
    LTLinkTapHost* host() const;
    void addAccessibilityElements(const Ref<LTStyledNode>& node, CGPoint origin) const;
    // The text changed its size: the views around, up to a table, lay out
    // again.
    void remeasureContainers();
    // Lays the text out at the label's width, less its insets.
    void fitTextToBounds();

    Ref<LTStyledText> text_;
    Ref<UIColor> textColor_;
    Ref<UIColor> highlightedTextColor_;
    Ref<UIFont> font_;
    UITextAlignment textAlignment_ = UITextAlignment::Left;
    UIEdgeInsets contentInset_{};
    bool highlighted_ = false;
    Ref<LTStyledElement> highlightedNode_;
    Ref<LTStyledBoxFrame> highlightedFrame_;
    // The text's width when the frame was lit: a new layout drops the frame.
    CGFloat highlightWidth_ = 0;
    mutable std::optional<std::vector<Ref<UIAccessibilityElement>>> accessibilityElements_;
    bool remeasurePending_ = false;
};

} // namespace zd
