// The text view in every direction: in Hebrew, Arabic, each with Latin and
// digits, and Latin, the caret at every place, the selection of every
// range, taps across each line and the Left and Right keys from every
// place stand where the layout library's own layout of the paragraph puts
// them. That layout is made here by Pango alone, from the text and the
// font, its direction found from the text, never through the view's code.
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace zd;

namespace {

constexpr CGFloat kFontSize = 17;
constexpr CGFloat kInset = 8;      // the view's margin around its text
constexpr CGFloat kViewWidth = 300;

class Editor : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication& app) override {
        app.setStatusBarHidden(true);
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        text = make<UITextView>(CGRectMake(10, 10, kViewWidth, 200));
        text->setFont(UIFont::systemFontOfSize(kFontSize));
        window->addSubview(text);
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<UITextView> text;
};

// The paragraph as Pango lays it out alone: the system font (Nimbus Sans)
// with the string drawing's settings (unhinted metrics, unrounded
// positions, 72 dots an inch), wrapped at the text's width, its direction
// found from its first letter that has one. Pango itself sets a
// right-to-left paragraph at the right, as the view does.
class Reference {
public:
    Reference(const std::string& text, double width) : text_(text) {
        context_ = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(context_, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(context_, 72);
        pango_context_set_round_glyph_positions(context_, FALSE);
        layout_ = pango_layout_new(context_);
        PangoFontDescription* font = pango_font_description_from_string("Nimbus Sans");
        pango_font_description_set_absolute_size(font, kFontSize * PANGO_SCALE);
        pango_layout_set_font_description(layout_, font);
        pango_font_description_free(font);
        pango_layout_set_width(layout_, pango_units_from_double(width));
        pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_text(layout_, text.data(), int(text.size()));
        for (const char* at = text.data();; at = g_utf8_next_char(at)) {
            bytes_.push_back(int(at - text.data()));
            if (at >= text.data() + text.size()) break;
        }
    }
    ~Reference() {
        g_object_unref(layout_);
        g_object_unref(context_);
    }

    size_t places() const { return bytes_.size(); } // characters + 1
    int byte(size_t place) const { return bytes_[place]; }
    size_t place(int byte) const {
        for (size_t i = 0; i < bytes_.size(); ++i)
            if (bytes_[i] >= byte) return i;
        return bytes_.size() - 1;
    }
    // The paragraph's direction, as Pango found it.
    bool rightToLeft() const { return pango_layout_get_line_readonly(layout_, 0)->resolved_dir == PANGO_DIRECTION_RTL; }
    int lineOf(size_t place) const {
        int line = 0, x = 0;
        pango_layout_index_to_line_x(layout_, byte(place), /*trailing=*/FALSE, &line, &x);
        return line;
    }
    int lines() const { return pango_layout_get_line_count(layout_); }

    // The caret stands where Pango's strong cursor for its place does.
    double caretX(size_t place) const {
        PangoRectangle strongPos;
        pango_layout_get_cursor_pos(layout_, byte(place), &strongPos, nullptr);
        return pango_units_to_double(strongPos.x);
    }
    // Whether Pango lets a cursor stand at the place.
    bool isPlace(size_t place) const {
        int count = 0;
        const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout_, &count);
        return place < size_t(count) && attrs[place].is_cursor_position;
    }
    // The spans that show the characters [from, to), by line, each
    // character's box as Pango gives it, touching boxes joined.
    std::vector<std::vector<std::pair<double, double>>> selection(size_t from, size_t to) const {
        std::vector<std::vector<std::pair<double, double>>> lines(static_cast<size_t>(this->lines()));
        for (size_t place = from; place < to; ++place) {
            PangoRectangle box;
            pango_layout_index_to_pos(layout_, byte(place), &box);
            double left = pango_units_to_double(std::min(box.x, box.x + box.width));
            double right = pango_units_to_double(std::max(box.x, box.x + box.width));
            if (right <= left) continue;
            auto& spans = lines[size_t(lineOf(place))];
            spans.emplace_back(left, right);
        }
        for (auto& spans : lines) {
            std::sort(spans.begin(), spans.end());
            std::vector<std::pair<double, double>> joined;
            for (const auto& span : spans) {
                if (!joined.empty() && span.first <= joined.back().second + 0.01)
                    joined.back().second = std::max(joined.back().second, span.second);
                else
                    joined.push_back(span);
            }
            spans = joined;
        }
        return lines;
    }
    size_t placeAt(double x, int line) const {
        PangoRectangle logical;
        PangoLayoutIter* iter = pango_layout_get_iter(layout_);
        for (int i = 0; i < line; ++i) pango_layout_iter_next_line(iter);
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        pango_layout_iter_free(iter);
        int index = 0, trailing = 0;
        pango_layout_xy_to_index(layout_, pango_units_from_double(x), logical.y + logical.height / 2, &index, &trailing);
        size_t at = place(index);
        return at + size_t(trailing);
    }
private:
    std::string text_;
    PangoContext* context_;
    PangoLayout* layout_;
    std::vector<int> bytes_;
};

