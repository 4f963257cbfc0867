// Rows whose marks reach out of them, into the row above (marks over
// capitals, Thai tone marks) or the row below (points and vowels under the
// letters), each at the height its cell class gives it: the rows the app
// sizes, which leave room around their text, and a bare styled text, which
// fits its row tightly. Whatever row is drawn first, a row's marks show
// whole over its neighbours' backgrounds.
#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableView.h"
#include "lattice/tables/tests/LookupRows.h"
#include "lattice/views/LTSheetValues.h"
#include "lattice/text/LTStyledText.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/tests/support/MarkedWords.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/tests/support/EmptyWindowApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zd {
namespace {

// How far apart two pixels are: the largest difference of a channel.
int distance(RGBA8 p, RGBA8 q) {
    return std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
}

// A row's marks, drawn by the row alone with and without them, and the
// screen with and without them: the pixels that the marks change by more
// than a quarter alone (their body, not the faint fringe of a glyph, which
// the text engine may leave out where a drawing shows only that fringe),
// and how many of them the screen does not show changed. The row alone
// lies `top` pixel rows above the screen's.
struct Marks {
    size_t body = 0, hidden = 0;
};
Marks marksOnScreen(const CGContext& bareAlone, const CGContext& markedAlone, const CGContext& bareShot,
                    const CGContext& markedShot, long top) {
    Marks marks;
    for (size_t y = 0; y < bareAlone.pixelHeight(); ++y)
        for (size_t x = 0; x < bareAlone.pixelWidth(); ++x) {
            if (distance(bareAlone.pixelAt(x, y), markedAlone.pixelAt(x, y)) <= 64) continue;
            ++marks.body;
            const long onScreen = long(y) + top;
            if (onScreen < 0 || size_t(onScreen) >= bareShot.pixelHeight() ||
                distance(bareShot.pixelAt(x, size_t(onScreen)), markedShot.pixelAt(x, size_t(onScreen))) <= 16)
                ++marks.hidden;
        }
    return marks;
}

struct RowKind {
    const char* name;
    std::function<Ref<Object>(const std::string& words)> row;
    // The row's height, where it is not its cell class's.
    std::optional<CGFloat> height;
};

const std::vector<RowKind>& rowKinds() {
    static const std::vector<RowKind> kinds = {
        {"text row", [](const std::string& words) { return LTTableTextItem::itemWithText(words); }, std::nullopt},
        {"styled text item",
         [](const std::string& words) {
             return LTTableStyledTextItem::itemWithText(LTStyledText::textFromXHTML(words));
         },
         std::nullopt},
        {"bare styled text (a tight row)", [](const std::string& words) { return LTStyledText::textFromXHTML(words); },
         std::nullopt},
        {"text row a few points higher than its line",
         [](const std::string& words) { return LTTableTextItem::itemWithText(words); },
         LTSheet().tableFont()->lineHeight() + 4},
    };
    return kinds;
}

// Rows at their cell classes' heights, or all at one height.
class Rows : public test::LookupRows {
public:
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(UITableView& table, NSIndexPath path) override {
        return height ? height : LookupRows::tableViewHeightForRowAtIndexPath(table, path);
    }
    std::optional<CGFloat> height;
};

class RowMarksTest : public ::testing::Test {
protected:
    static constexpr int kMiddle = 2;

    void TearDown() override { UIDevice::setProfile(UIDeviceProfile::phone()); }

    // A phone of the scale, showing a table of rows by their cell classes.
    void start(CGFloat scale) {
        table = nullptr;
        app = make<test::EmptyWindowApp>();
        UITestDriver::Options options;
        options.profile = UIDeviceProfile::phone(scale);
        driver.emplace(options);
        driver->start(app);
        table = make<LTTableView>(UIScreen::mainScreen()->applicationFrame(), UITableViewStylePlain);
        table->setDataSource(rows);
        table->setDelegate(rows);
        app->window->addSubview(table);
        driver->runUntilIdle();
    }

