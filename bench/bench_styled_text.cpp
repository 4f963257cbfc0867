// Styled text for a thread page: 20 posts of realistic markup (quotes, bold
// and italic, links, autolinked addresses, smilies and pictures of known
// size) parsed and laid out at 320 points, and drawn, as the thread screen
// does when a page arrives. Counters give the time per post ("post", in
// seconds) and the memory a laid-out post keeps ("bytes_per_post").
// Besides, one post of 1 KB to 1 MB in paragraphs with a bold word and a
// link each, in Hebrew, Arabic and Latin (the same shape), laid out and
// drawn a screenful at its middle: a right-to-left post is held to what a
// Latin one costs.
#include "lattice/text/LTStyledFrame.h"
#include "lattice/text/LTStyledText.h"
#include "lattice/text/detail/TextMeasurement.h"
#include "screens/common/DefaultStyleSheet.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <array>
#include <random>
#include <string>
#include <vector>

using namespace zd;

namespace {

constexpr int kPostsPerPage = 20;
constexpr CGFloat kWidth = 320;

const char* const kWords[] = {
    "the", "forum", "thread", "reply", "quote", "engine", "works", "after", "update", "version", "install",
    "settings", "server", "problem", "solved", "thanks", "really", "helpful", "tried", "again", "still", "broken",
    "cache", "cleared", "browser", "phone", "tablet", "screen", "login", "password", "reset", "email", "moderator",
    "please", "check", "before", "posting", "search", "first", "answer", "question", "example", "picture", "attached",
    "below", "above", "link", "guide", "manual", "works", "fine", "here", "there", "because", "however", "maybe",
    "probably", "definitely", "agree", "disagree", "point", "about", "which", "would", "could", "should", "every",
    "weekend", "morning", "evening", "yesterday", "tomorrow", "minutes", "hours", "people", "members", "admins",
    "signature", "profile", "avatar", "upload", "download", "file", "size", "limit", "megabytes", "photos", "camera",
    "lens", "battery", "charger", "cable", "adapter", "garden", "tomatoes", "weather", "recipe", "bread", "flour"};

std::string sentence(std::mt19937& random, int words) {
    std::uniform_int_distribution<size_t> pick(0, std::size(kWords) - 1);
    std::string out;
    for (int i = 0; i < words; ++i) {
        if (i) out += ' ';
        out += kWords[pick(random)];
    }
    return out + ".";
}

// One post as the add-on sends it, after the smilies became "zdimg" tags.
std::string post(std::mt19937& random, int index) {
    std::string markup;
    if (index % 3 == 0) {
        markup += "<div class=\"quoted0\"><b>member" + std::to_string(index) + "</b> wrote:<br>";
        if (index % 6 == 0)
            markup += "<div class=\"quoted1\"><b>earlier</b> wrote:<br>" + sentence(random, 18) + "</div>";
        markup += sentence(random, 25) + "</div>";
    }
    markup += sentence(random, 30) + " <zdimg src=\"bundle://smilies/smile.png\" width=\"18\" height=\"18\"></zdimg> ";
    markup += "<i>" + sentence(random, 6) + "</i> see <a href=\"http://forum.example.com/showthread.php?t=" +
              std::to_string(1000 + index) + "\">the " + sentence(random, 3) + "</a> or http://example.org/guide/" +
              std::to_string(index) + " for more.<br><br>";
    markup += sentence(random, 40);
    if (index % 4 == 1)
        markup += "<img src=\"http://img.example.com/photos/" + std::to_string(index) +
                  ".jpg\" width=\"120\" height=\"90\">";
    markup += "<br>" + sentence(random, 12);
    return markup;
}

const std::vector<std::string>& page() {
    static const std::vector<std::string> posts = [] {
        std::mt19937 random(7);
        std::vector<std::string> out;
        for (int i = 0; i < kPostsPerPage; ++i) out.push_back(post(random, i));
        return out;
    }();
    return posts;
}

struct Setup {
    Setup() { LTStyleSheet::setGlobalStyleSheet(make<DefaultStyleSheet>()); }
    Ref<UIFont> font = UIFont::systemFontOfSize(14);
};

Setup& setup() {
    static Setup instance;
    return instance;
}

std::vector<Ref<LTStyledText>> parsePage() {
    std::vector<Ref<LTStyledText>> texts;
    texts.reserve(kPostsPerPage);
    for (const std::string& markup : page()) texts.push_back(LTStyledText::textFromXHTML(markup, true, true));
    return texts;
}

void layOut(const std::vector<Ref<LTStyledText>>& texts) {
    for (const auto& text : texts) {
        text->setFont(setup().font);
        text->setWidth(kWidth);
        benchmark::DoNotOptimize(text->height());
    }
}

void perPost(benchmark::State& state) {
    state.counters["post"] =
        benchmark::Counter(kPostsPerPage, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A page as the thread screen meets it: parse and lay out, with the word
// sizes of earlier pages known.
void BM_ParseAndLayoutPage(benchmark::State& state) {
    setup();
    layOut(parsePage()); // the words of the page measured once
    // Heap in use before and after a page is kept laid out.
    const size_t before = mallinfo2().uordblks;
    {
        auto kept = parsePage();
        layOut(kept);
        state.counters["bytes_per_post"] = double(mallinfo2().uordblks - before) / kPostsPerPage;
    }
    for (auto _ : state) layOut(parsePage());
    perPost(state);
}
BENCHMARK(BM_ParseAndLayoutPage)->Unit(benchmark::kMicrosecond);

// The first page of all: every word shaped by the platform.
void BM_ParseAndLayoutPageColdMeasurements(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        state.PauseTiming();
        detail::forgetMeasuredTexts();
        state.ResumeTiming();
        layOut(parsePage());
    }
    perPost(state);
}
BENCHMARK(BM_ParseAndLayoutPageColdMeasurements)->Unit(benchmark::kMicrosecond);

void BM_ParsePage(benchmark::State& state) {
    setup();
    for (auto _ : state) benchmark::DoNotOptimize(parsePage());
    perPost(state);
}
BENCHMARK(BM_ParsePage)->Unit(benchmark::kMicrosecond);

// Layout alone, as after a rotation changes the width.
void BM_LayoutPage(benchmark::State& state) {
    setup();
    auto texts = parsePage();
    layOut(texts);
    for (auto _ : state) {
        for (const auto& text : texts) text->setNeedsLayout();
        layOut(texts);
    }
    perPost(state);
}
BENCHMARK(BM_LayoutPage)->Unit(benchmark::kMicrosecond);

// A laid-out page's text is kept: asking again costs nothing.
void BM_KeptLayout(benchmark::State& state) {
    setup();
    auto texts = parsePage();
    layOut(texts);
    for (auto _ : state) layOut(texts);
    perPost(state);
}
BENCHMARK(BM_KeptLayout)->Unit(benchmark::kMicrosecond);

void BM_DrawPage(benchmark::State& state) {
    setup();
    auto texts = parsePage();
    layOut(texts);
    CGFloat height = 0;
    for (const auto& text : texts) height += text->height();
    UIGraphicsPushContext(CGContext::createImageContext(CGSize{kWidth, height}, false, 2));
    UIGraphicsGetCurrentContext()->setRGBFillColor(0, 0, 0, 1);
    for (auto _ : state) {
        CGFloat y = 0;
        for (const auto& text : texts) {
            text->drawAtPoint({0, y});
            y += text->height();
        }
    }
    UIGraphicsPopContext();
    perPost(state);
}
BENCHMARK(BM_DrawPage)->Unit(benchmark::kMicrosecond);

// ---- One long post in a script

struct PostScript {
    const char* name;
    std::vector<std::string> words;
};

const std::array<PostScript, 3> kPostScripts = {{
    {"Latin",
     {"forum", "thread", "reply", "quote", "engine", "works", "after", "update", "server", "problem", "solved",
      "thanks", "really", "helpful", "tried", "again", "cache", "phone", "screen", "login", "people", "members",
      "weekend", "morning", "garden", "weather", "recipe", "bread"}},
    {"Hebrew",
     {"שלום", "לכולם", "פוסט", "קצר", "בעברית", "על", "עבודה", "בעץ", "אלון", "ואגוז", "מהסדנה", "תודה", "רבה",
      "ניסיתי", "שוב", "השרת", "עובד", "אחרי", "העדכון", "בבוקר", "בערב", "חברים", "בפורום", "הטלפון", "המסך",
      "הגינה", "מזג", "האוויר"}},
    {"Arabic",
     {"مرحبا", "بالجميع", "هذه", "مشاركة", "قصيرة", "باللغة", "العربية", "عن", "النجارة", "في", "الورشة", "شكرا",
      "جزيلا", "حاولت", "مرة", "أخرى", "الخادم", "يعمل", "بعد", "التحديث", "صباحا", "مساء", "الأعضاء", "المنتدى",
      "الهاتف", "الشاشة", "الحديقة", "الطقس"}},
}};

// Paragraphs of 30 words, the fifth bold and the twentieth and
// twenty-first a link, a blank line between two, up to `bytes`; `seed`
// draws the words.
std::string longPost(const PostScript& script, size_t bytes, unsigned seed = 11) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> pick(0, script.words.size() - 1);
    std::string markup;
    for (int paragraph = 0; markup.size() < bytes; ++paragraph) {
        if (paragraph) markup += "<br><br>";
        for (int i = 0; i < 30; ++i) {
            if (i) markup += ' ';
            if (i == 4) markup += "<b>" + script.words[pick(random)] + "</b>";
            else if (i == 19)
                markup += "<a href=\"http://forum.example.com/t/" + std::to_string(paragraph) + "\">" +
                          script.words[pick(random)] + " " + script.words[pick(random)] + "</a>";
            else if (i != 20) markup += script.words[pick(random)];
        }
        markup += '.';
    }
    return markup;
}

struct LongPost {
    Ref<LTStyledText> text;
    size_t bytes = 0;
};

LongPost longPostText(benchmark::State& state, unsigned seed = 11) {
    const PostScript& script = kPostScripts[size_t(state.range(0))];
    const std::string markup = longPost(script, size_t(state.range(1)), seed);
    state.SetLabel(script.name);
    Ref<LTStyledText> text = LTStyledText::textFromXHTML(markup, /*lineBreaks=*/true, /*urls=*/true);
    text->setFont(setup().font);
    text->setWidth(kWidth);
    return {text, markup.size()};
}

void postSizes(benchmark::internal::Benchmark* bench) {
    for (int64_t bytes : {int64_t(1) << 10, int64_t(64) << 10, int64_t(1) << 20})
        for (int64_t script = 0; script < int64_t(kPostScripts.size()); ++script) bench->Args({script, bytes});
}

// A post laid out for the first time, as a thread page that arrives lays
// out each: its words known from the posts before it, its lines new.
void BM_LayoutNewLongPost(benchmark::State& state) {
    setup();
    longPostText(state).text->height(); // the words measured once
    size_t bytes = 0;
    unsigned seed = 12;
    LongPost post;
    for (auto _ : state) {
        state.PauseTiming();
        post = {}; // the one before freed outside the time
        post = longPostText(state, seed++);
        bytes += post.bytes;
        state.ResumeTiming();
        benchmark::DoNotOptimize(post.text->height());
    }
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_LayoutNewLongPost)->Apply(postSizes)->Unit(benchmark::kMillisecond);

// Laid out again, as after a rotation.
void BM_LayoutLongPostAgain(benchmark::State& state) {
    setup();
    const LongPost post = longPostText(state);
    post.text->height();
    for (auto _ : state) {
        post.text->setNeedsLayout();
        benchmark::DoNotOptimize(post.text->height());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(post.bytes));
}
BENCHMARK(BM_LayoutLongPostAgain)->Apply(postSizes)->Unit(benchmark::kMillisecond);

// A screenful at its middle drawn, as a thread page scrolled there redraws
// it.
void BM_DrawLongPost(benchmark::State& state) {
    setup();
    const LongPost post = longPostText(state);
    constexpr CGFloat kScreen = 480;
    const CGFloat top = std::max<CGFloat>(0, post.text->height() / 2 - kScreen / 2);
    UIGraphicsPushContext(CGContext::createImageContext(CGSize{kWidth, kScreen}, false, 2));
    UIGraphicsGetCurrentContext()->setRGBFillColor(0, 0, 0, 1);
    for (auto _ : state) post.text->drawAtPoint({0, -top});
    UIGraphicsPopContext();
}
BENCHMARK(BM_DrawLongPost)->Apply(postSizes)->Unit(benchmark::kMicrosecond);

} // namespace