struct Case {
    const char* what;
    const char* text;
};

const Case kCases[] = {
    {"Hebrew", "שלום עולם"},
    {"Arabic", "مرحبا بالعالم"},
    {"Hebrew with Latin and digits", "שלום abc 123 עולם"},
    {"Arabic with Latin and digits", "كتب Zendrel ٢٠ في 2024."},
    {"Latin with a Hebrew word", "Hello שלום 42 world"},
    {"Latin", "Hello world 42"},
};

struct TextViewDirectionTest : ::testing::Test {
    TextViewDirectionTest() {
        app = make<Editor>();
        driver.start(app);
    }
    // The view's text with the caret at its start, editing, laid out.
    void show(const std::string& text) {
        app->text->setText(text);
        app->text->becomeFirstResponder();
        app->text->setSelectedRange(NSMakeRange(0, 0));
        driver.runUntilIdle();
    }
    int linesShown() const {
        const CGFloat lineHeight = app->text->font()->lineHeight();
        return int(std::lround((app->text->contentSize().height - 2 * kInset) / lineHeight));
    }
    // The caret at every place of the text stands where Pango's layout puts it.
    void expectCaretsWhereTheReferenceHasThem(const Reference& reference) {
        const CGFloat lineHeight = app->text->font()->lineHeight();
        for (size_t place = 0; place < reference.places(); ++place) {
            const CGRect caret = app->text->caretRectForPosition(place);
            EXPECT_NEAR(caret.origin.x, std::floor(kInset + reference.caretX(place)), 1) << "the caret at " << place;
            EXPECT_EQ(caret.origin.y, kInset + lineHeight * reference.lineOf(place)) << "the caret at " << place;
        }
    }
    // The selection's fills as the view draws them, by line: (left, right)
    // in the view's text area.
    std::vector<std::vector<std::pair<double, double>>> drawnSelection(int lines) {
        auto context = CGContext::createRecording(app->text->bounds().size);
        UIGraphicsPushContext(context);
        app->text->drawRect(app->text->bounds());
        UIGraphicsPopContext();
        std::vector<std::vector<std::pair<double, double>>> drawn(static_cast<size_t>(lines));
        const CGColor fill = CGColor::rgb(0.71, 0.8, 0.96);
        const CGFloat lineHeight = app->text->font()->lineHeight();
        for (const CGDrawingRecord& call : *context->recordedCalls()) {
            if (call.op != "fillPath" || !(call.color == fill)) continue;
            const CGRect box = call.deviceBounds;
            const size_t line = size_t(std::lround((box.origin.y - kInset) / lineHeight));
            if (line < drawn.size()) drawn[line].emplace_back(box.origin.x - kInset, CGRectGetMaxX(box) - kInset);
        }
        for (auto& spans : drawn) std::sort(spans.begin(), spans.end());
        return drawn;
    }
    UITestDriver driver;
    Ref<Editor> app;
};

void expectSpans(const std::vector<std::vector<std::pair<double, double>>>& drawn,
                 const std::vector<std::vector<std::pair<double, double>>>& expected) {
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t line = 0; line < drawn.size(); ++line) {
        ASSERT_EQ(drawn[line].size(), expected[line].size()) << "pieces on line " << line;
        for (size_t i = 0; i < drawn[line].size(); ++i) {
            EXPECT_NEAR(drawn[line][i].first, expected[line][i].first, 0.05) << "line " << line << " piece " << i;
            EXPECT_NEAR(drawn[line][i].second, expected[line][i].second, 0.05) << "line " << line << " piece " << i;
        }
    }
}

} // namespace

