#include "lattice/text/LTStyledImageNode.h"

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
    // Only what the quoted value cannot hold as it is is escaped, with
    // references every reader knows, so the markup reads back to the same
    // address: the reader would keep a named entity such as "&ndash;" as
    // written, and would make a raw tab or line break a space.
    out += "<img src=\"";
    for (char c : url_) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default: out += c;
        }
    }
    out += "\"/>";
}

} // namespace zd
