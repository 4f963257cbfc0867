/*
 * Keeps a stack of graphics contexts for each thread and sends the rectangle helpers to its top
 * entry. Pushing a context or beginning an image context adds an entry, and the matching pop or
 * end removes it, so nested drawing returns to the context beneath. An image must be fetched
 * before its context is ended, while that entry is still on top. The screen scale is the one value
 * shared between threads.
 */
#include "platform/graphics/UIGraphics.h"

#include "platform/foundation/Log.h"
#include "platform/graphics/UIImage.h"

#include <atomic>
#include <vector>

namespace zd {

namespace {

struct Entry {
    Ref<CGContext> context;
    // Set by the Begin functions only; it lets End and the image getter reject a context pushed by
    // other code.
    bool imageContext = false;
};

std::vector<Entry>& contextStack() {
    thread_local std::vector<Entry> stack;
    return stack;
}

std::atomic<double> mainScreenScale{1.0};

} // namespace

CGContext* UIGraphicsGetCurrentContext() {
    auto& stack = contextStack();
    // Also nullptr when the top entry holds no context, so drawing is dropped instead of landing
    // in the context below.
    return stack.empty() ? nullptr : stack.back().context.get();
}

void UIGraphicsPushContext(Ref<CGContext> context) { contextStack().push_back({std::move(context), false}); }

void UIGraphicsPopContext() {
    auto& stack = contextStack();
    if (stack.empty()) {
        zlog("UIGraphicsPopContext: no context to pop");
        return;
    }
    stack.pop_back();
}

void UIGraphicsBeginImageContext(CGSize size) { UIGraphicsBeginImageContextWithOptions(size, false, 1.0); }

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale) {
    if (scale <= 0) scale = UIGraphicsMainScreenScale();
    Ref<CGContext> context = CGContext::createImageContext(size, opaque, scale);
    if (!context) zlog("UIGraphicsBeginImageContext: invalid size %gx%g", size.width, size.height);
    // An invalid size still pushes an entry so that the End call stays paired.
    contextStack().push_back({std::move(context), true});
}

Ref<UIImage> UIGraphicsGetImageFromCurrentImageContext() {
    auto& stack = contextStack();
    if (stack.empty() || !stack.back().imageContext || !stack.back().context) return nullptr;
    CGContext& context = *stack.back().context;
    Ref<CGImage> image = context.makeImage();
    if (!image) return nullptr;
    // Passing the scale on keeps the size in points: 200 pixels at scale 2 give 100 points.
    return UIImage::imageWithCGImage(std::move(image), context.scaleFactor(), UIImageOrientation::Up);
}

void UIGraphicsEndImageContext() {
    auto& stack = contextStack();
    if (stack.empty() || !stack.back().imageContext) {
        zlog("UIGraphicsEndImageContext: the current context is not an image context");
        return;
    }
    stack.pop_back();
}

CGFloat UIGraphicsMainScreenScale() { return mainScreenScale.load(); }
void UIGraphicsSetMainScreenScale(CGFloat scale) {
    // Ignoring other values keeps the stored scale positive, which the fallback for new image
    // contexts relies on.
    if (scale > 0) mainScreenScale.store(scale);
}

void UIRectFill(CGRect rect) {
    if (CGContext* c = UIGraphicsGetCurrentContext()) c->fillRect(rect);
}

void UIRectFillUsingBlendMode(CGRect rect, CGBlendMode mode) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    c->saveGState();
    c->setBlendMode(mode);
    c->fillRect(rect);
    c->restoreGState();
}

void UIRectFrame(CGRect rect) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    // The fill colour paints the one-point ring, as the platform does.
    c->beginPath();
    c->addRect(rect);
    CGRect inner = CGRectInset(rect, 1, 1);
    if (!CGRectIsNull(inner)) c->addRect(inner);
    // Even-odd filling leaves the doubly covered inside unpainted: a 10 by 10 rectangle keeps an 8
    // by 8 hole.
    c->eoFillPath();
}

void UIRectClip(CGRect rect) {
    if (CGContext* c = UIGraphicsGetCurrentContext()) c->clipToRect(rect);
}

} // namespace zd
