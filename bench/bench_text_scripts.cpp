// Text in every script, at every length, as the screens show it: a
// two-line box of a megabyte (a row's title or preview of a hostile post),
// the same box over text that is mostly hard breaks, digits, NUL or blanks,
// a post measured and drawn again as a thread page redraws it, a post of
// emoji and mixed directions drawn, a megabyte measured cold in
// paragraphs, text of many short lines measured cold, a keystroke in
// the middle of a long draft in the composer's growing editor (short
// lines, and a reply quoting a megabyte), and the composer's text view
// opening a text and taking a key, each with the frame it draws, over
// text of every kind a forum may send. Each cold
// run's text differs from the one before (a stamp at its start, and in
// every paragraph where all of it is read), so no run finds another's
// layouts.
#include "lattice/views/LTTextEditor.h"
#include "lattice/views/LTTextView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UIWindow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

using namespace zd;

namespace {

constexpr CGFloat kWidth = 230;
constexpr CGFloat kUnlimited = std::numeric_limits<CGFloat>::max();

struct Script {
    const char* name;
    const char* words;
};

const Script kScripts[] = {
    {"Latin", "Forum avatar tomorrow, yes: (test) 15 3.5 quoted words "},
    {"Chinese", "論壇的每一個帖子都按屏幕的寬度排版，（測試）15 3.5。"},
    {"Japanese", "日本語のテキストは「テスト」です。カタカナも15 3.5。"},
    {"Hebrew", "שלום עולם (test) 15 3.5 זה טקסט ארוך. "},
    {"Arabic", "مرحبا بالعالم (test) 15 3.5 هذا نص ١٢٣ "},
    {"Thai", "ภาษาไทยเป็นภาษาที่สวยงาม (ทดสอบ) 15 3.5 "},
    {"emoji and mixed directions", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ok \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xF0\x9F\x8E\x89 great 12 "},
    {"Latin with one Hebrew letter", "Forum avatar tomorrow, yes: (test) 15 3.5 quoted words "},
};
constexpr int kScriptCount = int(sizeof kScripts / sizeof kScripts[0]);

// `piece` to `bytes`, a line break every `paragraph` bytes or so (0: one
// paragraph), cut between characters.
std::string textOf(std::string_view piece, size_t bytes, size_t paragraph) {
    std::string text;
    text.reserve(bytes + piece.size());
    size_t since = 0;
    while (text.size() < bytes) {
        text += piece;
        since += piece.size();
        if (paragraph > 0 && since >= paragraph) {
            text += '\n';
            since = 0;
        }
    }
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

std::string scriptText(int script, size_t bytes, size_t paragraph) {
    std::string text = textOf(kScripts[script].words, bytes, paragraph);
    if (std::string_view(kScripts[script].name) == "Latin with one Hebrew letter") text.insert(text.size() / 2, "\xD7\xA9");
    return text;
}

// A fresh text for every run: eight ASCII bytes at the start of the text
// and of every `step` bytes after (where a character starts), each a
// number no stamp had before.
struct Texts {
    Texts(std::string base, size_t step) : text(std::move(base)) {
        for (size_t at = 0; at + 8 <= text.size(); at += step) {
            while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
            if (at + 8 <= text.size()) stamps.push_back(at);
        }
    }
    const std::string& next() {
        // Every stamp differs from every other, of this run and the ones
        // before: paragraphs alike would find each other's layouts.
        for (size_t i = 0; i < stamps.size(); ++i) {
            char stamp[9];
            std::snprintf(stamp, sizeof stamp, "%08lx", (run * stamps.size() + i) & 0xffffffffUL);
            // Overwriting whole characters with ASCII keeps the text valid UTF-8.
            const size_t at = stamps[i];
            size_t end = at + 8;
            while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
            text.replace(at, end - at, std::string(stamp) + std::string(end - at - 8, 'x'));
        }
        ++run;
        return text;
    }
    std::string text;
    std::vector<size_t> stamps;
    unsigned long run = 0;
};

void label(benchmark::State& state, int script, const std::string& more) {
    state.SetLabel(std::string(kScripts[script].name) + more);
}

// A two-line box of a megabyte, measured and drawn as a row's title or
// preview is: in paragraphs of 500 bytes, and as one paragraph.
void BM_TwoLineBoxOfAMegabyte(benchmark::State& state) {
    const int script = int(state.range(0));
    const bool paragraphs = state.range(1) != 0;
    auto font = UIFont::systemFontOfSize(14);
    const CGRect box = CGRectMake(0, 0, kWidth, 2 * font->lineHeight());
    auto context = CGContext::createImageContext(CGSizeMake(kWidth, box.size.height), false, 2);
    UIGraphicsPushContext(context);
    Texts texts(scriptText(script, 1 << 20, paragraphs ? 500 : 0), 1 << 21);
    for (auto _ : state) {
        const std::string& text = texts.next();
        benchmark::DoNotOptimize(
            sizeWithFontConstrainedToSizeLineBreakMode(text, font, box.size, UILineBreakMode::TailTruncation));
        benchmark::DoNotOptimize(drawInRect(text, box, font, UILineBreakMode::TailTruncation));
    }
    UIGraphicsPopContext();
    label(state, script, paragraphs ? ", in paragraphs" : ", one paragraph");
}

// A two-line box of text that is mostly breaks, digits or nothing a
// reader sees, as a hostile thread title or preview is: 32 KB to 1 MB of a
// word and a hard break of each kind, of digits, of NUL bytes and of tabs,
// measured and drawn with tail truncation, the same text every run as a
// row redraws its title. Each costs what the two lines show.
struct BoxFill {
    const char* name;
    std::string_view piece;
};

const BoxFill kBoxFills[] = {
    {"a word and LF", "Forum\n"},
    {"a word and U+2029", "Forum\xE2\x80\xA9"},
    {"a word and U+2028", "Forum\xE2\x80\xA8"},
    {"digits", "1"},
    {"NUL", std::string_view("\0", 1)},
    {"tabs", "\t"},
    {"spaces", " "},
    {"a word and tabs", "Forum\t\t\t\t\t\t\t\t"},
};

void BM_TwoLineBoxOfBreaksAndBlanks(benchmark::State& state) {
    const BoxFill& fill = kBoxFills[state.range(0)];
    const size_t bytes = size_t(state.range(1));
    auto font = UIFont::systemFontOfSize(14);
    const CGRect box = CGRectMake(0, 0, kWidth, 2 * font->lineHeight());
    auto context = CGContext::createImageContext(CGSizeMake(kWidth, box.size.height), false, 2);
    UIGraphicsPushContext(context);
    const std::string text = textOf(fill.piece, bytes, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            sizeWithFontConstrainedToSizeLineBreakMode(text, font, box.size, UILineBreakMode::TailTruncation));
        benchmark::DoNotOptimize(drawInRect(text, box, font, UILineBreakMode::TailTruncation));
    }
    UIGraphicsPopContext();
    state.SetLabel(std::string(fill.name) + ", " + std::to_string(bytes >> 10) + " KB");
}

// A post measured with no height limit again, as a row's height is asked
// for again, and drawn again in a 300 x 600 view at its middle.
void BM_MeasureAndDrawAgain(benchmark::State& state) {
    const int script = int(state.range(0));
    const size_t bytes = size_t(state.range(1));
    auto font = UIFont::systemFontOfSize(14);
    const std::string text = scriptText(script, bytes, 500);
    const CGFloat height = sizeWithFont(text, font, CGSizeMake(300, kUnlimited)).height;
    auto context = CGContext::createImageContext(CGSizeMake(300, 600), false, 2);
    UIGraphicsPushContext(context);
    const CGRect box = CGRectMake(0, 300 - height / 2, 300, height);
    drawInRect(text, box, font);
    for (auto _ : state) {
        benchmark::DoNotOptimize(sizeWithFont(text, font, CGSizeMake(300, kUnlimited)));
        benchmark::DoNotOptimize(drawInRect(text, box, font));
    }
    UIGraphicsPopContext();
    label(state, script, ", " + std::to_string(bytes >> 10) + " KB");
}

// A 64 KB post drawn in a 300 x 600 box, a new post every run.
void BM_DrawPost(benchmark::State& state) {
    const int script = int(state.range(0));
    auto font = UIFont::systemFontOfSize(14);
    auto context = CGContext::createImageContext(CGSizeMake(300, 600), false, 2);
    UIGraphicsPushContext(context);
    Texts texts(scriptText(script, 64 << 10, 500), 500);
    for (auto _ : state) benchmark::DoNotOptimize(drawInRect(texts.next(), CGRectMake(0, 0, 300, 600), font));
    UIGraphicsPopContext();
    label(state, script, ", 64 KB");
}

// A cold measure with no height limit, every paragraph new: time in
// proportion to the length (bytes_per_second alike at 256 KB and 1 MB).
void BM_ColdMeasure(benchmark::State& state) {
    const int script = int(state.range(0));
    const size_t bytes = size_t(state.range(1));
    auto font = UIFont::systemFontOfSize(14);
    Texts texts(scriptText(script, bytes, 500), 500);
    for (auto _ : state) benchmark::DoNotOptimize(sizeWithFont(texts.next(), font, CGSizeMake(kWidth, kUnlimited)));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    label(state, script, ", " + std::to_string(bytes >> 10) + " KB in paragraphs");
}

// Text of many short lines, measured cold: lines of one character and of
// 25, 8 to 64 KB.
void BM_ColdMeasureShortLines(benchmark::State& state) {
    const size_t bytes = size_t(state.range(0));
    const bool oneCharacter = state.range(1) != 0;
    auto font = UIFont::systemFontOfSize(14);
    // Lines of 25 are each new; lines of one character are alike, as they are.
    Texts texts(textOf(oneCharacter ? "a\n" : "Forum avatar tomorrow ok\n", bytes, 0), oneCharacter ? bytes : 25);
    for (auto _ : state) benchmark::DoNotOptimize(sizeWithFont(texts.next(), font, CGSizeMake(kWidth, kUnlimited)));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.SetLabel(oneCharacter ? "lines of one character" : "lines of 25 characters");
}

// Prose of words of every length, the same every time, with no line
// alike: a forum post as typed, its lines ended by `end` (none: one
// paragraph) every 40 to 200 bytes or so.
std::string prose(size_t bytes, const char* end) {
    static const char* const words[] = {"the", "workbench", "of", "a", "finish", "glued", "steam", "box", "ribs",
                                        "in", "an", "afternoon", "oak", "planed", "square,", "and", "then", "sanded",
                                        "twice.", "Maple", "takes", "longer", "than", "cherry", "(mostly)", "1.5", "mm"};
    std::string text;
    text.reserve(bytes + 64);
    unsigned state = 12345;
    auto next = [&state] { return (state = state * 1103515245u + 12345u) >> 16; };
    size_t lineEnd = 40 + next() % 160;
    while (text.size() < bytes) {
        text += words[next() % (sizeof words / sizeof words[0])];
        if (*end && text.size() >= lineEnd) {
            text += end;
            lineEnd = text.size() + 40 + next() % 160;
        } else {
            text += ' ';
        }
    }
    return text;
}

// The composer's body in the growing editor, laid out at a phone's width,
// a letter typed in its middle each run, as a keystroke reaches it: the
// body lays out again what the letter touched and the editor takes its
// height. The drafts: short lines; a reply quoting a post whose lines end
// in CR, as a forum may send it (a label's paragraphs end there too); and
// one quoting a post of one long paragraph.
enum class Draft { ShortLines, QuotedLines, QuotedParagraph };

class DraftApp : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        editor = make<LTTextEditor>(CGRectMake(0, 0, 320, 40));
        editor->setFont(UIFont::systemFontOfSize(15));
        editor->setAutoresizesToText(true);
        window->addSubview(editor);
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<LTTextEditor> editor;
};

void BM_KeystrokeInADraft(benchmark::State& state) {
    const size_t bytes = size_t(state.range(0));
    const Draft kind = Draft(state.range(1));
    UITestDriver driver;
    auto app = make<DraftApp>();
    driver.start(app);
    const std::string quote = "[QUOTE=\"mallory\"]";
    const std::string draft =
        kind == Draft::ShortLines ? textOf("A short line of a draft\n", bytes, 0)
                                  : quote + prose(bytes, kind == Draft::QuotedLines ? "\r" : "") + "[/QUOTE]\n\n";
    app->editor->setText(draft);
    // Laid out at its width, as the screen shows it before anything is typed.
    driver.runUntilIdle();
    Ref<LTTextView> body = app->editor->textView();
    if (!body) {
        state.SkipWithError("the editor did not take the draft in its text view");
        return;
    }
    body->becomeFirstResponder();
    const size_t middle = draft.size() / 2;
    body->setSelectedRange(NSMakeRange(middle, 0));
    // Each letter makes a draft not seen before, as typing does.
    for (auto _ : state) body->insertText("x");
    const char* shapes[] = {" of short lines", ", a reply quoting a post whose lines end in CR",
                            ", a reply quoting a post of one paragraph"};
    state.SetLabel(std::to_string(bytes >> 10) + " KB" + shapes[int(kind)] + ", a letter typed in its middle");
}

// The composer's text view on a phone, as the person sees it: a text
// opened (set and its first frame drawn), and a key typed with the frame
// it draws (the view as it shows after the key, scrolled to the caret).
// The texts: words, letters without a space, digits, Hebrew and Arabic
// letters without a space, Chinese, NUL bytes and tabs, as one paragraph
// and as lines of about a hundred bytes; and a reply quoting a post whose
// lines end in CR, typed into at its end as a reply is. Letters and words
// are drawn at random, as a text's are, so that no stretch of it repeats
// another (a layout kept for one would serve the other); NUL and tabs are
// one character over and over, as a hostile post sends them. A key types
// a character of the text's own kind in its middle.
struct ViewFill {
    const char* name;
    std::vector<std::string_view> characters; // none: words
    const char* key;
};

const ViewFill kViewFills[] = {
    {"Latin words", {}, "x"},
    {"Latin without spaces", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r",
                              "s", "t", "u", "v", "w", "x", "y", "z", "A", "K", "W"},
     "x"},
    {"digits", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, "5"},
    {"Hebrew without spaces",
     {"\u05D0", "\u05D1", "\u05D2", "\u05D3", "\u05D4", "\u05D5", "\u05D6", "\u05D7", "\u05D8", "\u05D9", "\u05DB",
      "\u05DC", "\u05DE", "\u05E0", "\u05E1", "\u05E2", "\u05E4", "\u05E6", "\u05E7", "\u05E8", "\u05E9", "\u05EA"},
     "\u05D0"},
    {"Arabic without spaces",
     {"\u0627", "\u0628", "\u062A", "\u062B", "\u062C", "\u062D", "\u062E", "\u062F", "\u0630", "\u0631", "\u0632",
      "\u0633", "\u0634", "\u0635", "\u0639", "\u063A", "\u0641", "\u0642", "\u0643", "\u0644", "\u0645", "\u0646",
      "\u0647", "\u0648", "\u064A"},
     "\u0628"},
    {"Chinese",
     {"論", "壇", "的", "每", "一", "個", "帖", "子", "都", "按", "屏", "幕", "寬", "度", "排", "版", "測", "試", "中", "文",
      "字", "在", "這", "裡", "我", "們", "說", "話", "，", "。"},
     "中"},
    {"NUL", {std::string_view("\0", 1)}, "x"},
    {"tabs", {"\t"}, "\t"},
};
constexpr int64_t kViewFillCount = int64_t(sizeof kViewFills / sizeof kViewFills[0]);

