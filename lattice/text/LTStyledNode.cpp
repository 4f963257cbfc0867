#include "lattice/text/LTStyledNode.h"

#include "lattice/text/LTStyledElement.h"

#include <vector>

namespace zd {

LTStyledNode::~LTStyledNode() { dismantle(std::move(next_), std::move(children_)); }

void LTStyledNode::dismantle(Ref<LTStyledNode> first, Ref<LTStyledNode> second) {
    std::vector<Ref<LTStyledNode>> pending;
    if (first) pending.push_back(std::move(first));
    if (second) pending.push_back(std::move(second));
    while (!pending.empty()) {
        Ref<LTStyledNode> node = std::move(pending.back());
        pending.pop_back();
        // A node someone else still holds keeps its chains; only the last
        // owner's release would recurse.
        if (node.use_count() != 1) continue;
        if (node->next_) pending.push_back(std::move(node->next_));
        if (node->children_) pending.push_back(std::move(node->children_));
    }
}

void LTStyledNode::setNextSibling(Ref<LTStyledNode> node) {
    if (node == next_) return;
    next_ = std::move(node);
    if (next_) next_->parent_ = parent_;
}

std::string LTStyledNode::outerHTML() const {
    std::string out;
    for (const LTStyledNode* node = this; node; node = node->next_.get()) node->appendOwnHTML(out);
    return out;
}

void LTStyledTextNode::appendOwnHTML(std::string& out) const {
    // Escaped, so the markup reads back as the same text: a "<" or "&" the
    // post showed literally (or from CDATA) would otherwise turn into a tag
    // or an entity, and a carriage return into a line feed.
    for (char c : text_) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break;
        default: out += c;
        }
    }
}

Ref<LTStyledNode> LTStyledNode::findLastSibling(Ref<LTStyledNode> node) {
    while (node && node->next_) node = node->next_;
    return node;
}

} // namespace zd
