/*
 * Shows a styled text and lets its links, buttons and pictures be tapped. A touch is hit-tested
 * against the text's frames; the element found is lit through the style sheet and remembered, then
 * opened when the touch ends, unless a host view above the label takes that over. The text carries
 * its own layout width, which others may change while measuring, so the label fits it to its
 * bounds again before layout and drawing. The lit frame and the cached accessibility elements
 * depend on that layout and are dropped when the width changes.
 */
#include "lattice/views/LTStyledTextLabel.h"

#include "lattice/style/LTStyleSheet.h"
#include "lattice/text/LTStyledElement.h"
#include "lattice/text/LTStyledFrame.h"
#include "lattice/text/LTStyledImageNode.h"
#include "lattice/text/LTStyledLinkNode.h"
#include "lattice/views/LTSheetValues.h"
#include "lattice/views/LTContentLinks.h"
#include "platform/graphics/UIColor.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/UIPasteboard.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITouch.h"

namespace zd {

namespace {

// These are the states passed to the style sheet with a selector. Unlighting looks the same
// selector up again in the normal state, so no earlier style has to be saved.
constexpr unsigned kNormalState = 0;
constexpr unsigned kHighlightedState = 1;

// The style-sheet name a lit element uses: its class name, "linkText:" for
// a link without one; none for what cannot be lit.
std::optional<std::string> highlightSelector(const LTStyledElement& element) {
    const auto& name = element.className();
    if ((!name || name->empty()) && dynamic_cast<const LTStyledLinkNode*>(&element)) return std::string("linkText:");
    // Only a name with a colon is taken as a selector that can be looked up by state. A link whose
    // class has no colon therefore gets no highlight, and is not remembered for the end of the
    // touch either.
    if (!name || name->find(':') == std::string::npos) return std::nullopt;
    return *name;
}

// Links and buttons carry addresses that come from the content, so they go through
// LTOpenContentURL and its rules instead of their own default action.
void openNode(LTStyledElement& node) {
    if (auto* link = dynamic_cast<LTStyledLinkNode*>(&node))
        LTOpenContentURL(link->URL());
    else if (auto* button = dynamic_cast<LTStyledButtonNode*>(&node))
        LTOpenContentURL(button->URL());
    else
        node.performDefaultAction();
}

} // namespace

LTStyledTextLabel::LTStyledTextLabel(CGRect frame) : UIView(frame) {
    font_ = LTSheet().font();
    setBackgroundColor(LTSheet().backgroundColor());
    // Redraw mode makes a change of bounds repaint the label instead of stretching what was drawn
    // before.
    setContentMode(UIViewContentModeRedraw);
}

LTStyledTextLabel::~LTStyledTextLabel() {
    if (text_ && text_->delegate().get() == this) text_->setDelegate(nullptr);
}

// The lit frame, the lit node and the accessibility elements all belong to the outgoing text, so
// they go before the swap. The new text takes the label's font and reports back to the label as
// its delegate. Null is allowed and leaves the label without text.
void LTStyledTextLabel::setText(Ref<LTStyledText> text) {
    if (text == text_) return;
    if (text_) text_->setDelegate(nullptr);
    highlightedFrame_ = nullptr;
    highlightedNode_ = nullptr;
    accessibilityElements_.reset();
    text_ = std::move(text);
    if (text_) {
        text_->setFont(font_);
        text_->setDelegate(self<LTStyledTextLabel>());
    }
    setNeedsLayout();
    setNeedsDisplay();
}

std::string LTStyledTextLabel::html() const { return text_ ? text_->description() : std::string(); }

void LTStyledTextLabel::setHtml(std::string_view markup) { setText(LTStyledText::textFromXHTML(markup)); }

void LTStyledTextLabel::setFont(Ref<UIFont> font) {
    if (font == font_) return;
    font_ = std::move(font);
    if (text_) text_->setFont(font_);
    setNeedsLayout();
}

// The sheet's colour is fetched on first use and kept from then on. Setting a null colour makes
// the next read fetch it again.
const Ref<UIColor>& LTStyledTextLabel::textColor() {
    if (!textColor_) textColor_ = LTSheet().textColor();
    return textColor_;
}

void LTStyledTextLabel::setTextColor(Ref<UIColor> color) {
    if (color == textColor_) return;
    textColor_ = std::move(color);
    setNeedsDisplay();
}

const Ref<UIColor>& LTStyledTextLabel::highlightedTextColor() {
    if (!highlightedTextColor_) highlightedTextColor_ = LTSheet().highlightedTextColor();
    return highlightedTextColor_;
}

// A node given here is only recorded; no frame changes its style. Null takes the full path
// instead, which restores the normal style of a lit frame and tells the host.
void LTStyledTextLabel::setHighlightedNode(Ref<LTStyledElement> node) {
    if (node)
        highlightedNode_ = std::move(node);
    else
        setHighlightedFrame(nullptr);
}

void LTStyledTextLabel::copy() {
    if (text_ && text_->rootNode()) {
        std::string plain;
        // The top-level nodes are joined with nothing between them. Without a text or a root node
        // the pasteboard keeps what it had.
        for (LTStyledNode* node = text_->rootNode().get(); node; node = node->nextSibling().get())
            plain += node->outerText();
        UIPasteboard::generalPasteboard()->setValueForPasteboardType(Value(plain), "public.utf8-plain-text");
    }
}

// A change that leaves the layout valid needs only the repaint; the rest is for a text whose size
// may have changed.
void LTStyledTextLabel::styledTextNeedsDisplay(LTStyledText& text) {
    setNeedsDisplay();
    if (!text.needsLayout()) return;
    // A picture came in at a size of its own: the text is taller or shorter
    // than what was sized to it. The views around lay out again, and a
    // table measures its rows again, on the next pass of the loop: the
    // picture may come while the table is measuring (a layout of the text
    // found it in the memory cache), and several come one after another.
    accessibilityElements_.reset();
    setNeedsLayout();
    if (remeasurePending_) return;
    // The flag folds several pictures arriving before the timer fires into one pass. The timer
    // holds the label weakly, so a label released in the meantime is simply skipped.
    remeasurePending_ = true;
    Timer::scheduled(0.0, false, [weak = weakSelf<LTStyledTextLabel>()](Timer&) {
        if (auto label = weak.lock()) label->remeasureContainers();
    });
}

void LTStyledTextLabel::remeasureContainers() {
    // Cleared before the work starts, so a picture that arrives during the measuring can schedule
    // another pass.
    remeasurePending_ = false;
    for (UIView* view = superviewPointer(); view; view = view->superviewPointer()) {
        view->setNeedsLayout();
        if (auto* table = dynamic_cast<UITableView*>(view)) {
            // An empty update block makes the table ask for its row heights again without
            // reloading the cells. The walk ends at this nearest table.
            table->beginUpdates();
            table->endUpdates();
            break;
        }
    }
}

std::string LTStyledTextLabel::visibleText() const { return html(); }

void LTStyledTextLabel::layoutSubviews() { fitTextToBounds(); }

void LTStyledTextLabel::fitTextToBounds() {
    if (!text_) return;
    // Bounds 320 wide with side insets of 10 and 10 leave 300 for the text.
    CGFloat width = bounds().size.width - (contentInset_.left + contentInset_.right);
    // The second test catches a text that already has the right width but was lit at another: lit
    // at 300, measured by a table at 280, then shown in a label that also leaves 280. The widths
    // agree, yet the lit frame dates from the layout at 300.
    if (width != text_->width() || (highlightedFrame_ && width != highlightWidth_)) {
        // The lit frame belongs to the old layout (a row height measured at
        // a new width may already have laid the text out again).
        setHighlightedNode(nullptr);
        accessibilityElements_.reset();
    }
    text_->setWidth(width);
}

// The offered size is ignored. The answer rests on the width the text already has, so whoever
// measures must set that first. A text of 300 by 48 with insets of 10 all round gives 320 by 68.
CGSize LTStyledTextLabel::sizeThatFits(CGSize) const {
    if (!text_) return CGSizeMake(contentInset_.left + contentInset_.right, contentInset_.top + contentInset_.bottom);
    text_->layoutIfNeeded();
    return CGSizeMake(text_->width() + contentInset_.left + contentInset_.right,
                      text_->height() + contentInset_.top + contentInset_.bottom);
}

void LTStyledTextLabel::drawRect(CGRect rect) {
    if (!text_) return;
    // A row height measured since the last layout may have laid the shared
    // text out at the table's width: it is drawn at the label's own.
    fitTextToBounds();
    (highlighted_ ? highlightedTextColor() : textColor())->setFill();
    text_->drawAtPoint(CGPointMake(rect.origin.x + contentInset_.left, rect.origin.y + contentInset_.top), highlighted_);
}

// Searched afresh on each call, since the label may move to another parent. The nearest matching
// ancestor wins, and the pointer is not owned.
LTLinkTapHost* LTStyledTextLabel::host() const {
    for (UIView* view = superviewPointer(); view; view = view->superviewPointer())
        if (auto* host = dynamic_cast<LTLinkTapHost*>(view)) return host;
    return nullptr;
}

void LTStyledTextLabel::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    if (text_ && !touches.empty()) {
        CGPoint point = touches.front()->locationInView(this);
        // Frames are laid out from the text's own corner, so the insets come off first: with
        // insets of 10, a touch at (25, 18) tests (15, 8). A miss leaves the highlight as it was.
        point.x -= contentInset_.left;
        point.y -= contentInset_.top;
        if (auto frame = text_->hitTest(point)) setHighlightedFrame(frame);
    }
    UIView::touchesBegan(touches, event);
}

