#include "lattice/text/LTStyledLayout.h"

#include "lattice/style/LTColorAdditions.h"
#include "lattice/style/LTDefaultStyleSheet.h"
#include "lattice/style/LTGeometryStyles.h"
#include "lattice/style/LTTextStyle.h"
#include "lattice/text/LTStyledFrame.h"
#include "lattice/text/LTStyledImageNode.h"
#include "lattice/text/LTStyledLinkNode.h"
#include "lattice/text/detail/BidiParagraph.h"
#include "lattice/text/detail/ParagraphText.h"
#include "lattice/text/detail/TextMeasurement.h"
#include "platform/graphics/HardBreak.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/TextBoundaries.h"
#include "platform/graphics/TextRuns.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

namespace zd {

namespace {

// Elements nested deeper than this are laid out as if flat (their text and
// images in order, in the style of the element at this depth), so markup
// nested a thousand deep costs no deeper recursion than this.
constexpr int kMaxStyledDepth = 150;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The hard break (HardBreak.h) at `at` of a node's text, if one starts there.
HardBreak hardBreakIn(std::string_view text, size_t at) {
    return mayStartBreak(text[at]) ? hardBreakAt(text, at) : HardBreak{};
}

Ref<LTStyle> namedStyle(const std::optional<std::string>& className) {
    if (!className || className->empty()) return nullptr;
    return LTStyleSheet::globalStyleSheet()->styleWithSelector(*className);
}

Ref<LTBoxStyle> boxStyleOf(const Ref<LTStyle>& style) {
    return style ? style->firstStyleOfClass<LTBoxStyle>() : nullptr;
}

// Words longer than this are wider than any line, cut between characters
// and measured as they always were.
constexpr size_t kMaxRunMeasuredWord = 4096;

} // namespace

LTStyledLayout::LTStyledLayout(Ref<LTStyledNode> rootNode) : rootNode_(std::move(rootNode)) {}

LTStyledLayout::LTStyledLayout(CGFloat x, CGFloat width, CGFloat height)
    : x_(x), width_(width), height_(height), minX_(x) {}

LTStyledLayout::~LTStyledLayout() = default;

const Ref<UIFont>& LTStyledLayout::font() {
    if (!font_) {
        if (auto sheet = std::dynamic_pointer_cast<LTDefaultStyleSheet>(LTStyleSheet::globalStyleSheet()))
            font_ = sheet->font();
        if (!font_) font_ = UIFont::systemFontOfSize(UIFont::systemFontSize());
    }
    return font_;
}

void LTStyledLayout::setFont(Ref<UIFont> font) {
    if (font == font_) return;
    font_ = std::move(font);
    boldFont_ = nullptr;
    italicFont_ = nullptr;
}

const Ref<UIFont>& LTStyledLayout::boldFont() {
    if (!boldFont_) boldFont_ = detail::boldSystemFontLike(*font());
    return boldFont_;
}

const Ref<UIFont>& LTStyledLayout::italicFont() {
    if (!italicFont_) italicFont_ = detail::italicSystemFontLike(*font());
    return italicFont_;
}

const Ref<LTStyle>& LTStyledLayout::linkStyle() {
    if (!linkStyleFetched_) {
        linkStyle_ = LTStyleSheet::globalStyleSheet()->styleWithSelector("linkText:", 0);
        linkStyleFetched_ = true;
    }
    return linkStyle_;
}

// ---- Frame building

void LTStyledLayout::addFrame(const Ref<LTStyledFrame>& frame) {
    if (!rootFrame_)
        rootFrame_ = frame;
    else if (topFrame_ && !topFrame_->firstChildFrame())
        topFrame_->setFirstChildFrame(frame);
    else if (lastFrame_)
        lastFrame_->setNextFrame(frame);
    lastFrame_ = frame;
}

void LTStyledLayout::pushFrame(const Ref<LTStyledBoxFrame>& frame) {
    addFrame(frame);
    frame->setParentFrame(topFrame_);
    topFrame_ = frame;
}

void LTStyledLayout::popFrame() {
    lastFrame_ = topFrame_;
    topFrame_ = topFrame_ ? topFrame_->parentFrame() : nullptr;
}

void LTStyledLayout::addContentFrame(const Ref<LTStyledFrame>& frame, CGFloat width) {
    addFrame(frame);
    if (!lineFirstFrame_) lineFirstFrame_ = frame.get();
    x_ += width;
}

void LTStyledLayout::addContentFrame(const Ref<LTStyledFrame>& frame, CGFloat width, CGFloat height) {
    frame->setBounds(CGRect{{x_, height_}, {width, height}});
    addContentFrame(frame, width);
}

void LTStyledLayout::addAbsoluteFrame(const Ref<LTStyledFrame>& frame, CGFloat width, CGFloat height) {
    frame->setBounds(CGRect{{x_, height_}, {width, height}});
    addFrame(frame);
}

Ref<LTStyledInlineFrame> LTStyledLayout::addInlineFrame(const Ref<LTStyle>& style,
                                                        const Ref<LTStyledElement>& element) {
    auto frame = make<LTStyledInlineFrame>(element);
    frame->setStyle(style);
    frame->setBounds(CGRect{{x_, height_}, {0, 0}});
    pushFrame(frame);
    if (!lineFirstFrame_) lineFirstFrame_ = frame.get();
    return frame;
}

Ref<LTStyledInlineFrame> LTStyledLayout::cloneInlineFrame(const Ref<LTStyledInlineFrame>& frame) {
    if (Ref<LTStyledInlineFrame> parent = frame->inlineParentFrame()) cloneInlineFrame(parent);
    Ref<LTStyledInlineFrame> clone = addInlineFrame(frame->style(), frame->element());
    clone->setInlinePreviousFrame(frame);
    frame->setInlineNextFrame(clone);
    return clone;
}

Ref<LTStyledBoxFrame> LTStyledLayout::addBlockFrame(const Ref<LTStyle>& style, const Ref<LTStyledElement>& element,
                                                    CGFloat width, CGFloat height) {
    auto frame = make<LTStyledBoxFrame>(element);
    frame->setStyle(style);
    frame->setBounds(CGRect{{x_, height_}, {width, height}});
    pushFrame(frame);
    return frame;
}

void LTStyledLayout::addFrameForText(std::string text, const Ref<LTStyledTextNode>& node,
                                     const Ref<LTStyledElement>& element, CGFloat width, CGFloat height) {
    auto frame = make<LTStyledTextFrame>(std::move(text), node, element);
    frame->setFont(font());
    addContentFrame(frame, width, height);
}

// ---- Line bookkeeping

void LTStyledLayout::expandLineWidth(CGFloat width) {
    lineWidth_ += width;
    for (Ref<LTStyledInlineFrame> frame = inlineFrame_; frame; frame = frame->inlineParentFrame())
        frame->setWidth(frame->width() + width);
}

void LTStyledLayout::inflateLineHeight(CGFloat height) {
    if (height > lineHeight_) lineHeight_ = height;
    for (Ref<LTStyledInlineFrame> frame = inlineFrame_; frame; frame = frame->inlineParentFrame())
        if (height > frame->height()) frame->setHeight(height);
}

void LTStyledLayout::offsetFrame(LTStyledFrame& frame, CGFloat y) {
    frame.setY(frame.y() + y);
    if (dynamic_cast<LTStyledInlineFrame*>(&frame))
        for (LTStyledFrame* child = frame.firstChildFrame().get(); child; child = child->nextFrame().get())
            offsetFrame(*child, y);
}

void LTStyledLayout::checkFloats() {
    if (floatHeight_ != 0 && height_ > floatHeight_) {
        minX_ -= floatLeftWidth_;
        width_ += floatLeftWidth_ + floatRightWidth_;
        floatLeftWidth_ = 0;
        floatRightWidth_ = 0;
        floatHeight_ = 0;
    }
}

void LTStyledLayout::alignTextBaselines() {
    // Faces differ in ascent (an italic face may sit lower than its roman
    // one), so runs of one line share the lowest baseline among them.
    CGFloat baseline = 0;
    for (LTStyledFrame* frame = lineFirstFrame_; frame; frame = frame->nextFrame().get())
        if (auto* text = dynamic_cast<LTStyledTextFrame*>(frame); text && text->font())
            baseline = std::max(baseline, text->y() + text->font()->ascender());
    for (LTStyledFrame* frame = lineFirstFrame_; frame; frame = frame->nextFrame().get()) {
        auto* text = dynamic_cast<LTStyledTextFrame*>(frame);
        if (!text || !text->font()) continue;
        const CGFloat offset = baseline - (text->y() + text->font()->ascender());
        if (offset <= 0) continue;
        text->setY(text->y() + offset);
        lineHeight_ = std::max(lineHeight_, text->y() + text->height() - height_);
    }
}

void LTStyledLayout::breakLine(bool wrapped) {
    if (ordering_) bidi_->endLine(x_, wrapped);
    for (Ref<LTStyledInlineFrame> frame = inlineFrame_; frame; frame = frame->inlineParentFrame()) {
        Ref<LTBoxStyle> box = boxStyleOf(frame->style());
        if (!box) continue;
        const UIEdgeInsets padding = box->padding();
        for (Ref<LTStyledInlineFrame> piece = frame; piece; piece = piece->inlineParentFrame()) {
            piece->setY(piece->y() - padding.top);
            piece->setHeight(piece->height() + padding.top + padding.bottom);
        }
    }

    // On a line of several frames, a frame lower than the line comes down
    // towards its foot, as text beside a taller picture does. It never
    // moves up: runs of two fonts differ in height by less than a
    // descender, and lifting one would put the words of one line at two
    // heights.
    if (lineFirstFrame_ && lineFirstFrame_->nextFrame()) {
        for (LTStyledFrame* frame = lineFirstFrame_; frame; frame = frame->nextFrame().get()) {
            if (frame->height() >= lineHeight_) continue;
            Ref<UIFont> frameFont = frame->font() ? frame->font() : font();
            const CGFloat offset = lineHeight_ - (frame->height() - frameFont->descender());
            if (offset > 0) offsetFrame(*frame, offset);
        }
        alignTextBaselines();
    }

    height_ += lineHeight_;
    checkFloats();
    lineWidth_ = 0;
    lineHeight_ = 0;
    x_ = minX_;
    lineFirstFrame_ = nullptr;

    if (inlineFrame_) {
        while (std::dynamic_pointer_cast<LTStyledInlineFrame>(topFrame_)) popFrame();
        inlineFrame_ = cloneInlineFrame(inlineFrame_);
    }
}

// ---- Nodes

void LTStyledLayout::layout(const Ref<LTStyledNode>& node) {
    layout(node, nullptr);
    if (lineWidth_ != 0 || lineFirstFrame_) breakLine();
    endParagraph();
}

void LTStyledLayout::layout(const Ref<LTStyledNode>& first, const Ref<LTStyledElement>& container) {
    for (Ref<LTStyledNode> node = first; node; node = node->nextSibling()) {
        if (auto image = std::dynamic_pointer_cast<LTStyledImageNode>(node))
            layoutImage(image, container);
        else if (auto element = std::dynamic_pointer_cast<LTStyledElement>(node))
            layoutElement(element);
        else if (auto text = std::dynamic_pointer_cast<LTStyledTextNode>(node))
            layoutText(text, container);
    }
}

void LTStyledLayout::layoutText(const Ref<LTStyledTextNode>& node, const Ref<LTStyledElement>& container) {
    const std::string& text = node->text();
    const Ref<UIFont>& base = font();

    // A whole text that is one run: the platform wraps it in one go, one
    // frame as wide as the layout, so that a right-to-left paragraph sets
    // its lines to the right as the platform aligns them. Drawing it draws
    // only the paragraphs in sight, however long it is.
    if (node == rootNode_ && !node->nextSibling()) {
        const CGSize size = sizeWithFont(text, base, CGSize{width_, std::numeric_limits<CGFloat>::max()});
        addFrameForText(text, node, container, std::max(width_, size.width), size.height);
        height_ += size.height;
        return;
    }

    // A paragraph of one run that the words placed below would set wrong
    // is the platform's to wrap too: they go left to right, which reads a
    // right-to-left paragraph backwards, and break only at spaces, which
    // Chinese or Thai put none between their words. Its frame is the
    // line's whole width, so the platform sets a right-to-left paragraph's
    // lines from the right edge; the line break after it ends the line.
    if (isParagraphAlone(*node, container) && (startsRightToLeft(text) || hasUnspacedScript(text))) {
        const CGSize size = sizeWithFont(text, base, CGSize{width_, std::numeric_limits<CGFloat>::max()});
        addFrameForText(text, node, container, width_, size.height);
        expandLineWidth(width_);
        inflateLineHeight(size.height);
        return;
    }

    openParagraph(*node);
    if (ordering_) {
        if (const size_t at = takeParagraphNode(*node); at != std::string::npos) {
            layoutOrderedText(node, container, at);
            return;
        }
    }
    const CGFloat runHeightFallback = ltLineHeight(*base);
    size_t lineStart = 0;
    CGFloat frameWidth = 0;
    auto writeRun = [&](size_t end, CGFloat height) {
        if (end > lineStart) addFrameForText(text.substr(lineStart, end - lineStart), node, container, frameWidth, height);
        lineStart = end;
        frameWidth = 0;
    };
    auto runHeight = [&] { return lineHeight_ != 0 ? lineHeight_ : runHeightFallback; };

    size_t index = 0;
    while (index < text.size()) {
        if (const HardBreak found = hardBreakIn(text, index)) {
            writeRun(index, runHeight());
            index += found.length;
            lineStart = index;
            endLineAtBreak();
            continue;
        }
        size_t end = index;
        while (end < text.size() && !isBlank(text[end]) && !hardBreakIn(text, end)) ++end;
        if (end < text.size() && isBlank(text[end])) ++end; // the word keeps the blank after it
        const std::string_view word = std::string_view(text).substr(index, end - index);
        const CGSize wordSize = detail::measureText(word, base);
        if (wordSize.width <= width_) {
            if (lineWidth_ + wordSize.width > width_) {
                writeRun(index, runHeight());
                if (lineWidth_ != 0) breakLine(/*wrapped=*/true);
            }
            frameWidth += wordSize.width;
            expandLineWidth(wordSize.width);
            inflateLineHeight(wordSize.height);
        } else {
            // Wider than any line: cut between characters as seen on screen.
            const std::vector<size_t> cuts = graphemeBoundaries(word);
            for (size_t i = 0; i + 1 < cuts.size(); ++i) {
                const size_t at = index + cuts[i];
                const CGSize letter = detail::measureText(word.substr(cuts[i], cuts[i + 1] - cuts[i]), base);
                if (lineWidth_ + letter.width > width_) {
                    writeRun(at, runHeight());
                    if (lineWidth_ != 0) breakLine(/*wrapped=*/true);
                }
                frameWidth += letter.width;
                expandLineWidth(letter.width);
                inflateLineHeight(letter.height);
            }
            writeRun(end, runHeight());
        }
        index = end;
    }
    writeRun(text.size(), runHeightFallback);
}

// A paragraph ordered by direction: its text is broken into lines where
// Pango's line breaking allows (`at` is where the node's text starts in
// the paragraph's), each stretch measured as the platform sets it within a
// line; its white space may pass the line's edge. A stretch that goes on
// into the next nodes (a word a link ends inside, a full stop after a
// bold word) keeps room for the rest of it, and a tab is a run of its own,
// its room counted from the line's start.
void LTStyledLayout::layoutOrderedText(const Ref<LTStyledTextNode>& node, const Ref<LTStyledElement>& container,
                                       size_t at) {
    detail::ParagraphText& paragraph = *paragraph_;
    const std::string& text = node->text();
    const std::string_view words = text;
    const Ref<UIFont>& base = font();
    const size_t size = text.size();
    const CGFloat runHeightFallback = ltLineHeight(*base);
    const CGFloat wordHeight = detail::measureText(" ", base).height;
    size_t lineStart = 0;
    CGFloat frameWidth = 0;
    auto writeRun = [&](size_t end, CGFloat height) {
        if (end > lineStart) {
            addFrameForText(text.substr(lineStart, end - lineStart), node, container, frameWidth, height);
            noteRun(*lastFrame_, at + lineStart);
        }
        lineStart = end;
        frameWidth = 0;
    };
    auto runHeight = [&] { return lineHeight_ != 0 ? lineHeight_ : runHeightFallback; };
    auto measure = [&](size_t from, size_t to) {
        return paragraph.measure(at + from, at + to, at, at + size, base, lineWidth_);
    };

    bool atBreak = paragraph.breaksBefore(at);
    BreakPlace hard = nextHardBreak(words, 0, /*insideParagraphs=*/true);
    for (size_t index = 0; index < size;) {
        if (index == hard.at) {
            writeRun(index, runHeight());
            index = lineStart = hard.next;
            endLineAtBreak();
            atBreak = true;
            hard = nextHardBreak(words, index, /*insideParagraphs=*/true);
            continue;
        }
        const size_t breakAt = paragraph.nextBreak(at + index) - at;
        size_t end = std::min({breakAt, size, hard.at});
        const bool tab = words[index] == '\t';
        if (tab) end = index + 1;
        else if (const size_t next = words.substr(index, end - index).find('\t'); next != std::string_view::npos)
            end = index + next;
        if (tab) writeRun(index, runHeight());

        if (end - index <= kMaxRunMeasuredWord) {
            detail::ParagraphText::Measure measured = measure(index, end);
            if (measured.reach <= width_) {
                CGFloat reach = measured.reach;
                // A tab that ends the stretch must fit on its line whole, as
                // Pango fits one.
                if (!tab && end < size && words[end] == '\t')
                    reach = measured.advance + paragraph.tabAdvance(lineWidth_ + measured.advance);
                if (end == size && breakAt > size) {
                    // What goes on after the node's element is most likely
                    // in the font round it ("<b>word</b>,").
                    const Ref<UIFont>& next = node->nextSibling() || !outerFont_ ? base : outerFont_;
                    if (const CGFloat more = paragraph.reachUntilBreak(at + size, next); more > 0)
                        reach = measured.advance + more;
                }
                if (atBreak && lineWidth_ + reach > width_) {
                    writeRun(index, runHeight());
                    if (lineWidth_ != 0) {
                        breakLine(/*wrapped=*/true);
                        if (tab) measured = measure(index, end);
                    }
                }
                paragraph.keep();
                frameWidth += measured.advance;
                expandLineWidth(measured.advance);
                inflateLineHeight(wordHeight);
                if (tab) writeRun(end, runHeight());
                atBreak = end == breakAt;
                index = end;
                continue;
            }
        }
        // Wider than any line: cut between characters as seen on screen.
        const std::string_view word = words.substr(index, end - index);
        const std::vector<size_t> cuts = graphemeBoundaries(word);
        for (size_t i = 0; i + 1 < cuts.size(); ++i) {
            const detail::ParagraphText::Measure letter = measure(index + cuts[i], index + cuts[i + 1]);
            if (lineWidth_ + letter.advance > width_) {
                writeRun(index + cuts[i], runHeight());
                if (lineWidth_ != 0) breakLine(/*wrapped=*/true);
            }
            paragraph.keep();
            frameWidth += letter.advance;
            expandLineWidth(letter.advance);
            inflateLineHeight(wordHeight);
        }
        writeRun(end, runHeight());
        atBreak = end == breakAt;
        index = end;
    }
    writeRun(size, runHeightFallback);
}

// A hard break inside a text ends its line, as a line break does: a line
// that holds nothing yet is one line high, unless nothing at all came
// before it.
void LTStyledLayout::endLineAtBreak() {
    if (!lastFrame_) return;
    if (!lineFirstFrame_) lineHeight_ = ltLineHeight(*font());
    breakLine();
}

// Whether the text node is a paragraph by itself: it starts a line, and a
// line break, a block or the end of its block or of the text comes after
// it, with no inline element or float beside it to share its lines.
bool LTStyledLayout::isParagraphAlone(const LTStyledTextNode& node, const Ref<LTStyledElement>& container) const {
    if (lineFirstFrame_ || inlineFrame_ || floatHeight_ != 0 || width_ <= 0 || depth_ > kMaxStyledDepth) return false;
    if (container && !dynamic_cast<LTStyledBlock*>(container.get())) return false;
    const Ref<LTStyledNode>& next = node.nextSibling();
    return !next || dynamic_cast<LTStyledBlock*>(next.get());
}

// Whether the layout sets the node apart from the lines of the paragraph
// it stands in: an element or picture that floats or is placed absolutely.
bool LTStyledLayout::isApart(const LTStyledNode& node) {
    Ref<LTStyle> style;
    if (auto* image = dynamic_cast<const LTStyledImageNode*>(&node)) style = namedStyle(image->className());
    else if (auto* element = dynamic_cast<const LTStyledElement*>(&node)) {
        style = element->styleNode() ? element->styleNode() : namedStyle(element->className());
        if (!style && dynamic_cast<const LTStyledLinkNode*>(&node)) style = linkStyle();
    }
    const Ref<LTBoxStyle> box = boxStyleOf(style);
    return box && box->position() != LTPositionStatic;
}

void LTStyledLayout::openParagraph(const LTStyledNode& node) {
    if (paragraphOpen_) return;
    paragraphOpen_ = true;
    if (!detail::ParagraphText::mayBeOrdered(node)) return;
    if (!paragraph_) {
        paragraph_ = std::make_unique<detail::ParagraphText>();
        bidi_ = std::make_unique<detail::BidiParagraph>();
    }
    ordering_ = paragraph_->read(node, [this](const LTStyledNode& at) { return isApart(at); });
}

size_t LTStyledLayout::takeParagraphNode(const LTStyledNode& node) {
    return paragraph_->take(node, [this](const LTStyledNode& at) { return isApart(at); });
}

void LTStyledLayout::endParagraph() {
    if (ordering_) {
        bidi_->finish(*paragraph_, lastFrame_);
        ordering_ = false;
    }
    paragraphOpen_ = false;
}

void LTStyledLayout::noteRun(LTStyledFrame& frame, size_t at) {
    if (ordering_) bidi_->addRun(frame, at, inlineFrame_.get(), minX_, minX_ + width_);
}

void LTStyledLayout::placeFloat(LTStyledFrame& frame, int position, CGFloat outerWidth, CGFloat outerHeight) {
    if (position == LTPositionFloatLeft) {
        frame.setX(frame.x() + floatLeftWidth_);
        floatLeftWidth_ += outerWidth;
        minX_ += outerWidth;
        width_ -= outerWidth;
    } else {
        frame.setX(frame.x() + width_ - (floatRightWidth_ + outerWidth));
        floatRightWidth_ += outerWidth;
        x_ -= outerWidth;
        width_ -= outerWidth;
    }
    if (height_ + outerHeight > floatHeight_) floatHeight_ = height_ + outerHeight;
}

void LTStyledLayout::layoutImage(const Ref<LTStyledImageNode>& node, const Ref<LTStyledElement>& container) {
    const Ref<UIImage>& image = node->image();
    if (!image && !node->URL().empty()) invalidImages_.push_back(node);

    Ref<LTStyle> style = namedStyle(node->className());
    Ref<LTBoxStyle> box = boxStyleOf(style);
    const UIEdgeInsets margin = box ? box->margin() : UIEdgeInsets{};
    const int position = box ? box->position() : LTPositionStatic;

    const CGFloat width = node->width() != 0 ? node->width() : image ? image->size().width : 0;
    const CGFloat height = node->height() != 0 ? node->height() : image ? image->size().height : 0;
    const CGFloat outerWidth = width + margin.left + margin.right;
    const CGFloat outerHeight = height + margin.top + margin.bottom;
    if (box && position != LTPositionAbsolute) x_ += margin.left;
    // A picture on the line begins a paragraph as a letter would, and is a
    // character of the paragraph's text as it was read.
    const bool inLine =
        position != LTPositionAbsolute && position != LTPositionFloatLeft && position != LTPositionFloatRight;
    if (inLine) openParagraph(*node);
    const size_t at = inLine && ordering_ ? takeParagraphNode(*node) : std::string::npos;

    auto frame = make<LTStyledImageFrame>(node, container);
    frame->setStyle(style);
    if (position == LTPositionAbsolute) {
        addAbsoluteFrame(frame, width, height);
        frame->setX(frame->x() + margin.left);
        frame->setY(frame->y() + margin.top);
        return;
    }
    if (position == LTPositionFloatLeft || position == LTPositionFloatRight) {
        addContentFrame(frame, width, height);
        placeFloat(*frame, position, outerWidth, outerHeight);
    } else {
        if (lineWidth_ + outerWidth > width_) {
            // An image wider than an empty line widens the text rather than
            // leaving an empty line above it.
            if (lineWidth_ == 0)
                width_ = outerWidth;
            else
                breakLine(/*wrapped=*/true);
        }
        addContentFrame(frame, width, height);
        expandLineWidth(outerWidth);
        inflateLineHeight(outerHeight);
        noteRun(*frame, at);
    }
    if (box) {
        frame->setY(frame->y() + margin.top);
        x_ += margin.right;
    }
}

void LTStyledLayout::layoutPositioned(const Ref<LTStyledElement>& element, const Ref<LTStyle>& style,
                                      const LTBoxStyle& box) {
    const UIEdgeInsets padding = box.padding(), margin = box.margin();
    Ref<LTStyledBoxFrame> blockFrame = addBlockFrame(style, element, 0, 0);

    const CGPoint subOrigin{minX_, height_};
    LTStyledLayout sub(subOrigin.x, 0, subOrigin.y);
    sub.setFont(font());
    sub.linkStyle_ = linkStyle();
    sub.linkStyleFetched_ = true;
    sub.depth_ = depth_;
    sub.layout(element->firstChild(), element);
    if (sub.lineWidth_ != 0 || sub.lineFirstFrame_) sub.breakLine();
    sub.endParagraph();
    for (auto& image : sub.invalidImages_) invalidImages_.push_back(std::move(image));

    if (sub.rootFrame_) addFrame(sub.rootFrame_);
    const CGFloat contentHeight = sub.height_ - height_;
    const CGFloat outerWidth = sub.width_ + padding.left + padding.right + margin.left + margin.right;
    const CGFloat outerHeight = contentHeight + padding.top + padding.bottom + margin.top + margin.bottom;
    blockFrame->setWidth(sub.width_ + padding.left + padding.right);
    blockFrame->setHeight(contentHeight + padding.top + padding.bottom);
    if (box.position() == LTPositionAbsolute) {
        blockFrame->setX(blockFrame->x() + margin.left);
        blockFrame->setY(blockFrame->y() + margin.top);
    } else {
        if (!lineFirstFrame_) lineFirstFrame_ = blockFrame.get();
        x_ += outerWidth;
        placeFloat(*blockFrame, box.position(), outerWidth, outerHeight);
    }
    // The content moves with its box: frames keep the text's coordinates.
    const CGPoint after = blockFrame->bounds().origin;
    shiftFrames(sub.rootFrame_.get(), after.x + padding.left - subOrigin.x, after.y + padding.top - subOrigin.y);
    popFrame();
}

void LTStyledLayout::shiftFrames(LTStyledFrame* first, CGFloat dx, CGFloat dy) {
    for (LTStyledFrame* frame = first; frame; frame = frame->nextFrame().get()) {
        frame->setX(frame->x() + dx);
        frame->setY(frame->y() + dy);
        shiftFrames(frame->firstChildFrame().get(), dx, dy);
    }
}

void LTStyledLayout::layoutElement(const Ref<LTStyledElement>& element) {
    Ref<LTStyle> style = element->styleNode() ? element->styleNode() : namedStyle(element->className());
    const bool isLink = dynamic_cast<LTStyledLinkNode*>(element.get()) != nullptr;
    if (!style && isLink) style = linkStyle();

    Ref<UIFont> elementFont;
    for (LTStyle* link = style.get(); link && !elementFont; link = link->next().get())
        if (auto* text = dynamic_cast<LTTextStyle*>(link); text && text->font()) elementFont = text->font();
    if (!elementFont) {
        if (isLink || dynamic_cast<LTStyledBoldNode*>(element.get()))
            elementFont = boldFont();
        else if (dynamic_cast<LTStyledItalicNode*>(element.get()))
            elementFont = italicFont();
        else
            elementFont = font();
    }
    const Ref<UIFont> savedFont = font();
    const Ref<UIFont> savedBold = boldFont_, savedItalic = italicFont_;
    Ref<UIFont> savedOuter = std::exchange(outerFont_, savedFont);
    setFont(elementFont);

    Ref<LTBoxStyle> box = boxStyleOf(style);
    const UIEdgeInsets padding = box ? box->padding() : UIEdgeInsets{};
    const UIEdgeInsets margin = box ? box->margin() : UIEdgeInsets{};

    ++depth_;
    if (depth_ > kMaxStyledDepth) {
        layoutFlat(element);
    } else if (box && box->position() != LTPositionStatic) {
        layoutPositioned(element, style, *box);
    } else if (dynamic_cast<LTStyledBlock*>(element.get())) {
        const CGFloat savedMinX = minX_, savedWidth = width_;
        if (box) {
            x_ += margin.left;
            minX_ += margin.left;
            width_ -= margin.left + margin.right;
            height_ += margin.top;
        }
        const CGFloat savedFloatLeft = floatLeftWidth_, savedFloatRight = floatRightWidth_,
                      savedFloatHeight = floatHeight_;
        if (lastFrame_) {
            if (dynamic_cast<LTStyledLineBreakNode*>(element.get()) && !lineFirstFrame_)
                lineHeight_ = ltLineHeight(*font());
            breakLine();
        }
        endParagraph();
        Ref<LTStyledBoxFrame> blockFrame;
        if (style) blockFrame = addBlockFrame(style, element, width_, 0);
        if (box) {
            minX_ += padding.left;
            x_ += padding.left;
            width_ -= padding.left + padding.right;
            expandLineWidth(padding.left);
            height_ += padding.top;
        }
        layout(element->firstChild(), element);
        minX_ = savedMinX;
        width_ = savedWidth;
        floatLeftWidth_ = savedFloatLeft;
        floatRightWidth_ = savedFloatRight;
        floatHeight_ = savedFloatHeight;
        breakLine();
        endParagraph();
        height_ += padding.bottom;
        if (blockFrame) {
            blockFrame->setHeight(height_ - blockFrame->y());
            if (box && blockFrame->height() < box->minSize().height) {
                height_ += box->minSize().height - blockFrame->height();
                blockFrame->setHeight(box->minSize().height);
            }
        }
        height_ += margin.bottom;
        if (blockFrame) popFrame();
    } else {
        if (box) {
            x_ += margin.left;
            height_ += margin.top;
        }
        Ref<LTStyledInlineFrame> frame;
        const Ref<LTStyledInlineFrame> enclosing = inlineFrame_;
        if (style) {
            frame = addInlineFrame(style, element);
            inlineFrame_ = frame;
        }
        if (box) {
            width_ -= padding.left + padding.right;
            x_ += padding.left;
            expandLineWidth(padding.left);
        }
        layout(element->firstChild(), element);
        if (box) {
            x_ += padding.right + margin.right;
            lineWidth_ += padding.right + margin.right;
        }
        if (frame) {
            // The element's frame may have been cut over lines: its last
            // piece is the innermost inline frame open now.
            Ref<LTStyledInlineFrame> piece = inlineFrame_;
            bool own = true;
            for (; piece; piece = piece->inlineParentFrame()) {
                if (box) {
                    piece->setWidth(piece->width() + padding.right + (own ? 0 : margin.right));
                    piece->setY(piece->y() - padding.top);
                    piece->setHeight(piece->height() + padding.top + padding.bottom);
                }
                own = false;
            }
            // Opened inside a block that sits in another inline, the piece
            // has no inline parent: the inline around the block is the one
            // still open.
            Ref<LTStyledInlineFrame> parent = inlineFrame_ ? inlineFrame_->inlineParentFrame() : nullptr;
            inlineFrame_ = parent ? std::move(parent) : enclosing;
            popFrame();
        }
    }
    --depth_;

    setFont(savedFont);
    boldFont_ = savedBold;
    italicFont_ = savedItalic;
    outerFont_ = std::move(savedOuter);
}

void LTStyledLayout::layoutFlat(const Ref<LTStyledElement>& element) {
    // Depth first with an explicit stack; every leaf takes `element` as its
    // container.
    std::vector<Ref<LTStyledNode>> pending;
    if (element->firstChild()) pending.push_back(element->firstChild());
    while (!pending.empty()) {
        Ref<LTStyledNode> node = std::move(pending.back());
        pending.pop_back();
        if (node->nextSibling()) pending.push_back(node->nextSibling());
        if (auto image = std::dynamic_pointer_cast<LTStyledImageNode>(node))
            layoutImage(image, element);
        else if (auto inner = std::dynamic_pointer_cast<LTStyledElement>(node)) {
            if (inner->firstChild()) pending.push_back(inner->firstChild());
        } else if (auto text = std::dynamic_pointer_cast<LTStyledTextNode>(node))
            layoutText(text, element);
    }
}

} // namespace zd
