// The costs a screen pays each frame: laying out and drawing a full screen
// of table rows, and scrolling a long table by a row (cells leave, come back
// from the reuse pool and are laid out again); and a key in a search field
// holding a pasted megabyte, with the frame it draws.
#include "bench/TableScreen.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/tests/support/EmptyWindowApp.h"
#include "platform/ui/tests/support/LongLines.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

using namespace zd;

namespace {

using bench::TableApp;

void BM_RenderTableScreen(benchmark::State& state) {
    UITestDriver driver;
    auto app = make<TableApp>(10000);
    driver.start(app);
    for (auto _ : state) {
        Ref<CGContext> screen = driver.renderScreen();
        benchmark::DoNotOptimize(screen.get());
    }
}
BENCHMARK(BM_RenderTableScreen)->Unit(benchmark::kMillisecond);

void BM_ScrollTableByARow(benchmark::State& state) {
    UITestDriver driver;
    auto app = make<TableApp>(10000);
    driver.start(app);
    CGFloat y = 0;
    for (auto _ : state) {
        y = y > 400000 ? 0 : y + 44;
        app->table->setContentOffset(CGPointMake(0, y));
        app->table->layoutIfNeeded();
    }
}
BENCHMARK(BM_ScrollTableByARow)->Unit(benchmark::kMicrosecond);

// A megabyte of one of the long lines a person pastes into a field
// (test/support/LongLines.h: a reply's subject of Hebrew, Hebrew, Arabic,
// Latin with Hebrew words), the caret in its middle: Right, or a letter
// typed, and the field drawn as its frame does.
void BM_KeyInALongField(benchmark::State& state) {
    const test::LongLine& line = test::longLines()[size_t(state.range(0))];
    const bool typing = state.range(1) == 1;
    UITestDriver driver;
    auto app = make<test::EmptyWindowApp>();
    driver.start(app);
    auto field = make<UITextField>(CGRectMake(10, 40, 300, 31));
    field->setBorderStyle(UITextBorderStyleRoundedRect);
    app->window->addSubview(field);
    const std::string text = line.text(1 << 20);
    field->setText(text);
    field->becomeFirstResponder();
    const size_t characters = size_t(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    field->setCaretPosition(characters / 2);
    driver.runUntilIdle();
    Ref<CGContext> context = CGContext::createImageContext(field->bounds().size, false, 2);
    for (auto _ : state) {
        if (typing) field->insertText("x");
        else field->moveCaret(UITextCaretMovement::Right);
        UIGraphicsPushContext(context);
        field->drawRect(field->bounds());
        UIGraphicsPopContext();
    }
    state.SetLabel(std::string(line.what) + (typing ? ", a letter typed" : ", Right"));
}
BENCHMARK(BM_KeyInALongField)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int64_t(test::longLines().size()) - 1, 1), {0, 1}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