// `bytes` of the fill, a line break every `line` bytes or so (0: one paragraph).
std::string viewText(const ViewFill& fill, size_t bytes, size_t line) {
    if (fill.characters.empty()) return prose(bytes, line > 0 ? "\n" : "");
    std::string text;
    text.reserve(bytes + 8);
    unsigned state = 12345;
    size_t since = 0;
    while (text.size() < bytes) {
        state = state * 1103515245u + 12345u;
        const std::string_view c = fill.characters[(state >> 16) % fill.characters.size()];
        text += c;
        since += c.size();
        if (line > 0 && since >= line) {
            text += '\n';
            since = 0;
        }
    }
    return text;
}

enum class ViewText { OneParagraph, Lines, Reply };

// A phone's window with the text view, 320 x 460, its frame the view drawn
// as it shows; or, for a reply, the composer's body: the growing editor as
// tall as its text in a page that scrolls, which the composer scrolls to
// the caret after each key, its frame the screen drawn.
class ViewApp : public UIApplicationDelegate {
public:
    explicit ViewApp(bool reply) : reply(reply) {}
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        if (reply) {
            page = make<UIScrollView>(window->bounds());
            editor = make<LTTextEditor>(CGRectMake(0, 0, 320, 40));
            editor->setFont(UIFont::systemFontOfSize(15));
            editor->setAutoresizesToText(true);
            page->addSubview(editor);
            window->addSubview(page);
        } else {
            view = make<UITextView>(CGRectMake(0, 0, 320, 460));
            view->setFont(UIFont::systemFontOfSize(15));
            window->addSubview(view);
        }
        window->makeKeyAndVisible();
    }
    const bool reply;
    Ref<UIWindow> window;
    Ref<UITextView> view;
    Ref<UIScrollView> page;
    Ref<LTTextEditor> editor;
};