TEST_F(TextViewDirectionTest, CaretsSelectionsTapsAndArrowsFollowTheLayoutsVisualOrder) {
    const double areaWidth = kViewWidth - 2 * kInset;
    const CGFloat lineHeight = app->text->font()->lineHeight();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        show(c.text);
        const Reference reference(c.text, areaWidth);
        ASSERT_EQ(linesShown(), reference.lines());

        expectCaretsWhereTheReferenceHasThem(reference);

        const size_t count = reference.places() - 1;
        for (size_t from = 0; from < count; ++from)
            for (size_t to = from + 1; to <= count; ++to) {
                SCOPED_TRACE("selected " + std::to_string(from) + " to " + std::to_string(to));
                app->text->setSelectedRange(NSMakeRange(from, to - from));
                expectSpans(drawnSelection(reference.lines()), reference.selection(from, to));
            }

        for (double x = 2; x < kViewWidth; x += 12) {
            app->text->setSelectedRange(NSMakeRange(count, 0));
            const CGPoint point = CGPointMake(x, kInset + lineHeight / 2);
            driver.tapAt(app->text->convertPointToView(point, nullptr));
            EXPECT_EQ(app->text->selectedRange(), NSMakeRange(reference.placeAt(x - kInset, 0), 0)) << "a tap at " << x;
        }

        // From either end, the key towards the other meets every place once,
        // each caret at or past the one before, and stops at the far end.
        for (const bool right : {false, true}) {
            SCOPED_TRACE(right ? "right" : "left");
            size_t from = 0;
            for (size_t place = 0; place <= count; ++place)
                if (right ? reference.caretX(place) < reference.caretX(from) : reference.caretX(place) > reference.caretX(from))
                    from = place;
            app->text->setSelectedRange(NSMakeRange(from, 0));
            std::vector<size_t> visited{from};
            for (size_t step = 0; step <= 2 * count + 2; ++step) {
                driver.pressKey(right ? UIKey::Right : UIKey::Left);
                const size_t at = app->text->selectedRange().location;
                if (at == visited.back()) break;
                const double before = reference.caretX(visited.back()), now = reference.caretX(at);
                EXPECT_TRUE(right ? now >= before - 0.01 : now <= before + 0.01) << "from " << visited.back() << " to " << at;
                visited.push_back(at);
            }
            std::vector<size_t> sorted = visited;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) << "a place met twice";
            for (size_t place = 0; place <= count; ++place)
                if (reference.isPlace(place))
                    EXPECT_TRUE(std::binary_search(sorted.begin(), sorted.end(), place)) << "place " << place << " never met";
        }
    }
}

// A paragraph of mixed directions over three lines: each line's carets,
// pieces of a selection across lines and taps on each line stand where the
// paragraph's own layout puts them.
TEST_F(TextViewDirectionTest, AWrappedParagraphKeepsItsLayoutsPlacesOnEveryLine) {
    const double areaWidth = kViewWidth - 2 * kInset;
    const CGFloat lineHeight = app->text->font()->lineHeight();
    const std::string text = "שלום עולם, this is Zendrel 2.0 במקום הזה ועוד מילים rather long words כאן 123 ו-456 סוף";
    show(text);
    const Reference reference(text, areaWidth);
    ASSERT_GE(reference.lines(), 3);
    ASSERT_EQ(linesShown(), reference.lines());
    expectCaretsWhereTheReferenceHasThem(reference);
    const size_t count = reference.places() - 1;
    for (const auto& [from, to] : std::vector<std::pair<size_t, size_t>>{{3, 40}, {12, 70}, {0, count}, {30, 31}}) {
        SCOPED_TRACE("selected " + std::to_string(from) + " to " + std::to_string(to));
        app->text->setSelectedRange(NSMakeRange(from, to - from));
        expectSpans(drawnSelection(reference.lines()), reference.selection(from, to));
    }
    for (int line = 0; line < reference.lines(); ++line)
        for (double x = 4; x < kViewWidth; x += 20) {
            const CGPoint point = CGPointMake(x, kInset + lineHeight * (line + 0.5));
            driver.tapAt(app->text->convertPointToView(point, nullptr));
            const size_t expected = reference.placeAt(x - kInset, line);
            // Past a wrapped line's end is its last place that still shows on it.
            const size_t shown = reference.lineOf(expected) == line ? expected : expected - 1;
            EXPECT_EQ(app->text->selectedRange(), NSMakeRange(shown, 0)) << "a tap at " << x << " on line " << line;
        }
    app->text->setSelectedRange(NSMakeRange(20, 8));
    driver.runUntilIdle();
    ASSERT_TRUE(driver.savePNG(test::picturePath("text-view-mixed-directions.png")));
}
