// What an arrow key costs in the editors: a press of Left or Right in a
// one-line field holding 64 KB of ordinary words of a script (a pasted
// text, laid out in a window around the caret), and in the composer's text
// view holding 16 KB of them in paragraphs. Each press reads the places of
// the caret's line and where they show; in Thai and Devanagari some of them
// lie inside a cluster the shaper made of several letters.
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UIWindow.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace zd;

namespace {

struct Words {
    const char* name;
    const char* words; // a few words, repeated to the length wanted
};

const Words kScripts[] = {
    {"Latin", "hello world, a reply to the thread 2024 "},
    {"Hebrew", "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD \u05EA\u05D5\u05D3\u05D4 2024 "},
    {"Arabic with harakat", "\u0643\u064E\u062A\u064E\u0628\u064E \u0645\u064E\u0631\u0652\u062D\u064E\u0628\u064B\u0627 \u0628\u0650\u0633\u0652\u0645\u0650 "},
    {"Thai", "\u0E09\u0E31\u0E19\u0E14\u0E37\u0E48\u0E21\u0E19\u0E49\u0E33\u0E40\u0E22\u0E47\u0E19\u0E04\u0E48\u0E33\u0E19\u0E35\u0E49 "},
    {"Devanagari", "\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E \u0915\u094D\u0937\u092E\u093E "},
};
constexpr int kScriptCount = int(sizeof kScripts / sizeof kScripts[0]);

std::string repeated(const char* words, size_t bytes, const char* between = "") {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) text += std::string(i % 4 == 3 ? between : "") + words;
    return text;
}

class Editors : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication& app) override {
        app.setStatusBarHidden(true);
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        view = make<UITextView>(CGRectMake(0, 0, 320, 200));
        view->setFont(UIFont::systemFontOfSize(15));
        field = make<UITextField>(CGRectMake(10, 210, 300, 31));
        field->setFont(UIFont::systemFontOfSize(17));
        window->addSubview(view);
        window->addSubview(field);
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<UITextView> view;
    Ref<UITextField> field;
};

// Presses Right, and Left as many times after, so the caret stays in the
// middle of the text.
void pressArrows(benchmark::State& state, UIKeyInput& editor) {
    int pressed = 0;
    for (auto _ : state) {
        editor.moveCaret(pressed++ / 200 % 2 == 0 ? UITextCaretMovement::Right : UITextCaretMovement::Left);
    }
}

void BM_ArrowInAField(benchmark::State& state) {
    const Words& script = kScripts[state.range(0)];
    UITestDriver driver;
    auto app = make<Editors>();
    driver.start(app);
    app->field->setText(repeated(script.words, 64 << 10));
    app->field->becomeFirstResponder();
    app->field->setCaretPosition(20000);
    driver.runUntilIdle();
    state.SetLabel(std::string(script.name) + ", 64 KB on one line");
    pressArrows(state, *app->field);
}

void BM_ArrowInTheView(benchmark::State& state) {
    const Words& script = kScripts[state.range(0)];
    UITestDriver driver;
    auto app = make<Editors>();
    driver.start(app);
    app->view->setText(repeated(script.words, 16 << 10, "\n"));
    app->view->becomeFirstResponder();
    app->view->setSelectedRange(NSMakeRange(3000, 0));
    driver.runUntilIdle();
    state.SetLabel(std::string(script.name) + ", 16 KB in paragraphs");
    pressArrows(state, *app->view);
}

} // namespace

BENCHMARK(BM_ArrowInAField)->DenseRange(0, kScriptCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrowInTheView)->DenseRange(0, kScriptCount - 1)->Unit(benchmark::kMicrosecond);
