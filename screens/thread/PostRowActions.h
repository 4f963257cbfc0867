// PostRowActions: what the post rows ask of the screen that shows them.
//
// The thread screen (and the message screens) derive from it. The post
// cell's button bar sends its buttons' actions without a target up the
// responder chain, from the bar over the table to the first responder of
// this class; the tick and the thread table delegate ask the screen the
// same way. Every member has a default that does nothing.
#pragma once

#include <cstdint>

namespace zd {

class UIButton;

class PostRowActions {
public:
    virtual ~PostRowActions() = default;

    // 0 a thread, 1 an article, 2 a conversation.
    virtual long threadType() const { return 0; }
    // Whether a page is on its way: a pull then starts no second load.
    virtual bool isLoading() const { return false; }
    // Loads the page shown again.
    virtual void reloadPressed() {}
    // Keeps or drops the post from the set ticked for moderation.
    virtual void queueThreadSelected(std::int64_t /*postID*/, bool /*selected*/) {}

    // The bar's buttons; each sender's tag is the post id.
    virtual void replyClicked(UIButton*) {}
    virtual void editClicked(UIButton*) {}
    virtual void likeClicked(UIButton*) {}
    virtual void reportClicked(UIButton*) {}
    virtual void shareClicked(UIButton*) {}
};

} // namespace zd
