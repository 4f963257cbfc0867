/*
 * Children form a singly linked chain: children_ owns its head, while lastChild_ only refers
 * weakly to its tail. addChild and replaceChild keep both ends and the parent links in step,
 * because the next append starts from the tail. Class-name search and outerText walk the chain
 * here, while description and the markup ask just the first child.
 */
#include "lattice/text/LTStyledElement.h"

#include "lattice/style/LTStyle.h"

#include <vector>

namespace zd {

void LTStyledElement::addChild(Ref<LTStyledNode> child) {
    if (!child) return;
    const Ref<LTStyledElement> me = self<LTStyledElement>();
    for (LTStyledNode* node = child.get(); node; node = node->nextSibling().get()) node->setParentNode(me);
    // The tail is looked up before child is moved into the chain, since the move leaves child
    // empty.
    Ref<LTStyledNode> last = findLastSibling(child);
    if (Ref<LTStyledNode> previous = lastChild(); children_ && previous)
        previous->setNextSibling(std::move(child));
    else
        children_ = std::move(child);
    lastChild_ = last;
}

void LTStyledElement::addText(std::string text) { addChild(make<LTStyledTextNode>(std::move(text))); }

void LTStyledElement::replaceChild(const Ref<LTStyledNode>& oldChild, Ref<LTStyledNode> newChild) {
    if (!oldChild) return;
    LTStyledNode* previous = nullptr;
    for (LTStyledNode* node = children_.get(); node; previous = node, node = node->nextSibling().get()) {
        if (node != oldChild.get()) continue;
        // Held before the link is cut, as oldChild may be the sole owner of the rest of the chain.
        Ref<LTStyledNode> after = oldChild->nextSibling();
        oldChild->setNextSibling(nullptr);
        oldChild->setParentNode(nullptr);
        Ref<LTStyledNode> linked = after;
        if (newChild) {
            newChild->setParentNode(self<LTStyledElement>());
            // Overwrites any link newChild had, so one node goes in, not a chain as with addChild.
            newChild->setNextSibling(after);
            linked = newChild;
        }
        // With nothing after oldChild the tail changes: removing B from A, B makes A the tail.
        if (!after) lastChild_ = newChild ? newChild : (previous ? previous->self<LTStyledNode>() : nullptr);
        // oldChild may be a reference to this very link, as firstChild() returns one, so the link
        // changes last.
        if (previous)
            previous->setNextSibling(std::move(linked));
        else
            children_ = std::move(linked);
        return;
    }
}

Ref<LTStyledElement> findElementByClassName(const Ref<LTStyledNode>& first, std::string_view className) {
    // An explicit stack: markup nests deeply.
    std::vector<LTStyledNode*> pending;
    if (first) pending.push_back(first.get());
    while (!pending.empty()) {
        LTStyledNode* node = pending.back();
        pending.pop_back();
        // The sibling goes under the first child on the stack, so A holding B, followed by C, is
        // visited as A, B, C.
        if (node->nextSibling()) pending.push_back(node->nextSibling().get());
        if (auto* element = dynamic_cast<LTStyledElement*>(node)) {
            if (element->className() && *element->className() == className) return element->self<LTStyledElement>();
            if (element->firstChild()) pending.push_back(element->firstChild().get());
        }
    }
    return nullptr;
}

Ref<LTStyledElement> LTStyledElement::getElementByClassName(std::string_view className) const {
    return findElementByClassName(children_, className);
}

std::string LTStyledElement::outerText() const {
    std::string text;
    for (const LTStyledNode* node = children_.get(); node; node = node->nextSibling().get()) text += node->outerText();
    return text;
}

std::string LTStyledElement::description() const { return children_ ? children_->description() : std::string(); }

void LTStyledElement::appendOwnHTML(std::string& out) const {
    if (children_)
        out += "<div>" + children_->outerHTML() + "</div>";
    else
        out += "<div/>";
}

} // namespace zd