void LTStyledTextLabel::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    // With a host above, nothing opens here; the host learned from setHighlightedLabel which label
    // is lit.
    if (!host() && highlightedNode_) {
        // This extra reference keeps the node alive if opening it leads to a new text being set on
        // the label.
        auto node = highlightedNode_;
        openNode(*node);
        setHighlightedNode(nullptr);
    }
    UIView::touchesEnded(touches, event);
}

// A frame lights its element, and null puts out the one that is lit. A frame that cannot be
// resolved to an element, or an element without a selector, leaves the highlight unchanged.
void LTStyledTextLabel::setHighlightedFrame(const Ref<LTStyledFrame>& hit) {
    // A run of text lights the element it belongs to, from its first frame.
    Ref<LTStyledFrame> frame = hit;
    if (frame && !cast<LTStyledBoxFrame>(frame) && !cast<LTStyledImageFrame>(frame)) {
        auto element = frame->element();
        frame = element && text_ ? text_->getFrameForNode(*element) : nullptr;
        if (!frame) return;
    }
    if (frame && frame == highlightedFrame_) return;
    if (!frame && !highlightedFrame_) return;
    LTLinkTapHost* tableHost = host();
    // When putting out, the frame to work on is the one lit earlier, so both directions share the
    // selector lookup below.
    Ref<LTStyledFrame> affected = frame ? frame : Ref<LTStyledFrame>(highlightedFrame_);

    if (auto image = cast<LTStyledImageFrame>(affected)) {
        // Pictures act on touch-down and are never lit.
        if (frame)
            if (auto node = image->imageNode()) {
                node->performDefaultAction();
                // Tells the host that this touch has already had its effect, since no highlighted
                // label will be reported for it.
                if (tableHost) tableHost->touchActed();
            }
        return;
    }
    auto element = affected->element();
    auto selector = element ? highlightSelector(*element) : std::nullopt;
    if (!selector) return;

    auto sheet = LTStyleSheet::globalStyleSheet();
    if (frame) {
        setStyleForFrame(sheet->styleWithSelector(*selector, kHighlightedState), frame);
        highlightedFrame_ = cast<LTStyledBoxFrame>(frame);
        highlightedNode_ = element;
        // Remembered so that fitTextToBounds can tell when the lit frame comes from a layout at
        // another width.
        highlightWidth_ = text_->width();
        if (tableHost) tableHost->setHighlightedLabel(self<LTStyledTextLabel>());
    } else {
        setStyleForFrame(sheet->styleWithSelector(*selector, kNormalState), highlightedFrame_);
        highlightedFrame_ = nullptr;
        highlightedNode_ = nullptr;
        if (tableHost) tableHost->setHighlightedLabel(nullptr);
    }
    setNeedsDisplay();
}

