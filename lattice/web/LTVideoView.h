// LTVideoView: a small web view that embeds the video player of an address.
//
// The page it writes holds one embedded player sized to the view; when the
// view changes size a script resizes the player with it. The address is
// HTML-escaped before it goes into the page, so a quote or a tag in it
// cannot close the attribute and add markup of its own.
#pragma once

#include "platform/ui/UIWebView.h"

#include <optional>
#include <string>

namespace zd {

class LTVideoView : public UIWebView {
public:
    static constexpr CGRect DefaultFrame{{0, 0}, {140, 105}};

    // At the default frame, showing nothing yet.
    LTVideoView();
    // A view at the default frame that shows the address's player.
    static Ref<LTVideoView> withURLPath(std::optional<std::string> urlPath);

    const std::optional<std::string>& urlPath() const { return urlPath_; }
    // Writes the page again for the address; none shows an empty page.
    void setUrlPath(std::optional<std::string> urlPath);
    // The page for an address at a size.
    static std::string pageForURLPath(const std::string& urlPath, CGSize size);

    void layoutSubviews() override;

private:
    std::optional<std::string> urlPath_;
};

} // namespace zd
