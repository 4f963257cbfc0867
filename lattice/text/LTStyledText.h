// LTStyledText: a rich text, such as a post body, ready to be shown: its
// node tree, laid out on demand for a width and a font, its images loaded
// through the cached loader, drawn at a point and asked what lies under a
// tap.
//
// Layout is lazy and kept: the frames are made on the first call that needs
// them (height(), rootFrame(), drawing, hit tests) and stay until the width
// or the font changes, so a table that redraws a cell does not measure its
// text again. Images the layout found without pixels load only once the
// text has a delegate (the view showing it); the memory cache answers at
// once, the rest load in the background and the delegate is told to redraw
// as each arrives. A picture whose node has no size of its own (a smiley)
// is laid out at none until it is there: its arrival drops the frames, so
// the next draw or height() lays the text out again with it (needsLayout()
// tells the delegate so), and loads still under way go on meanwhile. A picture that fails, or whose address is neither http,
// https, "bundle://" nor "documents://", shows the broken-image picture.
// Main thread only.
#pragma once

#include "lattice/network/LTURLRequest.h"
#include "lattice/text/LTStyledTextParser.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

class LTStyledElement;
class LTStyledFrame;
class LTStyledImageNode;
class LTStyledNode;
class LTStyledText;
class UIFont;
class UIImage;

class LTStyledTextDelegate {
public:
    virtual ~LTStyledTextDelegate() = default;
    // The text has new pictures to show; when one changed its size the
    // text needsLayout(), and whatever was sized to its height measures it
    // again.
    virtual void styledTextNeedsDisplay(LTStyledText&) {}
};

class LTStyledText : public Object, public LTURLRequestDelegate {
public:
    // Path of the picture a failed image shows, in the bundle.
    static constexpr const char* BrokenImageName = "Lattice.bundle/images/brokenImage.png";

    explicit LTStyledText(Ref<LTStyledNode> rootNode = nullptr);
    ~LTStyledText() override;

    // Post markup: line breaks off, autolinking on.
    static Ref<LTStyledText> textFromXHTML(std::string_view markup);
    static Ref<LTStyledText> textFromXHTML(std::string_view markup, bool lineBreaks, bool urls);
    static Ref<LTStyledText> textFromXHTML(std::string_view markup, bool lineBreaks, bool urls, std::uint32_t seed,
                                           std::optional<std::vector<LTPostImage>> zdImages,
                                           std::optional<std::string> affiliateSubID,
                                           std::optional<std::string> affiliateAPIKey,
                                           std::optional<std::string> forumURL);
    // Plain text with its links made tappable.
    static Ref<LTStyledText> textWithURLs(std::string_view text);
    static Ref<LTStyledText> textWithURLs(std::string_view text, bool lineBreaks);

    const Ref<LTStyledNode>& rootNode() const { return rootNode_; }
    void setRootNode(Ref<LTStyledNode> node);
    // Lays out first when needed.
    const Ref<LTStyledFrame>& rootFrame();
    // Unset, the layout takes the global style sheet's font.
    const Ref<UIFont>& font() const { return font_; }
    void setFont(Ref<UIFont> font);
    CGFloat width() const { return width_; }
    void setWidth(CGFloat width);
    // Whole points; lays out first when needed.
    CGFloat height();
    bool needsLayout() const { return !rootFrame_; }
    void setNeedsLayout();
    void layoutIfNeeded();
    // Images waiting to load, when any.
    const std::vector<Weak<LTStyledImageNode>>& invalidImages() const { return invalidImages_; }

    Ref<LTStyledTextDelegate> delegate() const { return delegate_.lock(); }
    // A new delegate starts the image loads.
    void setDelegate(const Ref<LTStyledTextDelegate>& delegate);

    void drawAtPoint(CGPoint point) { drawAtPoint(point, false); }
    void drawAtPoint(CGPoint point, bool highlighted);
    // The innermost frame under the point, in the text's coordinates.
    Ref<LTStyledFrame> hitTest(CGPoint point);
    // The first frame showing the node (an element's box, a text's run, an
    // image), nullptr when none does.
    Ref<LTStyledFrame> getFrameForNode(const LTStyledNode& node);

    void addChild(Ref<LTStyledNode> child);
    void addText(std::string text);
    void insertChild(Ref<LTStyledNode> child, size_t index);
    Ref<LTStyledElement> getElementByClassName(std::string_view className) const;

    // The root node's plain text.
    std::string description() const;

    void requestDidStartLoad(LTURLRequest& request) override;
    void requestDidFinishLoad(LTURLRequest& request) override;
    void requestDidFailLoadWithError(LTURLRequest& request, const Error& error) override;
    void requestDidCancelLoad(LTURLRequest& request) override;

private:
    // What starting the waiting pictures' loads did at once: a picture came
    // from the memory cache (a redraw is due), and one changed the size its
    // node was laid out at (a new layout is due).
    struct ImageLoads {
        bool loadedAny = false;
        bool resized = false;
    };

    void layoutFrames();
    ImageLoads loadImages();
    static bool isSizedByImage(const LTStyledImageNode& node);
    bool isLoading(const LTStyledImageNode& node) const;
    void imageArrived(LTStyledImageNode& node, Ref<UIImage> image);
    void stopLoadingImages();
    void removeRequest(LTURLRequest& request);
    void tellDelegate();
    static Ref<LTStyledText> fromParser(const LTStyledTextParser& parser);

    Ref<LTStyledNode> rootNode_;
    Ref<LTStyledFrame> rootFrame_;
    Ref<UIFont> font_;
    CGFloat width_ = 0, height_ = 0;
    std::vector<Weak<LTStyledImageNode>> invalidImages_;
    std::vector<Ref<LTURLRequest>> imageRequests_;
    Weak<LTStyledTextDelegate> delegate_;
};

} // namespace zd
