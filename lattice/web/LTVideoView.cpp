/*
 * Builds a small HTML page around one embedded player and loads it into the web view. Setting an
 * address formats the page at the current bounds and loads it, and each later layout runs a script
 * that resizes the player already there, so the page is not loaded again.
 */
#include "lattice/web/LTVideoView.h"

#include "core/codecs/TextCodecs.h"

#include <cstdio>

namespace zd {

namespace {

// Rounds to a whole number, so 140.0 becomes "140" and 104.6 becomes "105". The same text serves
// HTML attributes and script.
std::string points(CGFloat value) {
    char text[32];
    std::snprintf(text, sizeof text, "%0.0f", static_cast<double>(value));
    return text;
}

} // namespace

LTVideoView::LTVideoView() : UIWebView(DefaultFrame) {}

Ref<LTVideoView> LTVideoView::withURLPath(std::optional<std::string> urlPath) {
    auto view = make<LTVideoView>();
    view->setUrlPath(std::move(urlPath));
    return view;
}

std::string LTVideoView::pageForURLPath(const std::string& urlPath, CGSize size) {
    const std::string width = points(size.width), height = points(size.height);
    const std::string address = zd_stringByEscapingForHTML(urlPath);
    return "<html><head><meta name=\"viewport\" content=\"initial-scale=1.0, user-scalable=no, width=" + width +
           "\"/></head><body style=\"background:#fff;margin-top:0px;margin-left:0px\"><div><object width=\"" + width +
           "\" height=\"" + height + "\"><param name=\"movie\" value=\"" + address +
           "\"></param><param name=\"wmode\"value=\"transparent\"></param><embed id=\"yt\" src=\"" + address +
           "\" wmode=\"transparent\" width=\"" + width + "\" height=\"" + height + "\"></embed></object></div></body></html>";
}

void LTVideoView::setUrlPath(std::optional<std::string> urlPath) {
    urlPath_ = std::move(urlPath);
    if (!urlPath_) {
        loadHTMLString("&nbsp;", std::nullopt);
        return;
    }
    loadHTMLString(pageForURLPath(*urlPath_, bounds().size), std::nullopt);
}

void LTVideoView::layoutSubviews() {
    UIWebView::layoutSubviews();
    // The script finds the player through the id "yt" that pageForURLPath gives the embed, so the
    // two names must stay equal.
    evaluateJavaScript("yt.width = " + points(bounds().size.width) + "; yt.height = " + points(bounds().size.height));
}

} // namespace zd
