// Speed of the UI foundation's core helpers where screens call them in bulk:
// plain text from post markup (a post of ~2 KB and a 1 MB page), the
// relative date of every row of a list, and a query string read and built.
// Bytes/s is the input size.
#include "lattice/core/LTDateAdditions.h"
#include "lattice/core/LTMarkupStripper.h"
#include "lattice/core/LTStringAdditions.h"
#include "platform/foundation/Clock.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

std::string postMarkup(size_t target) {
    static const char* pieces[] = {
        "I had the same problem after the last update, the cache folder was full. ",
        "<b>Edit:</b> the fix is in version 4.1.2, see the <a href=\"http://example.org/log?a=1&b=2\">log</a>. ",
        "Gro&szlig;e &Auml;nderungen kommen &amp; gehen &ndash; bitte testen! ",
        "<img src=\"http://example.org/smile.png\" alt=\":)\"> ",
        "<div class=\"quote\"><cite>admin</cite> Please post your log file here.</div>\n",
        "Tom & Jerry, R&D, a < b, caf&eacute;.<br>\n",
        "<ul><li>first step<li>second step</ul>\n",
    };
    std::mt19937 random(11);
    std::string text;
    while (text.size() < target) text += pieces[random() % std::size(pieces)];
    return text;
}

void stripPost(benchmark::State& state) {
    std::string markup = postMarkup(static_cast<size_t>(state.range(0)));
    zd::LTMarkupStripper stripper;
    for (auto _ : state) benchmark::DoNotOptimize(stripper.parse(markup));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * markup.size()));
}
BENCHMARK(stripPost)->Arg(2 << 10)->Arg(1 << 20);

void relativeDatesOfAList(benchmark::State& state) {
    zd::Clock::setFixedNow(zd::Date{1735567500});
    for (auto _ : state) {
        // 20 rows from seconds to weeks ago, as a thread list shows them.
        for (int row = 0; row < 20; ++row) {
            zd::Date date{1735567500 - row * row * 1500.0};
            benchmark::DoNotOptimize(zd::formatRelativeTime(date));
            benchmark::DoNotOptimize(zd::formatShortRelativeTime(date));
        }
    }
    state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(relativeDatesOfAList);

void queryRoundTrip(benchmark::State& state) {
    zd::Dictionary query{{"cmd", "get_thread"}, {"thread_id", "18342"}, {"page", "4"},
                         {"q", "Tom & Jerry = 1+1 #fun"}, {"user", "Zoë"}};
    for (auto _ : state) {
        std::string url = zd::stringByAddingQueryDictionary("http://forum.example/zd", query);
        benchmark::DoNotOptimize(zd::queryDictionaryUsingEncoding(url.substr(url.find('?') + 1), zd::UTF8StringEncoding));
    }
}
BENCHMARK(queryRoundTrip);

} // namespace