    // Five rows of the kind, the middle one with the words, with or without
    // their marks, the others a line of no ink: only their backgrounds lie
    // where the marks reach.
    void showRows(const RowKind& kind, const std::string& words) {
        rows->objects.clear();
        for (int i = 0; i < 5; ++i) rows->objects.push_back(kind.row(i == kMiddle ? words : " "));
        rows->height = kind.height;
        table->reloadData();
        driver->runUntilIdle();
    }

    // Where the middle row lies among its neighbours: as the table put it,
    // beneath them or over them.
    enum class Stacking { AsLaidOut, Beneath, Over };
    void stackMiddleRow(Stacking stacking) {
        Ref<UITableViewCell> cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(kMiddle, 0));
        ASSERT_TRUE(cell);
        if (stacking == Stacking::Beneath) table->sendSubviewToBack(cell);
        if (stacking == Stacking::Over) table->bringSubviewToFront(cell);
        driver->runUntilIdle();
    }

    // The row's cell drawn by itself, with room above and below it for its
    // ink, at the screen's scale, and where that drawing's top lies on the
    // screen, in pixel rows.
    static constexpr CGFloat kRoom = 32;
    Ref<CGContext> rowAlone(long row, CGFloat scale) const {
        Ref<UITableViewCell> cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
        if (!cell) return nullptr;
        const CGSize size = cell->bounds().size;
        auto context = CGContext::createImageContext(CGSizeMake(size.width, size.height + 2 * kRoom), false, scale);
        context->translateCTM(0, kRoom);
        const bool clips = cell->clipsToBounds();
        cell->setClipsToBounds(false);
        cell->layer()->renderInContext(*context);
        cell->setClipsToBounds(clips);
        return context;
    }

    long rowTop(long row, CGFloat scale) const {
        Ref<UITableViewCell> cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
        if (!cell) return 0;
        return long(std::lround((cell->convertRectToView(cell->bounds(), nullptr).origin.y - kRoom) * scale));
    }

    Ref<test::EmptyWindowApp> app;
    std::optional<UITestDriver> driver;
    Ref<Rows> rows = make<Rows>();
    Ref<LTTableView> table;
};

TEST_F(RowMarksTest, ARowsMarksShowOverTheRowsAboveAndBelowIt) {
    const std::pair<Stacking, const char*> stackings[] = {
        {Stacking::AsLaidOut, "where the table put it"},
        {Stacking::Beneath, "beneath its neighbours"},
        {Stacking::Over, "over its neighbours"}};
    for (CGFloat scale : {1, 2}) {
        start(scale);
        for (const RowKind& kind : rowKinds()) {
            for (const test::MarkedWords& words : test::markedWords()) {
                for (const auto& [stacking, stacked] : stackings) {
                    SCOPED_TRACE(std::string(kind.name) + ", " + words.script + ", the row " + stacked + ", at " +
                                 std::to_string(int(scale)) + "x");
                    showRows(kind, words.bare);
                    stackMiddleRow(stacking);
                    const Ref<CGContext> bareShot = driver->renderScreen();
                    ASSERT_EQ(bareShot->pixelWidth(), size_t(app->window->bounds().size.width * scale));
                    const Ref<CGContext> bareAlone = rowAlone(kMiddle, scale);
                    ASSERT_TRUE(bareAlone);
                    showRows(kind, words.marked);
                    stackMiddleRow(stacking);
                    const Marks marks = marksOnScreen(*bareAlone, *rowAlone(kMiddle, scale), *bareShot,
                                                      *driver->renderScreen(), rowTop(kMiddle, scale));
                    ASSERT_GT(marks.body, 0u);
                    EXPECT_EQ(marks.hidden, 0u) << "of " << marks.body << " pixels of the middle row's marks";
                }
            }
        }
    }
    // Tight rows of each script, every row with its marks, for the eye.
    const RowKind& tight = rowKinds()[2];
    rows->objects.clear();
    rows->height.reset();
    for (const test::MarkedWords& words : test::markedWords()) rows->objects.push_back(tight.row(words.marked));
    table->reloadData();
    driver->runUntilIdle();
    EXPECT_TRUE(driver->savePNG(test::picturePath("tight-marked-rows.png")));
}

} // namespace
} // namespace zd