struct ViewBench {
    explicit ViewBench(benchmark::State& state)
        : fill(kViewFills[state.range(0)]), bytes(size_t(state.range(1))), shape(ViewText(state.range(2))),
          app(make<ViewApp>(shape == ViewText::Reply)) {
        driver.start(app);
        if (!app->reply) frame = CGContext::createImageContext(app->view->bounds().size, false, 2);
        text = app->reply ? "[QUOTE=\"mallory\"]" + prose(bytes, "\r") + "[/QUOTE]\n\n"
                          : viewText(fill, bytes, shape == ViewText::Lines ? 100 : 0);
        const char* shapes[] = {", one paragraph", ", lines", ", a reply quoting a post of lines ended by CR"};
        state.SetLabel(std::string(app->reply ? "Latin words" : fill.name) + ", " + std::to_string(bytes >> 10) + " KB" +
                       shapes[int(shape)]);
    }
    void open() {
        if (!app->reply) return app->view->setText(text);
        app->editor->setText(text);
        follow();
    }
    // The text view, once the editor holds the draft in one.
    UITextView* textView() const { return app->reply ? app->editor->textView().get() : app->view.get(); }
    // The page takes the editor's height and shows the caret, as the composer's does.
    void follow() {
        app->page->setContentSize(CGSizeMake(320, CGRectGetMaxY(app->editor->frame())));
        app->editor->scrollContainerToCursor(*app->page);
    }
    // What shows: the view, scrolled where it is, or the screen.
    void draw() {
        if (app->reply) {
            benchmark::DoNotOptimize(driver.renderScreen());
            return;
        }
        UIGraphicsPushContext(frame);
        frame->saveGState();
        frame->translateCTM(0, -app->view->contentOffset().y);
        app->view->drawRect(app->view->bounds());
        frame->restoreGState();
        UIGraphicsPopContext();
    }

