/*
 * Builds a link or a button around one piece of text: the new element takes the URL and the
 * sibling that follows it, then the text through addText().
 */
#include "lattice/text/LTStyledLinkNode.h"

namespace zd {

Ref<LTStyledLinkNode> LTStyledLinkNode::withText(std::string text, std::string url, Ref<LTStyledNode> next) {
    auto link = make<LTStyledLinkNode>(std::move(url), std::move(next));
    link->addText(std::move(text));
    return link;
}

Ref<LTStyledButtonNode> LTStyledButtonNode::withText(std::string text, std::string url, Ref<LTStyledNode> next) {
    auto button = make<LTStyledButtonNode>(std::move(url), std::move(next));
    button->addText(std::move(text));
    return button;
}

} // namespace zd
