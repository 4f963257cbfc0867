/*
 * Has markup or plain text parsed into a chain of nodes, and keeps the frames and the height that
 * a layout made from it. A null rootFrame_ is the one sign that a layout is due: changing the
 * chain, font or width here clears it, and layoutIfNeeded() fills it again. A layout also lists
 * the images that lack a picture, which loadImages() settles from the cache or turns into requests
 * held in imageRequests_. A request that ends well or fails gives its node a picture, drops the
 * frames if the node is sized by it, and then tells the delegate.
 */
#include "lattice/text/LTStyledText.h"

#include "lattice/network/LTURLCache.h"
#include "lattice/network/LTURLResponse.h"
#include "lattice/text/LTStyledElement.h"
#include "lattice/text/LTStyledFrame.h"
#include "lattice/text/LTStyledImageNode.h"
#include "lattice/text/LTStyledLayout.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

#include <algorithm>
#include <cmath>

namespace zd {

namespace {

// The addresses an image in a post may load from: the web, and the
// application's own folders (resolved inside them by the cache).
bool isLoadableImageURL(std::string_view url) {
    auto startsWith = [&](std::string_view prefix) {
        return url.size() >= prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), url.begin(),
                          [](char p, char c) { return p == std::tolower(static_cast<unsigned char>(c)); });
    };
    return startsWith("http://") || startsWith("https://") || url.starts_with("bundle://") ||
           url.starts_with("documents://");
}

Ref<UIImage> brokenImage() { return UIImage::imageNamed(LTStyledText::BrokenImageName); }

} // namespace

LTStyledText::LTStyledText(Ref<LTStyledNode> rootNode) : rootNode_(std::move(rootNode)) {}

LTStyledText::~LTStyledText() {
    // The list is moved into a temporary because cancel() can lead back to requestDidCancelLoad(),
    // which erases from imageRequests_ and would upset a loop running over it.
    for (const auto& request : std::vector<Ref<LTURLRequest>>(std::move(imageRequests_))) request->cancel();
}

// ---- Making

Ref<LTStyledText> LTStyledText::fromParser(const LTStyledTextParser& parser) {
    // A parse that made no nodes gives nullptr, not an empty text, so callers of the factories
    // have to check the result.
    return parser.rootNode() ? make<LTStyledText>(parser.rootNode()) : nullptr;
}

Ref<LTStyledText> LTStyledText::textFromXHTML(std::string_view markup) { return textFromXHTML(markup, false, true); }

Ref<LTStyledText> LTStyledText::textFromXHTML(std::string_view markup, bool lineBreaks, bool urls) {
    LTStyledTextParser parser;
    parser.setParseLineBreaks(lineBreaks);
    parser.setParseURLs(urls);
    parser.parseXHTML(markup);
    return fromParser(parser);
}

Ref<LTStyledText> LTStyledText::textFromXHTML(std::string_view markup, bool lineBreaks, bool urls,
                                              std::uint32_t seed, std::optional<std::vector<LTPostImage>> zdImages,
                                              std::optional<std::string> affiliateSubID,
                                              std::optional<std::string> affiliateAPIKey,
                                              std::optional<std::string> forumURL) {
    // Every option is set before parseXHTML(), since that call builds the nodes and fromParser()
    // merely wraps the chain it finds.
    LTStyledTextParser parser;
    parser.setParseLineBreaks(lineBreaks);
    parser.setParseURLs(urls);
    parser.setSeed(seed);
    parser.setZdImages(std::move(zdImages));
    parser.setAffiliateSubID(std::move(affiliateSubID));
    parser.setAffiliateAPIKey(std::move(affiliateAPIKey));
    parser.setForumURL(std::move(forumURL));
    parser.parseXHTML(markup);
    return fromParser(parser);
}

Ref<LTStyledText> LTStyledText::textWithURLs(std::string_view text) { return textWithURLs(text, false); }

