// LTStyledLayout: lays a styled-node tree out into frames for one width and
// one base font.
//
// Text is cut into words (each with the white space after it), measured
// word by word and set on lines; a run of words in one element becomes one
// text frame. A word wider than the whole line is broken between characters
// (never inside one: an accent stays with its letter). Elements get their
// style from the global style sheet by class name (or their own style):
// blocks stack with their box's margin and padding, inline elements flow
// as inline frames that are cut into pieces where a line ends, images take
// their node's size (or the loaded picture's) and may float left or right.
// On a line with several frames, a frame lower than the line comes down
// towards its foot, and runs in different fonts share one baseline. Words
// go on a line left to right and break at spaces, so a paragraph that is
// one run set right to left or in a script without spaces (Chinese, Thai),
// and a whole text of one run, is wrapped by the platform instead, in one
// frame as wide as the line. A paragraph with letters of a right-to-left
// script among other nodes (a bold word, a link, a smiley) keeps its runs:
// its text is read ahead once when it starts (detail/ParagraphText: its
// direction, levels and line breaks), its runs are measured as the
// platform sets them within a line and broken where Pango's line breaking
// allows, and each line's runs are ordered as the bidirectional algorithm
// orders them at its end (detail/BidiParagraph): a right-to-left one reads
// from the right edge.
// Images that have a URL but no picture are listed in invalidImages() for
// the text to load.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

#include <memory>
#include <string>
#include <vector>

namespace zd {

namespace detail {
class BidiParagraph;
class ParagraphText;
} // namespace detail

class LTBoxStyle;
class LTStyle;
class LTStyledBoxFrame;
class LTStyledElement;
class LTStyledFrame;
class LTStyledImageNode;
class LTStyledInlineFrame;
class LTStyledNode;
class LTStyledTextNode;
class UIFont;

// LTBoxStyle::position() values the layout knows.
enum LTPosition { LTPositionStatic = 0, LTPositionAbsolute = 1, LTPositionFloatLeft = 2, LTPositionFloatRight = 3 };

class LTStyledLayout : public Object {
public:
    using ImageList = std::vector<Weak<LTStyledImageNode>>;

    explicit LTStyledLayout(Ref<LTStyledNode> rootNode);
    // A sub-layout whose lines start at x.
    LTStyledLayout(CGFloat x, CGFloat width, CGFloat height);
    ~LTStyledLayout() override;

    CGFloat width() const { return width_; }
    void setWidth(CGFloat width) { width_ = width; }
    CGFloat height() const { return height_; }
    void setHeight(CGFloat height) { height_ = height; }
    // The base font; unset, the global style sheet's.
    const Ref<UIFont>& font();
    void setFont(Ref<UIFont> font);
    const Ref<LTStyledFrame>& rootFrame() const { return rootFrame_; }
    // Image nodes with a URL but no picture, in the order they were met.
    const ImageList& invalidImages() const { return invalidImages_; }
    ImageList takeInvalidImages() { return std::move(invalidImages_); }

    // Lays out the chain from node on and ends the last line.
    void layout(const Ref<LTStyledNode>& node);
    void layout(const Ref<LTStyledNode>& node, const Ref<LTStyledElement>& container);

private:
    void layoutElement(const Ref<LTStyledElement>& element);
    void layoutImage(const Ref<LTStyledImageNode>& node, const Ref<LTStyledElement>& container);
    void layoutText(const Ref<LTStyledTextNode>& node, const Ref<LTStyledElement>& container);
    void layoutFlat(const Ref<LTStyledElement>& element);
    void layoutOrderedText(const Ref<LTStyledTextNode>& node, const Ref<LTStyledElement>& container, size_t at);
    bool isParagraphAlone(const LTStyledTextNode& node, const Ref<LTStyledElement>& container) const;
    void openParagraph(const LTStyledNode& node);
    size_t takeParagraphNode(const LTStyledNode& node);
    void endParagraph();
    void noteRun(LTStyledFrame& frame, size_t at);
    bool isApart(const LTStyledNode& node);
    void layoutPositioned(const Ref<LTStyledElement>& element, const Ref<LTStyle>& style, const LTBoxStyle& box);
    void placeFloat(LTStyledFrame& frame, int position, CGFloat outerWidth, CGFloat outerHeight);

    void addFrame(const Ref<LTStyledFrame>& frame);
    void pushFrame(const Ref<LTStyledBoxFrame>& frame);
    void popFrame();
    void addContentFrame(const Ref<LTStyledFrame>& frame, CGFloat width);
    void addContentFrame(const Ref<LTStyledFrame>& frame, CGFloat width, CGFloat height);
    void addAbsoluteFrame(const Ref<LTStyledFrame>& frame, CGFloat width, CGFloat height);
    Ref<LTStyledInlineFrame> addInlineFrame(const Ref<LTStyle>& style, const Ref<LTStyledElement>& element);
    Ref<LTStyledInlineFrame> cloneInlineFrame(const Ref<LTStyledInlineFrame>& frame);
    Ref<LTStyledBoxFrame> addBlockFrame(const Ref<LTStyle>& style, const Ref<LTStyledElement>& element,
                                        CGFloat width, CGFloat height);
    void addFrameForText(std::string text, const Ref<LTStyledTextNode>& node, const Ref<LTStyledElement>& element,
                         CGFloat width, CGFloat height);

    void expandLineWidth(CGFloat width);
    void inflateLineHeight(CGFloat height);
    void offsetFrame(LTStyledFrame& frame, CGFloat y);
    static void shiftFrames(LTStyledFrame* first, CGFloat dx, CGFloat dy);
    // Ends the line; `wrapped` when what follows did not fit on it.
    void breakLine(bool wrapped = false);
    void endLineAtBreak();
    void alignTextBaselines();
    void checkFloats();

    const Ref<UIFont>& boldFont();
    const Ref<UIFont>& italicFont();
    const Ref<LTStyle>& linkStyle();

    CGFloat x_ = 0, width_ = 0, height_ = 0, lineWidth_ = 0, lineHeight_ = 0, minX_ = 0;
    CGFloat floatLeftWidth_ = 0, floatRightWidth_ = 0, floatHeight_ = 0;
    Ref<LTStyledFrame> rootFrame_;
    // The tree under construction is owned from rootFrame_; these point
    // into it.
    LTStyledFrame* lineFirstFrame_ = nullptr;
    Ref<LTStyledInlineFrame> inlineFrame_;
    Ref<LTStyledBoxFrame> topFrame_;
    Ref<LTStyledFrame> lastFrame_;
    Ref<UIFont> font_, boldFont_, italicFont_;
    // The font round the element being laid out, which text after it takes.
    Ref<UIFont> outerFont_;
    Ref<LTStyle> linkStyle_;
    bool linkStyleFetched_ = false;
    Ref<LTStyledNode> rootNode_;
    ImageList invalidImages_;
    int depth_ = 0;
    // The paragraph being set: whether it has begun, and whether its runs
    // are ordered by direction, with its text as read ahead and its runs
    // (kept from paragraph to paragraph, made for the first that needs
    // them).
    bool paragraphOpen_ = false, ordering_ = false;
    std::unique_ptr<detail::ParagraphText> paragraph_;
    std::unique_ptr<detail::BidiParagraph> bidi_;
};

} // namespace zd
