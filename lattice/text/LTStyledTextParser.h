// LTStyledTextParser: turns post markup (or plain text) into a styled-node
// tree for LTStyledText.
//
// Post markup is HTML written by people. The parser reads it forgivingly:
// tags are matched up as a browser would (an unclosed tag is closed, a
// stray end tag is dropped), a bare "&" or "<" and an unknown entity stay as
// text, named entities come from the program's one table, and nothing after
// a fault is lost. It knows the tags posts use: span and color (coloured
// text), div, p and spoiler (blocks), b, i, a (links, optionally sent
// through an affiliate-link service), button, br, img (pictures, gathered
// on their own lines after the run they stood in, thumbnails swapped in
// from the post's image list) and zdimg (smilies and other sized images,
// no wider than the screen allows). Other tags are ignored, their text
// kept. Text runs may turn the breaks that end a paragraph (LF, CR, CR LF
// as one, U+2029: platform/graphics/HardBreak.h) into line breaks, and
// "http://" addresses, up to a blank or a break, into links; a break
// inside a paragraph (U+2028, NEL, VT, FF) stays in the text, and the
// layout ends its line there (VT and FF, which XML cannot hold, as
// U+2028). Elements nest at most a couple of hundred deep; deeper tags are
// ignored.
#pragma once

#include "platform/foundation/Object.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

class LTStyledElement;
class LTStyledImageNode;
class LTStyledNode;

// One picture of a post: its full-size address and its thumbnail's.
struct LTPostImage {
    std::string img;
    std::string tmb;
};

class LTStyledTextParser : public Object {
public:
    // The affiliate-link service ("https://host"), for the whole process.
    // Empty (the default) rewrites no link.
    static void setAffiliateServiceURL(std::string url);
    static const std::string& affiliateServiceURL();

    LTStyledTextParser();
    ~LTStyledTextParser() override;

    void parseXHTML(std::string_view markup);
    void parseText(std::string_view text);
    // Adds the text with its "http://" addresses as links.
    void parseURLs(std::string_view text);

    const Ref<LTStyledNode>& rootNode() const { return rootNode_; }

    bool parseLineBreaks() const { return parseLineBreaks_; }
    void setParseLineBreaks(bool on) { parseLineBreaks_ = on; }
    bool parseURLs() const { return parseURLs_; }
    void setParseURLs(bool on) { parseURLs_ = on; }
    std::uint32_t seed() const { return seed_; }
    void setSeed(std::uint32_t seed) { seed_ = seed; }
    const std::optional<std::vector<LTPostImage>>& zdImages() const { return zdImages_; }
    void setZdImages(std::optional<std::vector<LTPostImage>> images) { zdImages_ = std::move(images); }
    const std::optional<std::string>& affiliateSubID() const { return affiliateSubID_; }
    void setAffiliateSubID(std::optional<std::string> id) { affiliateSubID_ = std::move(id); }
    const std::optional<std::string>& affiliateAPIKey() const { return affiliateAPIKey_; }
    void setAffiliateAPIKey(std::optional<std::string> key) { affiliateAPIKey_ = std::move(key); }
    const std::optional<std::string>& forumURL() const { return forumURL_; }
    void setForumURL(std::optional<std::string> url) { forumURL_ = std::move(url); }

    // What the markup reader reports; public for the reader's callbacks.
    struct Attribute {
        std::string_view name, value;
    };
    void startElement(std::string_view name, const std::vector<Attribute>& attributes);
    void endElement(std::string_view name);
    void characters(std::string_view text);

private:
    void addNode(const Ref<LTStyledNode>& node);
    void pushNode(const Ref<LTStyledElement>& element);
    void popNode();
    void flushCharacters();
    void dumpImages();
    void queueImage(const std::vector<Attribute>& attributes);
    std::string affiliateURL(const std::string& href) const;

    Ref<LTStyledNode> rootNode_;
    Ref<LTStyledElement> topElement_;
    Ref<LTStyledNode> lastNode_;
    std::optional<std::string> chars_;
    std::vector<Ref<LTStyledElement>> stack_;
    bool parseLineBreaks_ = false;
    bool parseURLs_ = false;
    std::uint32_t seed_ = 0;
    std::vector<Ref<LTStyledImageNode>> imageStack_;
    int numLBs_ = 0;
    std::optional<std::vector<LTPostImage>> zdImages_;
    std::optional<std::string> affiliateSubID_, affiliateAPIKey_, forumURL_;
};

} // namespace zd