    const ViewFill& fill;
    const size_t bytes;
    const ViewText shape;
    UITestDriver driver;
    Ref<ViewApp> app;
    Ref<CGContext> frame;
    std::string text;
};

void BM_OpenInTheView(benchmark::State& state) {
    ViewBench bench(state);
    for (auto _ : state) {
        bench.open();
        bench.draw();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bench.text.size()));
}

// The view with the caret where a key goes, shown: in the middle of the
// text, or at the end of a reply, as a reply is written.
UITextView* startTyping(ViewBench& bench, benchmark::State& state) {
    bench.open();
    bench.driver.runUntilIdle();
    UITextView* view = bench.textView();
    if (!view) {
        state.SkipWithError("the editor did not take the draft in its text view");
        return nullptr;
    }
    view->becomeFirstResponder();
    bench.driver.runUntilIdle();
    const size_t characters = view->selectedRange().location; // at the end after setText
    view->setSelectedRange(NSMakeRange(bench.app->reply ? characters : characters / 2, 0));
    view->scrollRangeToVisible(view->selectedRange());
    bench.draw();
    return view;
}

void typeKey(ViewBench& bench, UITextView& view) {
    view.insertText(bench.app->reply ? "x" : bench.fill.key);
    if (bench.app->reply) bench.follow();
    bench.draw();
}