Ref<LTStyledText> LTStyledText::textWithURLs(std::string_view text, bool lineBreaks) {
    LTStyledTextParser parser;
    parser.setParseLineBreaks(lineBreaks);
    parser.setParseURLs(true);
    parser.parseText(text);
    return fromParser(parser);
}

// ---- Layout

void LTStyledText::setRootNode(Ref<LTStyledNode> node) {
    // There is no test for the same node, unlike in setFont() and setWidth(): setting the same
    // root again is a way to force a layout after its nodes were changed directly.
    rootNode_ = std::move(node);
    setNeedsLayout();
}

void LTStyledText::setFont(Ref<UIFont> font) {
    // Compares the font objects, not their contents: another object for an equal font still drops
    // the frames.
    if (font == font_) return;
    font_ = std::move(font);
    setNeedsLayout();
}

void LTStyledText::setWidth(CGFloat width) {
    if (width == width_) return;
    width_ = width;
    setNeedsLayout();
}

void LTStyledText::setNeedsLayout() {
    rootFrame_ = nullptr;
    height_ = 0;
}

void LTStyledText::layoutIfNeeded() {
    if (!rootFrame_) layoutFrames();
}

const Ref<LTStyledFrame>& LTStyledText::rootFrame() {
    layoutIfNeeded();
    return rootFrame_;
}

CGFloat LTStyledText::height() {
    layoutIfNeeded();
    return height_;
}

void LTStyledText::layoutFrames() {
    bool loadedAny = false;
    for (;;) {
        // Each pass uses a fresh layout object, so no line position or frame carries over from the
        // pass before.
        LTStyledLayout layout(rootNode_);
        layout.setWidth(width_);
        if (font_) layout.setFont(font_);
        layout.layout(rootNode_);
        rootFrame_ = layout.rootFrame();
        // Rounded up so the last line is not cut off: 40.2 becomes 41.
        height_ = std::ceil(layout.height());
        invalidImages_ = layout.takeInvalidImages();
        const ImageLoads loads = loadImages();
        // Summed over the passes: if the first sets a cached smiley and the second finds nothing
        // left to load, the delegate must still hear of the smiley.
        loadedAny = loadedAny || loads.loadedAny;
        // A picture the memory cache had gives its node a size the frames
        // lack; they are made again with it (it no longer waits, so once).
        if (!loads.resized) break;
    }
    // Told only after the loop, when the frames and height are final, so a delegate that asks for
    // height() at once gets the kept value.
    if (loadedAny) tellDelegate();
}

// A node without a width or a height of its own takes its picture's: until
// the picture is there the layout gave it none.
bool LTStyledText::isSizedByImage(const LTStyledImageNode& node) { return node.width() == 0 || node.height() == 0; }

bool LTStyledText::isLoading(const LTStyledImageNode& node) const {
    // A load is matched to its node by identity through the request's user info, so two nodes with
    // the same URL each count as their own load.
    return std::any_of(imageRequests_.begin(), imageRequests_.end(),
                       [&](const Ref<LTURLRequest>& request) { return request->userInfo().get() == &node; });
}

void LTStyledText::imageArrived(LTStyledImageNode& node, Ref<UIImage> image) {
    node.setImage(std::move(image));
    // Laid out without the picture's size, the text would draw it in none
    // and keep the height measured without it.
    if (isSizedByImage(node)) setNeedsLayout();
}

// ---- Images

void LTStyledText::setDelegate(const Ref<LTStyledTextDelegate>& delegate) {
    if (delegate == delegate_.lock()) return;
    // Stored before loadImages(), which looks at delegate_ to decide whether to load or to stop.
    // Setting nullptr therefore cancels the loads under way.
    delegate_ = delegate;
    const ImageLoads loads = loadImages();
    // The frames are dropped before the delegate is told, so that needsLayout() already answers
    // true inside its callback.
    if (loads.resized) setNeedsLayout();
    if (loads.loadedAny) tellDelegate();
}

