// A paragraph as Pango alone lays it out, for tests of text that another
// layer sets in runs (a post with bold words, links and smilies): they
// hold the places where that layer draws each run to the places Pango
// gives the same bytes in a layout of the whole paragraph, with the same
// text, fonts, width and direction, wrapped at words and aligned to the
// paragraph's start (the right, right to left). Nothing of the platform's
// own line, alignment or truncation code takes part; the header shows no
// Pango type, so tests of any layer may use it.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

#include <memory>
#include <string>
#include <vector>

namespace zd {
class UIFont;
}

namespace zd::test {

class ParagraphReference {
public:
    ParagraphReference(std::string text, const Ref<UIFont>& font, CGFloat width, bool rightToLeft);
    ~ParagraphReference();

    // The bytes from `from` to `to` set in another font (a bold word).
    void setFont(size_t from, size_t to, const Ref<UIFont>& font);
    // The character at `at` (U+FFFC, 3 bytes) stands for a picture of this
    // size, on the baseline.
    void setPicture(size_t at, CGSize size);

    // Where the bytes from `from` to `to` stand: on which line, and from
    // which x to which, one place for each stretch they cover side by side
    // (bytes of two directions on one line may lie apart), leftmost first.
    struct Place {
        int line = 0;
        CGFloat left = 0, right = 0;
    };
    std::vector<Place> placesOf(size_t from, size_t to);
    int lineCount();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zd::test