// For a link over three lines touched on the third, the walk goes back to the first piece and then
// styles all three. Inline frames are tested first because the box branch styles a single frame.
void LTStyledTextLabel::setStyleForFrame(const Ref<LTStyle>& style, const Ref<LTStyledFrame>& frame) {
    if (auto piece = cast<LTStyledInlineFrame>(frame)) {
        // A link broken over lines lights as a whole.
        while (auto previous = piece->inlinePreviousFrame()) piece = previous;
        for (; piece; piece = piece->inlineNextFrame()) piece->setStyle(style);
    } else if (auto box = cast<LTStyledBoxFrame>(frame)) {
        box->setStyle(style);
    }
}

const std::vector<Ref<UIAccessibilityElement>>& LTStyledTextLabel::accessibilityElements() const {
    // An unset cache means not built yet, while an empty list is a valid result for a label
    // without text, so that case is not rebuilt on every query.
    if (!accessibilityElements_) {
        accessibilityElements_.emplace();
        if (text_) {
            text_->layoutIfNeeded();
            // Converting to a null view gives window coordinates; the text frames are shifted by
            // this origin.
            CGPoint origin = convertPointToView(CGPointZero, nullptr);
            for (auto node = text_->rootNode(); node; node = node->nextSibling()) addAccessibilityElements(node, origin);
        }
    }
    return *accessibilityElements_;
}