void LTStyledText::stopLoadingImages() {
    for (const auto& request : std::vector<Ref<LTURLRequest>>(std::move(imageRequests_))) {
        // The node goes back on the waiting list, so a delegate set later starts its load again.
        if (auto node = std::dynamic_pointer_cast<LTStyledImageNode>(request->userInfo())) invalidImages_.push_back(node);
        request->cancel();
    }
    imageRequests_.clear();
}

// Takes each node the last layout listed and skips it, gives it a picture at once, or starts a
// request for it. It changes no frames: the caller acts on the returned flags, by another pass in
// layoutFrames() or by setNeedsLayout() in setDelegate().
LTStyledText::ImageLoads LTStyledText::loadImages() {
    ImageLoads loads;
    if (!delegate_.lock()) {
        stopLoadingImages();
        return loads;
    }
    if (invalidImages_.empty()) return loads;

    // Worked from a local list, so anything added to invalidImages_ meanwhile does not disturb the
    // loop and is kept for the next call.
    const std::vector<Weak<LTStyledImageNode>> waiting = std::move(invalidImages_);
    invalidImages_.clear();
    for (const auto& link : waiting) {
        Ref<LTStyledImageNode> node = link.lock();
        // A load under way goes on: a new layout (a picture that arrived
        // before it) must not start it over, nor twice.
        if (!node || node->URL().empty() || node->image() || isLoading(*node)) continue;
        Ref<UIImage> image;
        if (!isLoadableImageURL(node->URL())) image = brokenImage();
        else image = LTURLCache::sharedCache()->imageForURL(node->URL(), false);
        if (image) {
            node->setImage(std::move(image));
            loads.loadedAny = true;
            // A node of 0 by 20 counts as resized because its width comes from the picture; one of
            // 16 by 16 needs only a redraw.
            loads.resized = loads.resized || isSizedByImage(*node);
            continue;
        }
        // The request gets a weak reference to the text, as the text itself holds the request in
        // imageRequests_ and two strong ones would keep both alive.
        Ref<LTURLRequest> request = LTURLRequest::requestWithURL(node->URL(), weakSelf<LTStyledText>());
        request->setUserInfo(node);
        request->setResponse(make<LTURLImageResponse>());
        // Held from the start, so that it can be stopped while it waits
        // in the queue.
        imageRequests_.push_back(request);
        request->send();
    }
    return loads;
}

void LTStyledText::tellDelegate() {
    // The locked reference keeps the delegate alive until its callback returns.
    if (Ref<LTStyledTextDelegate> delegate = delegate_.lock()) delegate->styledTextNeedsDisplay(*this);
}

void LTStyledText::removeRequest(LTURLRequest& request) {
    std::erase_if(imageRequests_, [&](const Ref<LTURLRequest>& r) { return r.get() == &request; });
}

void LTStyledText::requestDidStartLoad(LTURLRequest& request) {
    // loadImages() has normally listed the request already; it is added only when absent, so the
    // list holds no duplicates.
    auto held = std::find_if(imageRequests_.begin(), imageRequests_.end(),
                             [&](const Ref<LTURLRequest>& r) { return r.get() == &request; });
    if (held == imageRequests_.end()) imageRequests_.push_back(request.self<LTURLRequest>());
}

void LTStyledText::requestDidFinishLoad(LTURLRequest& request) {
    auto node = std::dynamic_pointer_cast<LTStyledImageNode>(request.userInfo());
    auto response = std::dynamic_pointer_cast<LTURLImageResponse>(request.response());
    // A load that finishes without a usable image is treated like a failed one. The node is served
    // first, because removing the request may release its last owner; the delegate comes last,
    // when frames and list are up to date.
    if (node) imageArrived(*node, response && response->image() ? response->image() : brokenImage());
    removeRequest(request);
    tellDelegate();
}

