// What showing an alert costs the main loop when the forum's refusal is a
// megabyte long: the alert shown and laid out until the loop is idle
// (BM_ShowAlert), and with its first frame drawn as the window would
// (BM_ShowAlertAndDraw). The message is 1 MB of words, of letters under
// combining marks, or of Hebrew and Arabic mixed with digits; 60 KB of
// words or of marks, which an alert shows whole, tells what laying the
// message out once rather than once a measure saves; a one-line message is
// the yardstick. Each run shows a new alert and lets it go.
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/tests/support/EmptyWindowApp.h"

#include <benchmark/benchmark.h>

#include <iterator>
#include <string>
#include <string_view>

using namespace zd;

namespace {

constexpr std::string_view Words = "A hostile forum sends a megabyte of ordinary words. ";
constexpr std::string_view Marks = "Z\u0337\u0322a\u0338\u031bl\u0336\u0328g\u0335\u0321o\u0334\u0327 cafe\u0301 "
                                   "t\u0303\u0323e\u0302\u0330x\u0307\u0324t\u030c\u0331 ";
constexpr std::string_view MixedDirections =
    "\u05e9\u05dc\u05d5\u05dd 15 \u05e2\u05d5\u05dc\u05dd (test) 3.5 \u0645\u0631\u062d\u0628\u0627 "
    "\u0628\u0627\u0644\u0639\u0627\u0644\u0645 2026 ";

struct Kind {
    const char* name;
    std::string_view sentence;
    size_t bytes; // the sentence repeated to at least these; 0: once
};
constexpr Kind Kinds[] = {
    {"one line", "The forum refused this request.", 0},
    {"1 MB of words", Words, 1024 * 1024},
    {"1 MB of combining marks", Marks, 1024 * 1024},
    {"1 MB of mixed directions", MixedDirections, 1024 * 1024},
    {"60 KB of words", Words, 60 * 1024},
    {"60 KB of combining marks", Marks, 60 * 1024},
};

std::string message(const Kind& kind) {
    std::string text(kind.sentence);
    while (text.size() + kind.sentence.size() <= kind.bytes) text += kind.sentence;
    return text;
}

void showAlerts(benchmark::State& state, bool draw) {
    UITestDriver driver;
    driver.start(make<test::EmptyWindowApp>());
    const Kind& kind = Kinds[state.range(0)];
    const std::string text = message(kind);
    state.SetLabel(kind.name);
    for (auto _ : state) {
        auto alert = make<UIAlertView>("Error", text, Weak<UIAlertViewDelegate>(), "OK");
        alert->show();
        driver.runUntilIdle();
        if (draw) benchmark::DoNotOptimize(driver.renderScreen().get());
        state.PauseTiming();
        if (!alert->isVisible()) {
            state.SkipWithError("the alert did not come up");
            break;
        }
        alert->dismissWithClickedButtonIndex(0, false);
        driver.runUntilIdle();
        alert.reset();
        state.ResumeTiming();
    }
}

void BM_ShowAlert(benchmark::State& state) { showAlerts(state, false); }
void BM_ShowAlertAndDraw(benchmark::State& state) { showAlerts(state, true); }

BENCHMARK(BM_ShowAlert)->DenseRange(0, std::size(Kinds) - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShowAlertAndDraw)->DenseRange(0, std::size(Kinds) - 1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
