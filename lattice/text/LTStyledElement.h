// LTStyledElement: a node of styled text that holds other nodes, and the
// kinds of element the layout tells apart.
//
// An element's children are the chain from firstChild(); each child knows
// the element as its parent. The element names its style by className()
// (a style of the global style sheet) or carries one of its own in
// styleNode(), which wins. Blocks start on a new line and stack; inline
// elements flow with the text; a line-break node is an empty block that
// forces a new line. Bold, italic and link elements pick their font from
// the layout when their style names none.
#pragma once

#include "lattice/text/LTStyledNode.h"

#include <optional>
#include <string>
#include <string_view>

namespace zd {

class LTStyle;

class LTStyledElement : public LTStyledNode {
public:
    using LTStyledNode::LTStyledNode;

    // An element of kind T whose one child is a text node with `text`.
    template <typename T = LTStyledElement>
    static Ref<T> withText(std::string text, Ref<LTStyledNode> next = nullptr) {
        auto element = make<T>(std::move(next));
        element->addText(std::move(text));
        return element;
    }

    const Ref<LTStyledNode>& firstChild() const { return children_; }
    Ref<LTStyledNode> lastChild() const { return lastChild_.lock(); }
    const std::optional<std::string>& className() const { return className_; }
    void setClassName(std::optional<std::string> name) { className_ = std::move(name); }
    const Ref<LTStyle>& styleNode() const { return styleNode_; }
    void setStyleNode(Ref<LTStyle> style) { styleNode_ = std::move(style); }

    // Appends the node and the chain behind it.
    void addChild(Ref<LTStyledNode> child);
    void addText(std::string text);
    // Puts newChild where oldChild was; a null newChild removes oldChild.
    void replaceChild(const Ref<LTStyledNode>& oldChild, Ref<LTStyledNode> newChild);
    // Depth first, this element's children and their descendants.
    Ref<LTStyledElement> getElementByClassName(std::string_view className) const;

    std::string outerText() const override;
    std::string description() const override;

protected:
    void appendOwnHTML(std::string& out) const override;

private:
    Weak<LTStyledNode> lastChild_;
    std::optional<std::string> className_;
    Ref<LTStyle> styleNode_;
};

class LTStyledBlock : public LTStyledElement {
public:
    using LTStyledElement::LTStyledElement;
};

class LTStyledLineBreakNode : public LTStyledBlock {
public:
    using LTStyledBlock::LTStyledBlock;
};

class LTStyledInline : public LTStyledElement {
public:
    using LTStyledElement::LTStyledElement;
};

class LTStyledInlineBlock : public LTStyledElement {
public:
    using LTStyledElement::LTStyledElement;
};

class LTStyledBoldNode : public LTStyledInline {
public:
    using LTStyledInline::LTStyledInline;
    std::string description() const override { return "*" + LTStyledInline::description() + "*"; }
};

class LTStyledItalicNode : public LTStyledInline {
public:
    using LTStyledInline::LTStyledInline;
    std::string description() const override { return "/" + LTStyledInline::description() + "/"; }
};

// The depth-first search of a chain and its descendants for the first
// element whose class name is `className`.
Ref<LTStyledElement> findElementByClassName(const Ref<LTStyledNode>& first, std::string_view className);

} // namespace zd