void LTStyledText::requestDidFailLoadWithError(LTURLRequest& request, const Error&) {
    if (auto node = std::dynamic_pointer_cast<LTStyledImageNode>(request.userInfo())) imageArrived(*node, brokenImage());
    removeRequest(request);
    tellDelegate();
}

// The node gets no picture and the delegate is not told; stopLoadingImages() has itself put the
// node back on the waiting list.
void LTStyledText::requestDidCancelLoad(LTURLRequest& request) { removeRequest(request); }

// ---- Drawing and taps

void LTStyledText::drawAtPoint(CGPoint point, bool) {
    layoutIfNeeded();
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    context->saveGState();
    // Frames keep coordinates relative to the text: drawn at (10, 5), a frame at (0, 20) lands at
    // (10, 25). The saved state undoes the shift for whatever the caller draws next.
    context->translateCTM(point.x, point.y);
    LTStyledFrame::drawFrames(rootFrame_.get());
    context->restoreGState();
}

Ref<LTStyledFrame> LTStyledText::hitTest(CGPoint point) {
    layoutIfNeeded();
    return rootFrame_ ? rootFrame_->hitTest(point) : nullptr;
}

Ref<LTStyledFrame> LTStyledText::getFrameForNode(const LTStyledNode& node) {
    layoutIfNeeded();
    // Depth first over the frames, with an explicit stack.
    std::vector<LTStyledFrame*> pending;
    if (rootFrame_) pending.push_back(rootFrame_.get());
    while (!pending.empty()) {
        LTStyledFrame* frame = pending.back();
        pending.pop_back();
        // The next frame is pushed before the first child, so the child is popped first and frames
        // are visited in reading order. For a node cut into several pieces, the first piece is
        // thus the one returned.
        if (frame->nextFrame()) pending.push_back(frame->nextFrame().get());
        bool match = false;
        if (auto* text = dynamic_cast<LTStyledTextFrame*>(frame))
            match = text->node().get() == &node;
        else if (auto* image = dynamic_cast<LTStyledImageFrame*>(frame))
            match = image->imageNode().get() == &node;
        else if (dynamic_cast<LTStyledBoxFrame*>(frame))
            match = frame->element().get() == &node;
        if (match) return frame->self<LTStyledFrame>();
        if (frame->firstChildFrame()) pending.push_back(frame->firstChildFrame().get());
    }
    return nullptr;
}

// ---- The top-level chain

void LTStyledText::addChild(Ref<LTStyledNode> child) {
    // An append walks the whole top-level chain to find its end, so the cost grows with the number
    // of nodes.
    if (!rootNode_)
        rootNode_ = std::move(child);
    else
        LTStyledNode::findLastSibling(rootNode_)->setNextSibling(std::move(child));
    setNeedsLayout();
}

void LTStyledText::addText(std::string text) { addChild(make<LTStyledTextNode>(std::move(text))); }

void LTStyledText::insertChild(Ref<LTStyledNode> child, size_t index) {
    if (!child) return;
    if (index == 0 || !rootNode_) {
        // Only the child itself is inserted: siblings it already had after it are replaced by the
        // rest of this chain.
        child->setNextSibling(std::move(rootNode_));
        rootNode_ = std::move(child);
    } else {
        LTStyledNode* previous = rootNode_.get();
        // Stops at the node before the wanted place, or at the last one. With A and B, index 1
        // stops at A and inserts between them; index 5 stops at B and appends.
        for (size_t i = 1; i < index && previous->nextSibling(); ++i) previous = previous->nextSibling().get();
        // The child must take over the rest of the chain first: previous owns it, and would
        // release it on being given its new sibling.
        child->setNextSibling(previous->nextSibling());
        previous->setNextSibling(std::move(child));
    }
    setNeedsLayout();
}

Ref<LTStyledElement> LTStyledText::getElementByClassName(std::string_view className) const {
    return findElementByClassName(rootNode_, className);
}

std::string LTStyledText::description() const {
    return rootNode_ ? rootNode_->outerText() : std::string();
}

} // namespace zd
