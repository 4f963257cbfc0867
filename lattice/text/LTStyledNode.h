// LTStyledNode: one node of styled text, the parsed form of a post body.
//
// A styled text is a chain of sibling nodes; elements (LTStyledElement.h)
// hold a chain of children of their own. A node owns the sibling after it
// and knows its parent without owning it. Long chains and deep trees are
// freed without recursion, so a hostile post cannot exhaust the stack when
// its text is dropped. LTStyledTextNode is a run of plain text.
#pragma once

#include "platform/foundation/Object.h"

#include <string>

namespace zd {

class LTStyledElement;

class LTStyledNode : public Object {
public:
    LTStyledNode() = default;
    explicit LTStyledNode(Ref<LTStyledNode> next) : next_(std::move(next)) {}
    ~LTStyledNode() override;

    const Ref<LTStyledNode>& nextSibling() const { return next_; }
    // A new sibling joins this node's parent.
    void setNextSibling(Ref<LTStyledNode> node);
    Ref<LTStyledElement> parentNode() const { return parent_.lock(); }
    void setParentNode(const Ref<LTStyledElement>& parent) { parent_ = parent; }

    // The node's own text: none for a plain node.
    virtual std::string outerText() const { return {}; }
    // Markup of this node and every sibling after it.
    std::string outerHTML() const;
    virtual std::string description() const { return {}; }

    // This node or its nearest parent that is a T; nullptr when none is.
    template <typename T> Ref<T> ancestorOrSelfWithClass() {
        Ref<LTStyledNode> node = self<LTStyledNode>();
        while (node) {
            if (auto match = std::dynamic_pointer_cast<T>(node)) return match;
            node = std::static_pointer_cast<LTStyledNode>(node->parentNode());
        }
        return nullptr;
    }

    // What a tap on the node does; most nodes do nothing.
    virtual void performDefaultAction() {}

    // The last node of the chain that starts at node.
    static Ref<LTStyledNode> findLastSibling(Ref<LTStyledNode> node);

protected:
    // This node's part of outerHTML(), without its siblings.
    virtual void appendOwnHTML(std::string&) const {}

private:
    friend class LTStyledElement;
    // Frees the chains a node owns one node at a time.
    static void dismantle(Ref<LTStyledNode> first, Ref<LTStyledNode> second);

    Ref<LTStyledNode> next_;
    Weak<LTStyledElement> parent_;
    Ref<LTStyledNode> children_; // an element's first child; here so freeing needs no cast
};

class LTStyledTextNode : public LTStyledNode {
public:
    LTStyledTextNode() = default;
    explicit LTStyledTextNode(std::string text, Ref<LTStyledNode> next = nullptr)
        : LTStyledNode(std::move(next)), text_(std::move(text)) {}

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }

    std::string outerText() const override { return text_; }
    std::string description() const override { return text_; }

protected:
    void appendOwnHTML(std::string& out) const override;

private:
    std::string text_;
};

} // namespace zd
