// The shaped-layout cache: bounded, keyed by all that shapes a layout, and
// invisible in what is drawn.
#include "platform/graphics/CGContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/detail/FontImpl.h"
#include "platform/graphics/detail/LayoutCache.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace zd;
using detail::LayoutCache;
using detail::LayoutShape;

// Checks the cache of shaped Pango layouts from two sides. The first tests use local caches and
// compare raw layout pointers, since an equal address for a layout still held means it was found
// and not shaped again. The last test goes through the shared cache that text drawing uses,
// renders the same text with that cache in different states, and compares the bitmaps. What the
// shared cache holds carries over from one step to the next, so it has to be cleared before each
// state is set up.
TEST(LayoutCache, ForgetsTheLeastRecentlyUsedBeyondItsBounds) {
    auto font = UIFont::systemFontOfSize(14);
    LayoutCache cache(3, 20);
    auto alpha = cache.layout("alpha", *font);
    PangoLayout* a = alpha.get();
    cache.layout("beta", *font);
    cache.layout("gamma", *font);
    EXPECT_EQ(cache.find("alpha", *font).get(), a);  // used again: now the newest
    // alpha, beta, gamma and delta come to 5 + 4 + 5 + 5 = 19 bytes, within the bound of 20, so
    // only the bound of 3 layouts can push beta out here.
    cache.layout("delta", *font);
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_FALSE(cache.find("beta", *font));
    EXPECT_TRUE(cache.find("alpha", *font) && cache.find("gamma", *font) && cache.find("delta", *font));

    // The text bound: 19 bytes of new text leave room for nothing else.
    cache.layout("nineteen bytes long", *font);
    // The three kept texts hold 15 bytes. Even one of them, at 5 bytes, would make 24 with the new
    // 19, so all three have to go.
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.textBytes(), 19u);

    // A text over the bound is shaped and handed out, but not kept.
    auto big = cache.layout("twenty-one bytes long", *font);
    ASSERT_TRUE(big);
    EXPECT_EQ(pango_layout_get_line_count(big.get()), 1);
    EXPECT_FALSE(cache.find("twenty-one bytes long", *font));
    EXPECT_TRUE(cache.find("nineteen bytes long", *font));

    // A layout handed out outlives its eviction.
    auto held = cache.layout("held", *font);
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.textBytes(), 0u);
    EXPECT_STREQ(pango_layout_get_text(held.get()), "held");
}

TEST(LayoutCache, EveryFontAttributeAndShapeIsPartOfTheKey) {
    LayoutCache cache;
    struct Variant {
        const char* name;
        std::string text;
        Ref<UIFont> font;
        LayoutShape shape;
    };
    const auto regular = UIFont::systemFontOfSize(14);
    // Entries differ from a neighbour or from "regular" in as little as one trailing space, half a
    // point of size or one unit of width, so a key that trimmed, rounded or skipped an attribute
    // would merge two of them.
    const std::vector<Variant> variants = {
        {"regular", "Hello", regular, {}},
        {"other text", "Hello ", regular, {}},
        {"bold", "Hello", UIFont::boldSystemFontOfSize(14), {}},
        {"italic", "Hello", UIFont::italicSystemFontOfSize(14), {}},
        {"size", "Hello", UIFont::systemFontOfSize(14.5), {}},
        {"family", "Hello", UIFont::fontWithName("Times", 14), {}},
        {"width", "Hello", regular, {100 * PANGO_SCALE}},
        {"other width", "Hello", regular, {101 * PANGO_SCALE}},
        {"character wrap", "Hello", regular, {100 * PANGO_SCALE, PANGO_WRAP_CHAR}},
        {"set left to right", "Hello", regular, {100 * PANGO_SCALE, PANGO_WRAP_WORD_CHAR, PANGO_DIRECTION_LTR}},
        {"set right to left", "Hello", regular, {100 * PANGO_SCALE, PANGO_WRAP_WORD_CHAR, PANGO_DIRECTION_RTL}},
    };
    std::vector<PangoLayout*> made;
    for (const Variant& v : variants) {
        ASSERT_TRUE(v.font) << v.name;
        // The returned reference is dropped at once and only the raw pointer stays, so it is valid
        // only while the cache keeps the layout. The default bounds must therefore hold all the
        // variants.
        made.push_back(cache.layout(v.text, *v.font, v.shape).get());
    }
    // Two variants sharing a key, or one evicted, would leave fewer than the 11 entries listed.
    EXPECT_EQ(cache.size(), variants.size());
    for (size_t i = 0; i < variants.size(); ++i) {
        const Variant& v = variants[i];
        // Asked again, even through a font made anew, the same layout comes back.
        Ref<UIFont> again = v.font->fontWithSize(v.font->pointSize());
        EXPECT_EQ(cache.layout(v.text, *again, v.shape).get(), made[i]) << v.name;
        // The layout is shared by whoever asks for it, so its font and width are read back to show
        // that it still matches its key.
        const PangoFontDescription* used = pango_layout_get_font_description(made[i]);
        EXPECT_TRUE(pango_font_description_equal(used, v.font->impl().description)) << v.name;
        EXPECT_EQ(pango_layout_get_width(made[i]), v.shape.width) << v.name;
    }
    EXPECT_EQ(cache.size(), variants.size());
}

