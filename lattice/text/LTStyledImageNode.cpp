#include "lattice/text/LTStyledImageNode.h"

#include "core/codecs/TextCodecs.h"
#include "lattice/network/LTURLCache.h"
#include "lattice/text/detail/TextMetrics.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/UIImage.h"

namespace zd {

LTStyledImageNode::LTStyledImageNode(std::string url) {
    const CGFloat side = detail::textIsPad() ? 180 : 90;
    width_ = side;
    height_ = side;
    setURL(std::move(url));
}

void LTStyledImageNode::setURL(std::string url) {
    if (url == url_) return;
    url_ = std::move(url);
    image_ = url_.empty() ? nullptr : LTURLCache::sharedCache()->imageForURL(url_, false);
}

void LTStyledImageNode::performDefaultAction() {
    if (url_.empty()) return;
    NotificationCenter::defaultCenter().post(ThumbnailClickedNotificationPrefix + std::to_string(seed_),
                                             self<Object>(), Value(originalURL_.empty() ? url_ : originalURL_));
}

void LTStyledImageNode::appendOwnHTML(std::string& out) const {
    // Escaped, so the markup reads back to the same address.
    out += "<img src=\"" + zd_stringByEscapingForHTML(url_) + "\"/>";
}

} // namespace zd