void BM_KeyAndFrameInTheView(benchmark::State& state) {
    ViewBench bench(state);
    UITextView* view = startTyping(bench, state);
    if (!view) return;
    // Each key makes a text not seen before, as typing does.
    for (auto _ : state) typeKey(bench, *view);
}

// What the main loop does after a key and its frame until the view has
// settled the lines the key left out of sight, a piece at a time; and the
// longest of its turns meanwhile, which a key or a frame may wait behind.
void BM_SettlingAfterAKeyInTheView(benchmark::State& state) {
    ViewBench bench(state);
    UITextView* view = startTyping(bench, state);
    if (!view) return;
    std::chrono::steady_clock::duration longest{};
    for (auto _ : state) {
        state.PauseTiming();
        typeKey(bench, *view);
        state.ResumeTiming();
        for (;;) {
            const auto start = std::chrono::steady_clock::now();
            if (RunLoop::main().runMode(DefaultRunLoopMode, 0, true) != RunLoop::RunResult::HandledSource) break;
            longest = std::max(longest, std::chrono::steady_clock::now() - start);
        }
        bench.driver.runUntilIdle();
    }
    state.counters["longest turn ms"] = std::chrono::duration<double, std::milli>(longest).count();
}

void viewTexts(benchmark::internal::Benchmark* b) {
    for (int64_t fill = 0; fill < kViewFillCount; ++fill)
        for (const int64_t bytes : {16 << 10, 256 << 10, 1 << 20})
            for (const ViewText shape : {ViewText::OneParagraph, ViewText::Lines}) b->Args({fill, bytes, int64_t(shape)});
    b->Args({0, 1 << 20, int64_t(ViewText::Reply)});
}

