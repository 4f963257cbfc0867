// What a table draws of its rows in a frame: each row once, and a row
// whose glyphs' ink leaves it (marks over Thai or Vietnamese letters, the
// hamza over an alef, an emoji taller than its row) again, over the rows
// beside it. Drawing changes nothing of the rows, and a notch of the wheel
// over the table draws one frame.
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/tests/support/MarkedWords.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/DisplayPass.h"
#include "platform/ui/detail/Renderer.h"
#include "platform/ui/detail/Wheel.h"
#include "platform/ui/tests/support/EmptyWindowApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace zd {
namespace {

struct Row {
    std::string title, subtitle;
    std::optional<CGFloat> height; // the table's own where none
};

// A row that counts the times it is drawn.
class CountingCell : public UITableViewCell {
public:
    using UITableViewCell::UITableViewCell;
    void drawRect(CGRect rect) override {
        ++draws;
        UITableViewCell::drawRect(rect);
    }
    int draws = 0;
};

class InkRows : public UITableViewDataSource, public UITableViewDelegate {
public:
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return long(rows.size()); }
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& table, NSIndexPath path) override {
        const Row& row = rows[size_t(path.row)];
        const char* kind = row.subtitle.empty() ? "title" : "subtitled";
        Ref<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier(kind);
        if (!cell)
            cell = make<CountingCell>(row.subtitle.empty() ? UITableViewCellStyleDefault : UITableViewCellStyleSubtitle,
                                      kind);
        cell->textLabel()->setText(row.title);
        if (!row.subtitle.empty()) cell->detailTextLabel()->setText(row.subtitle);
        return cell;
    }
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(UITableView&, NSIndexPath path) override {
        return rows[size_t(path.row)].height;
    }
    std::vector<Row> rows;
};

class TableRowInkTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = make<test::EmptyWindowApp>();
        driver.emplace();
        driver->start(app);
        table = make<UITableView>(UIScreen::mainScreen()->applicationFrame(), UITableViewStylePlain);
        table->setDataSource(rows);
        table->setDelegate(rows);
        app->window->addSubview(table);
    }

    void show(std::vector<Row> shown) {
        rows->rows = std::move(shown);
        table->reloadData();
        driver->runUntilIdle();
    }

    // How many times a frame of the screen draws each row.
    std::vector<int> drawsOfRows() {
        std::vector<Ref<CountingCell>> cells;
        for (size_t row = 0; row < rows->rows.size(); ++row) {
            cells.push_back(cast<CountingCell>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(long(row), 0))));
            if (cells.back()) cells.back()->draws = 0;
        }
        detail::Renderer::renderScreen();
        std::vector<int> draws;
        for (const Ref<CountingCell>& cell : cells) draws.push_back(cell ? cell->draws : -1);
        return draws;
    }

    Ref<test::EmptyWindowApp> app;
    std::optional<UITestDriver> driver;
    Ref<InkRows> rows = make<InkRows>();
    Ref<UITableView> table;
};

// Rows of ordinary text, at the heights a list gives them, are drawn once;
// rows whose marks or pictures leave them (set in rows no taller than their
// line) are drawn again, so those show over their neighbours.
TEST_F(TableRowInkTest, OnlyARowWhoseInkLeavesItIsDrawnAgain) {
    const CGFloat line = UIFont::boldSystemFontOfSize(20)->lineHeight();
    const auto& marked = test::markedWords();
    auto words = [&](const char* script) {
        return std::find_if(marked.begin(), marked.end(), [&](const test::MarkedWords& w) { return w.script == std::string(script); })
            ->marked;
    };
    const struct Case {
        const char* what;
        Row row;
        bool drawnAgain;
    } cases[] = {
        {"a Latin title", {"Thread number 12", "", std::nullopt}, false},
        {"a Latin title with a subtitle", {"Thread number 13", "Last post by someone, 5 minutes ago", std::nullopt}, false},
        {"descenders over a subtitle of descenders", {"Quickly, jog typing", "gjpqy, Jiggly puppy", std::nullopt}, false},
        {"capitals with accents", {"Émile, Ärger and Ånd", "Über Öl", std::nullopt}, false},
        {"Thai tone marks in a tight row", {words("Thai"), "", line}, true},
        {"Vietnamese stacked marks in a tight row", {words("Vietnamese"), "", line}, true},
        {"Arabic in a tight row", {words("Arabic"), "", line}, true},
        {"a tall emoji in a tight row", {"Party \xF0\x9F\x8E\x89\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "", line * 3 / 4}, true},
    };
    std::vector<Row> shown;
    for (const Case& c : cases) shown.push_back(c.row);
    show(shown);
    ASSERT_EQ(table->visibleCells().size(), shown.size());
    const std::vector<int> draws = drawsOfRows();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        // Again: in the band above it and the band below it.
        EXPECT_EQ(draws[i], cases[i].drawnAgain ? 3 : 1);
    }
    EXPECT_TRUE(driver->savePNG(test::picturePath("table-row-ink.png")));
}

// A frame leaves the rows as they were: none is made to clip, and nothing
// the drawing did asks for another frame.
TEST_F(TableRowInkTest, DrawingAFrameChangesNoRow) {
    const CGFloat line = UIFont::boldSystemFontOfSize(20)->lineHeight();
    std::vector<Row> shown;
    for (const test::MarkedWords& words : test::markedWords()) shown.push_back({words.marked, "", line});
    show(shown);
    ASSERT_FALSE(table->visibleCells().empty());
    Ref<CGContext> frame = CGContext::createImageContext(UIScreen::mainScreen()->bounds().size, true, 1);
    for (int i = 0; i < 2; ++i) {
        detail::Renderer::renderScreen(frame);
        for (const Ref<UITableViewCell>& cell : table->visibleCells()) EXPECT_FALSE(cell->clipsToBounds());
        EXPECT_FALSE(detail::displayPassPending());
    }
}

// A notch of the wheel lays the table out and draws it once, whatever the
// rows show, as the window's front end draws each display pass.
TEST_F(TableRowInkTest, ANotchOfTheWheelDrawsOneFrame) {
    const CGFloat line = UIFont::boldSystemFontOfSize(20)->lineHeight();
    std::vector<Row> shown;
    for (int i = 0; i < 60; ++i) {
        const test::MarkedWords& words = test::markedWords()[size_t(i) % test::markedWords().size()];
        shown.push_back(i % 2 ? Row{"Thread " + std::to_string(i), "Last post by someone", std::nullopt}
                              : Row{words.marked, "", line});
    }
    show(shown);
    int frames = 0;
    detail::setRenderHandler([&] {
        ++frames;
        detail::Renderer::renderScreen();
    });
    struct Restore {
        ~Restore() { detail::setRenderHandler(nullptr); }
    } restore;
    const CGRect shownArea = table->convertRectToView(table->bounds(), nullptr);
    const CGPoint pointer = CGPointMake(CGRectGetMidX(shownArea), CGRectGetMidY(shownArea));
    for (const CGFloat notches : {-1.0, -1.0, 1.0}) {
        SCOPED_TRACE(notches);
        frames = 0;
        const CGFloat before = table->contentOffset().y;
        detail::turnWheel(pointer, notches);
        ASSERT_NE(table->contentOffset().y, before);
        ASSERT_TRUE(driver->runUntilIdle(60));
        EXPECT_EQ(frames, 1);
    }
}

} // namespace
} // namespace zd
