// LTStyledLinkNode and LTStyledButtonNode: the elements a reader taps to
// open an address.
//
// A link flows with the text and is drawn in the style sheet's link style
// unless it names its own; a button is an inline block. Neither opens
// anything itself: the view that shows the text finds the node under the
// tap and opens its URL through the navigator.
#pragma once

#include "lattice/text/LTStyledElement.h"

namespace zd {

class LTStyledLinkNode : public LTStyledInline {
public:
    LTStyledLinkNode() = default;
    explicit LTStyledLinkNode(std::string url, Ref<LTStyledNode> next = nullptr)
        : LTStyledInline(std::move(next)), url_(std::move(url)) {}
    // A link whose one child is a text node with `text`.
    static Ref<LTStyledLinkNode> withText(std::string text, std::string url, Ref<LTStyledNode> next = nullptr);

    const std::string& URL() const { return url_; }
    void setURL(std::string url) { url_ = std::move(url); }
    bool highlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

    std::string description() const override { return "<" + LTStyledInline::description() + ">"; }

private:
    std::string url_;
    bool highlighted_ = false;
};

class LTStyledButtonNode : public LTStyledInlineBlock {
public:
    LTStyledButtonNode() = default;
    explicit LTStyledButtonNode(std::string url, Ref<LTStyledNode> next = nullptr)
        : LTStyledInlineBlock(std::move(next)), url_(std::move(url)) {}
    static Ref<LTStyledButtonNode> withText(std::string text, std::string url, Ref<LTStyledNode> next = nullptr);

    const std::string& URL() const { return url_; }
    void setURL(std::string url) { url_ = std::move(url); }
    bool highlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

    std::string description() const override { return "<" + LTStyledInlineBlock::description() + ">"; }

private:
    std::string url_;
    bool highlighted_ = false;
};

} // namespace zd