void allScripts(benchmark::internal::Benchmark* b, std::vector<int64_t> more) {
    for (int script = 0; script < kScriptCount; ++script)
        for (int64_t m : more) b->Args({script, m});
}

} // namespace

BENCHMARK(BM_TwoLineBoxOfAMegabyte)
    ->Apply([](benchmark::internal::Benchmark* b) { allScripts(b, {1, 0}); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoLineBoxOfBreaksAndBlanks)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int64_t(sizeof kBoxFills / sizeof kBoxFills[0]) - 1, 1),
                   {32 << 10, 256 << 10, 1 << 20}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeasureAndDrawAgain)
    ->Apply([](benchmark::internal::Benchmark* b) { allScripts(b, {64 << 10, 1 << 20}); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawPost)
    ->Apply([](benchmark::internal::Benchmark* b) { allScripts(b, {0}); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdMeasure)
    ->Apply([](benchmark::internal::Benchmark* b) { allScripts(b, {256 << 10, 1 << 20}); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdMeasureShortLines)
    ->ArgsProduct({{8 << 10, 16 << 10, 64 << 10}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeInADraft)
    ->Args({16 << 10, int(Draft::ShortLines)})
    ->Args({32 << 10, int(Draft::ShortLines)})
    ->Args({1 << 20, int(Draft::ShortLines)})
    ->Args({1 << 20, int(Draft::QuotedLines)})
    ->Args({1 << 20, int(Draft::QuotedParagraph)})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenInTheView)->Apply(viewTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyAndFrameInTheView)->Apply(viewTexts)->Unit(benchmark::kMillisecond);
// A megabyte as one paragraph of Latin words, digits, Hebrew letters
// without a space; the reply.
BENCHMARK(BM_SettlingAfterAKeyInTheView)
    ->Args({0, 1 << 20, int64_t(ViewText::OneParagraph)})
    ->Args({2, 1 << 20, int64_t(ViewText::OneParagraph)})
    ->Args({3, 1 << 20, int64_t(ViewText::OneParagraph)})
    ->Args({0, 1 << 20, int64_t(ViewText::Reply)})
    ->Unit(benchmark::kMillisecond);

namespace {

// A label's line and a box of a few lines over one line of NUL bytes,
// tabs or spaces, 8 to 64 KB, with a width, as a hostile title is shown:
// the line clipped, or cut at its tail, and a box of three lines cut at
// its tail, each measured and drawn, a new text every run (a stamp at its
// start). Nothing of it shows but what fits the width: each costs what
// that needs, at every length.
const BoxFill kLineFills[] = {
    {"NUL", std::string_view("\0", 1)},
    {"tabs", "\t"},
    {"spaces", " "},
};

enum class LineShape { Clipped, CutAtItsTail, ThreeLineBox };

void BM_OneLineOfNulOrBlanks(benchmark::State& state) {
    const BoxFill& fill = kLineFills[state.range(0)];
    const size_t bytes = size_t(state.range(1));
    const auto shape = LineShape(state.range(2));
    auto font = UIFont::systemFontOfSize(14);
    const int lines = shape == LineShape::ThreeLineBox ? 3 : 1;
    const CGRect box = CGRectMake(0, 0, kWidth, lines * font->lineHeight());
    auto context = CGContext::createImageContext(CGSizeMake(kWidth, box.size.height), false, 2);
    UIGraphicsPushContext(context);
    Texts texts(textOf(fill.piece, bytes, 0), bytes);
    const UILineBreakMode mode = shape == LineShape::Clipped ? UILineBreakMode::Clip : UILineBreakMode::TailTruncation;
    for (auto _ : state) {
        const std::string& text = texts.next();
        if (shape == LineShape::ThreeLineBox) {
            benchmark::DoNotOptimize(sizeWithFontConstrainedToSizeLineBreakMode(text, font, box.size, mode));
            benchmark::DoNotOptimize(drawInRect(text, box, font, mode));
        } else {
            benchmark::DoNotOptimize(sizeWithFontForWidthLineBreakMode(text, font, kWidth, mode));
            benchmark::DoNotOptimize(drawAtPoint(text, CGPointZero, kWidth, font, mode));
        }
    }
    UIGraphicsPopContext();
    const char* shapes[] = {"one line clipped", "one line cut at its tail", "a box of three lines cut at its tail"};
    state.SetLabel(std::string(fill.name) + ", " + std::to_string(bytes >> 10) + " KB, " + shapes[int(shape)]);
}

} // namespace

BENCHMARK(BM_OneLineOfNulOrBlanks)
    ->ArgsProduct({{0, 1, 2},
                   {8 << 10, 16 << 10, 24 << 10, 64 << 10},
                   {int(LineShape::Clipped), int(LineShape::CutAtItsTail), int(LineShape::ThreeLineBox)}})
    ->Unit(benchmark::kMillisecond);