long LTStyledTextLabel::accessibilityElementCount() const {
    return static_cast<long>(accessibilityElements().size());
}

Ref<UIAccessibilityElement> LTStyledTextLabel::accessibilityElementAtIndex(long index) const {
    const auto& elements = accessibilityElements();
    // An index out of range, negative ones included, answers null.
    return index >= 0 && index < static_cast<long>(elements.size()) ? elements[index] : nullptr;
}

// Matches by identity, not by label or frame, and answers -1 for an element that is not in the
// current list.
long LTStyledTextLabel::indexOfAccessibilityElement(const UIAccessibilityElement& element) const {
    const auto& elements = accessibilityElements();
    for (size_t i = 0; i < elements.size(); ++i)
        if (elements[i].get() == &element) return static_cast<long>(i);
    return -1;
}

// Appends to the cache in document order, so the list must exist before the first call. A link
// becomes a single element with its whole text and is not descended into; other elements are
// walked child by child.
void LTStyledTextLabel::addAccessibilityElements(const Ref<LTStyledNode>& node, CGPoint origin) const {
    auto& elements = *accessibilityElements_;
    auto add = [&](UIAccessibilityTraits traits, std::string label, CGRect frame) {
        auto element = make<UIAccessibilityElement>(const_cast<LTStyledTextLabel*>(this)->self<UIView>());
        element->setAccessibilityTraits(traits);
        element->setAccessibilityLabel(std::move(label));
        element->setAccessibilityFrame(CGRectOffset(frame, origin.x, origin.y));
        elements.push_back(std::move(element));
    };
    if (auto* link = dynamic_cast<LTStyledLinkNode*>(node.get())) {
        auto frame = text_->getFrameForNode(*link);
        // A link without a frame in the layout still gets an element, with an empty rectangle.
        add(UIAccessibilityTraitLink, link->outerText(), frame ? frame->bounds() : CGRectZero);
        return;
    }
    if (dynamic_cast<LTStyledTextNode*>(node.get())) {
        // One element per line: a frame that starts left of the group's
        // left edge begins a new line.
        auto run = cast<LTStyledTextFrame>(text_->getFrameForNode(*node));
        if (!run) return;
        CGRect group = run->bounds();
        std::string label;
        for (; run; run = cast<LTStyledTextFrame>(run->nextFrame())) {
            CGRect bounds = run->bounds();
            if (bounds.origin.x < group.origin.x) {
                add(UIAccessibilityTraitStaticText, std::move(label), group);
                group = bounds;
                // The string was moved from just above and its contents are unspecified, so it is
                // cleared before the next line's text is added.
                label.clear();
            } else {
                group = CGRectUnion(group, bounds);
            }
            label += run->text();
        }
        // The loop adds a group only when it meets the next one, so the last group is still
        // waiting here.
        add(UIAccessibilityTraitStaticText, std::move(label), group);
        return;
    }
    if (auto* element = dynamic_cast<LTStyledElement*>(node.get()))
        for (auto child = element->firstChild(); child; child = child->nextSibling())
            addAccessibilityElements(child, origin);
}

} // namespace zd