namespace {

// The fill colour serves both the background and the text, so black is set only after the white
// rectangle is filled. The context is pushed because the drawing functions take no context
// argument, and each push needs its pop.
Ref<CGContext> render(CGSize size, const std::function<void()>& draw) {
    auto c = CGContext::createImageContext(size, false, 2);
    c->setRGBFillColor(1, 1, 1, 1);
    c->fillRect(CGRectMake(0, 0, size.width, size.height));
    c->setRGBFillColor(0, 0, 0, 1);
    UIGraphicsPushContext(c);
    draw();
    UIGraphicsPopContext();
    return c;
}

// Exact comparison with no tolerance, ending at the first difference. The loops run over the size
// of `a`, so `b` must be at least as large.
bool samePixels(CGContext& a, CGContext& b) {
    for (size_t y = 0; y < a.pixelHeight(); ++y)
        for (size_t x = 0; x < a.pixelWidth(); ++x)
            if (!(a.pixelAt(x, y) == b.pixelAt(x, y))) return false;
    return true;
}

} // namespace

// A label is measured on one line and then drawn in its box; the drawing may
// reuse the measured layout only where Pango would lay the box out the same.
TEST(LayoutCache, TextDrawsTheSameWhetherItsLayoutWasKeptOrNot) {
    auto font = UIFont::systemFontOfSize(14);
    struct Case {
        const char* name;
        std::string text;
        UILineBreakMode mode;
        UITextAlignment alignment;
    };
    const Case cases[] = {
        {"fits", "Thread number 12", UILineBreakMode::WordWrap, UITextAlignment::Left},
        {"wraps", "Last post by someone who writes a great deal, 12 minutes ago", UILineBreakMode::WordWrap,
         UITextAlignment::Left},
        {"truncated", "Last post by someone who writes a great deal, 12 minutes ago", UILineBreakMode::TailTruncation,
         UITextAlignment::Left},
        {"two paragraphs", "Thread\nnumber 12", UILineBreakMode::WordWrap, UITextAlignment::Left},
        {"centred", "Thread number 12", UILineBreakMode::WordWrap, UITextAlignment::Center},
        {"right", "Thread number 12", UILineBreakMode::Clip, UITextAlignment::Right},
        {"right to left", "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd", UILineBreakMode::WordWrap,
         UITextAlignment::Left},
    };
    // The box ends at 183.5 by 42.25, inside the 200 by 50 image. Its fractional origin lets a
    // small shift in where the text is placed show up in the pixels.
    const CGRect box = CGRectMake(3.5, 2.25, 180, 40);
    for (const Case& k : cases) {
        auto draw = [&] { drawInRect(k.text, box, font, k.mode, k.alignment); };
        detail::layoutCache().clear();
        auto cold = render({200, 50}, draw);
        // The cold render has filled the cache again, so without this the next drawing could reuse
        // its layouts instead of the measured one.
        detail::layoutCache().clear();
        sizeWithFont(k.text, font);  // the one-line measure is kept
        auto measuredFirst = render({200, 50}, draw);
        // Nothing is cleared before this one, so it can use what the previous drawing kept.
        auto drawnAgain = render({200, 50}, draw);
        EXPECT_TRUE(samePixels(*cold, *measuredFirst)) << k.name;
        EXPECT_TRUE(samePixels(*cold, *drawnAgain)) << k.name;
    }
}
