#include "lattice/text/LTStyledTextParser.h"

#include "lattice/core/LTEntityTables.h"
#include "lattice/core/LTStringAdditions.h"
#include "lattice/core/detail/XMLReader.h"
#include "lattice/core/detail/XMLReadyMarkup.h"
#include "lattice/style/LTTextStyle.h"
#include "lattice/text/LTStyledImageNode.h"
#include "lattice/text/LTStyledLinkNode.h"
#include "lattice/text/detail/TextMetrics.h"
#include "platform/graphics/HardBreak.h"
#include "platform/graphics/UIColor.h"

#include <algorithm>

namespace zd {

namespace {

std::string& serviceURL() {
    static std::string url;
    return url;
}

std::string_view text(const xmlChar* chars) { return reinterpret_cast<const char*>(chars); }

LTStyledTextParser& parserOf(void* context) { return *static_cast<LTStyledTextParser*>(context); }

void startElement(void* context, const xmlChar* localName, const xmlChar*, const xmlChar*, int, const xmlChar**,
                  int count, int, const xmlChar** values) {
    std::vector<LTStyledTextParser::Attribute> attributes;
    attributes.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const xmlChar** attribute = values + 5 * i;
        attributes.push_back({text(attribute[0]),
                              std::string_view(reinterpret_cast<const char*>(attribute[3]),
                                               size_t(attribute[4] - attribute[3]))});
    }
    parserOf(context).startElement(text(localName), attributes);
}

void endElement(void* context, const xmlChar* localName, const xmlChar*, const xmlChar*) {
    parserOf(context).endElement(text(localName));
}

void characters(void* context, const xmlChar* chars, int length) {
    parserOf(context).characters(std::string_view(reinterpret_cast<const char*>(chars), size_t(length)));
}

// Elements, attributes and text only: the document is made well-formed
// before the reader sees it, with every entity already resolved, so no
// handler declares or loads anything.
xmlSAXHandler makeHandler() {
    xmlSAXHandler handler = detail::quietSAXHandler();
    handler.startElementNs = startElement;
    handler.endElementNs = endElement;
    handler.characters = characters;
    handler.ignorableWhitespace = characters;
    handler.cdataBlock = characters;
    return handler;
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

// Where `lower` (lower-case ASCII) first stands in text from `from` on, in
// any case.
size_t findIgnoringCase(std::string_view text, std::string_view lower, size_t from) {
    for (size_t i = from; i + lower.size() <= text.size(); ++i) {
        if (asciiLower(text[i]) != lower[0]) continue;
        size_t k = 1;
        while (k < lower.size() && asciiLower(text[i + k]) == lower[k]) ++k;
        if (k == lower.size()) return i;
    }
    return std::string_view::npos;
}

std::optional<std::string_view> attribute(const std::vector<LTStyledTextParser::Attribute>& attributes,
                                          std::string_view name) {
    for (const auto& a : attributes)
        if (a.name == name) return a.value;
    return std::nullopt;
}

// An integer as the platform reads one: leading spaces, a sign, digits; 0
// when there are none.
long integerValue(std::string_view text) {
    std::string s(text);
    return std::strtol(s.c_str(), nullptr, 10);
}

double doubleValue(std::string_view text) {
    std::string s(text);
    return std::strtod(s.c_str(), nullptr);
}

// "#RRGGBB" as a colour; anything but seven characters is none. Digits that
// are not hexadecimal end the number where they stand.
Ref<UIColor> colorFrom(std::string_view value) {
    if (value.size() != 7) return nullptr;
    std::string hex;
    for (char c : value) {
        if (c == '#')
            hex += "0x";
        else
            hex += c;
    }
    const unsigned long rgb = std::strtoul(hex.c_str(), nullptr, 16);
    return UIColor::colorWithRed(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, 1);
}

// Where the first blank or hard break at or after `from` starts: an
// address written out in a post ends there.
size_t addressEnd(std::string_view text, size_t from) {
    for (size_t at = from; at < text.size(); ++at)
        if (text[at] == ' ' || (mayStartBreak(text[at]) && hardBreakAt(text, at))) return at;
    return text.size();
}

// The markup with each VT and FF a U+2028, the break inside a paragraph
// that they are (HardBreak.h): XML holds neither, and the markup reader
// would show each as U+FFFD. Unchanged, and not copied, where it has none.
std::string_view withBreaksXMLHolds(std::string_view markup, std::string& rewritten) {
    if (markup.find_first_of("\x0B\x0C") == std::string_view::npos) return markup;
    rewritten.clear();
    rewritten.reserve(markup.size() + 16);
    for (const char c : markup) {
        if (c == '\x0B' || c == '\x0C') rewritten += kLineSeparator;
        else rewritten += c;
    }
    return rewritten;
}

} // namespace

void LTStyledTextParser::setAffiliateServiceURL(std::string url) { serviceURL() = std::move(url); }
const std::string& LTStyledTextParser::affiliateServiceURL() { return serviceURL(); }

LTStyledTextParser::LTStyledTextParser() = default;
LTStyledTextParser::~LTStyledTextParser() = default;

// ---- Tree building

void LTStyledTextParser::addNode(const Ref<LTStyledNode>& node) {
    if (!rootNode_)
        rootNode_ = node;
    else if (topElement_)
        topElement_->addChild(node);
    else
        lastNode_->setNextSibling(node);
    lastNode_ = node;
}

void LTStyledTextParser::pushNode(const Ref<LTStyledElement>& element) {
    addNode(element);
    stack_.push_back(element);
    topElement_ = element;
}

void LTStyledTextParser::popNode() {
    if (stack_.empty()) return;
    // What follows a closed element follows it, not its last child.
    lastNode_ = std::move(stack_.back());
    stack_.pop_back();
    topElement_ = stack_.empty() ? nullptr : stack_.back();
}

void LTStyledTextParser::flushCharacters() {
    if (chars_ && !chars_->empty()) {
        std::string run = std::move(*chars_);
        chars_.reset();
        parseText(run);
    }
    chars_.reset();
}

void LTStyledTextParser::dumpImages() {
    if (imageStack_.empty()) return;
    std::vector<Ref<LTStyledImageNode>> images = std::move(imageStack_);
    imageStack_.clear();
    addNode(make<LTStyledLineBreakNode>());
    for (const auto& image : images) addNode(image);
    addNode(make<LTStyledLineBreakNode>());
}

// ---- Markup

void LTStyledTextParser::parseXHTML(std::string_view markup) {
    std::string rewritten;
    const std::string document = detail::xmlReadyMarkup(withBreaksXMLHolds(markup, rewritten),
                                                        *LTEntityTables::sharedInstance(), {.keepAttributes = true});
    xmlSAXHandler handler = makeHandler();
    // Entities are replaced in attribute values too; the document declares
    // none (declarations were dropped), so nothing can be fetched.
    detail::readXML(document, handler, this, XML_PARSE_NOENT);
    flushCharacters();
    dumpImages();
}

void LTStyledTextParser::characters(std::string_view text) {
    if (chars_)
        chars_->append(text);
    else
        chars_.emplace(text);
}

void LTStyledTextParser::startElement(std::string_view tag, const std::vector<Attribute>& attributes) {
    flushCharacters();
    // The reader hands names in lower case already.
    const std::string name(tag);
    auto classOf = [&]() -> std::optional<std::string> {
        if (auto value = attribute(attributes, "class")) return std::string(*value);
        return std::nullopt;
    };

    if (name == "span") {
        auto element = make<LTStyledInline>();
        element->setClassName(classOf());
        pushNode(element);
    } else if (name == "color") {
        auto element = make<LTStyledInline>();
        if (auto value = attribute(attributes, "color"))
            if (Ref<UIColor> color = colorFrom(*value)) element->setStyleNode(LTTextStyle::styleWithColor(color, nullptr));
        pushNode(element);
    } else if (name == "br") {
        characters("\n");
    } else if (name == "div" || name == "p") {
        auto element = make<LTStyledBlock>();
        element->setClassName(classOf());
        pushNode(element);
    } else if (name == "b") {
        pushNode(make<LTStyledBoldNode>());
    } else if (name == "i") {
        pushNode(make<LTStyledItalicNode>());
    } else if (name == "a") {
        auto link = make<LTStyledLinkNode>();
        if (auto href = attribute(attributes, "href")) link->setURL(affiliateURL(std::string(*href)));
        pushNode(link);
    } else if (name == "spoiler") {
        auto element = make<LTStyledBlock>();
        element->setClassName(std::string());
        pushNode(element);
    } else if (name == "button") {
        auto button = make<LTStyledButtonNode>();
        if (auto href = attribute(attributes, "href")) button->setURL(std::string(*href));
        pushNode(button);
    } else if (name == "img") {
        queueImage(attributes);
    } else if (name == "zdimg") {
        // Pictures waiting for their line are placed first: a sized image
        // lays out no children, so they would never show inside it.
        dumpImages();
        auto image = make<LTStyledImageNode>();
        image->setClassName(classOf());
        if (auto src = attribute(attributes, "src")) image->setURL(std::string(*src));
        const auto width = attribute(attributes, "width");
        const auto height = attribute(attributes, "height");
        image->setWidth(width ? CGFloat(integerValue(*width)) : 0);
        image->setHeight(height ? CGFloat(integerValue(*height)) : 0);
        const CGFloat widest = detail::textScreenWidth() - 20;
        if (image->width() > widest) image->setWidth(widest);
        // A picture holds nothing: what an unclosed one would enclose
        // follows it instead of vanishing inside it.
        addNode(image);
    }
}

void LTStyledTextParser::queueImage(const std::vector<Attribute>& attributes) {
    auto image = make<LTStyledImageNode>();
    image->setClassName(std::string("inlineImage"));
    image->setSeed(seed_);
    if (auto width = attribute(attributes, "width")) image->setWidth(CGFloat(doubleValue(*width)));
    if (auto height = attribute(attributes, "height")) image->setHeight(CGFloat(doubleValue(*height)));
    const std::string src(attribute(attributes, "src").value_or(""));
    if (zdImages_) {
        image->setOriginalURL(src);
        auto match = std::find_if(zdImages_->begin(), zdImages_->end(), [&](const LTPostImage& i) { return i.img == src; });
        image->setURL(match != zdImages_->end() ? match->tmb : src);
    } else {
        image->setURL(src);
    }
    imageStack_.push_back(std::move(image));
}

std::string LTStyledTextParser::affiliateURL(const std::string& href) const {
    const std::string& service = serviceURL();
    if (service.empty() || href.starts_with("zd://") || !affiliateSubID_ || !affiliateAPIKey_ || !forumURL_)
        return href;
    const std::string out = urlEncodeUsingEncoding(href, UTF8StringEncoding).value_or(href);
    const std::string loc = urlEncodeUsingEncoding(*forumURL_, UTF8StringEncoding).value_or(*forumURL_);
    return service + "/api/click?key=" + *affiliateAPIKey_ + "&out=" + out + "&subId=" + *affiliateSubID_ +
           "&loc=" + loc;
}

void LTStyledTextParser::endElement(std::string_view tag) {
    flushCharacters();
    if (tag == "br" || tag == "img") return;
    if (tag == "color") {
        popNode();
        return;
    }
    dumpImages();
    static constexpr std::string_view pushing[] = {"span", "div", "p", "b", "i", "a", "spoiler", "button"};
    if (std::find(std::begin(pushing), std::end(pushing), tag) != std::end(pushing)) popNode();
}

// ---- Text

void LTStyledTextParser::parseText(std::string_view text) {
    if (parseLineBreaks_) {
        if (text == "\n") {
            if (!imageStack_.empty()) return;
            if (numLBs_ >= 2) return;
            ++numLBs_;
        } else {
            numLBs_ = 0;
        }
        // Each break that ends a paragraph ("\r\n" one) is a line break; one
        // inside a paragraph (U+2028, NEL, VT, FF) stays in the text, whose
        // line the layout ends there, as a label's.
        size_t start = 0;
        for (BreakPlace found = nextHardBreak(text, 0); found.found(); found = nextHardBreak(text, start)) {
            parseURLs(text.substr(start, found.at - start));
            addNode(make<LTStyledLineBreakNode>());
            start = found.next;
        }
        parseURLs(text.substr(start));
    } else if (parseURLs_) {
        parseURLs(text);
    } else if (!text.empty()) {
        addNode(make<LTStyledTextNode>(std::string(text)));
    }
}

void LTStyledTextParser::parseURLs(std::string_view text) {
    size_t index = 0;
    while (index < text.size()) {
        const size_t found = findIgnoringCase(text, "http://", index);
        if (found == std::string_view::npos || std::dynamic_pointer_cast<LTStyledLinkNode>(topElement_)) {
            dumpImages();
            addNode(make<LTStyledTextNode>(std::string(text.substr(index))));
            return;
        }
        if (found > index) {
            dumpImages();
            addNode(make<LTStyledTextNode>(std::string(text.substr(index, found - index))));
        }
        const size_t end = addressEnd(text, found);
        const std::string url(text.substr(found, end - found));
        dumpImages();
        addNode(LTStyledLinkNode::withText(url, url));
        index = end;
    }
}

} // namespace zd
