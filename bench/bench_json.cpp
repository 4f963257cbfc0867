// JSON parse and write speed of the codec against RapidJSON and nlohmann::json,
// on a thread page as the add-on sends it (20 posts with markup, ~60 KB) and
// on a large reply (a long thread list, ~2 MB). Bytes/s is the input size.
#include "core/codecs/JsonParser.h"
#include "core/codecs/JsonWriter.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <random>
#include <string>

namespace {

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

std::string postMarkup(std::mt19937& random, int index) {
    static const char* sentences[] = {
        "I had the same problem after the last update, the cache folder was full. ",
        "Have you tried clearing the cookies and logging in again? ",
        "<b>Edit:</b> the fix is in version 4.1.2, see the <a href=\"http://example.org/changelog\">changelog</a>. ",
        "Große Änderungen kommen mit dem nächsten Release – bitte testen! ",
        "Merci beaucoup, ça marche très bien maintenant. ",
        "<img src=\"http://example.org/images/smilies/smile.png\" alt=\":)\" /> ",
        "<div class=\"quote\"><cite>admin</cite> Please post your log file here.</div>\n",
        "Why does the \"reply\" button disappear on the second page?\n",
        "Привет всем, у меня та же проблема с загрузкой вложений. ",
        "<ul><li>first step</li><li>second step</li><li>third step</li></ul>\n",
    };
    std::string text;
    size_t target = 2000 + static_cast<size_t>(index % 5) * 250;
    while (text.size() < target) text += sentences[random() % std::size(sentences)];
    return text;
}

// A "get_thread" reply: the thread's header and one page of 20 posts.
std::string threadPage() {
    std::mt19937 random(7);
    std::string json = R"({"success":true,"message":"","data":{"thread_id":18342,"title":"Upload fails after update",)"
                       R"("forum_id":12,"forum_title":"Support","total_posts":187,"page":4,"perpage":20,)"
                       R"("canpost":true,"subscribed":false,"poll":null,"posts":[)";
    for (int i = 0; i < 20; ++i) {
        if (i) json += ',';
        json += R"({"post_id":)" + std::to_string(240000 + i * 17) + R"(,"user_id":)" + std::to_string(1000 + i * 31) +
                R"(,"username":)" + quoted("member_" + std::to_string(i)) +
                R"(,"usertitle":"Senior Member","avatar":"http://example.org/customavatars/avatar)" +
                std::to_string(1000 + i) + R"(_3.gif","post_date":"Yesterday, 10:)" + std::to_string(10 + i) +
                R"( PM","post_timestamp":1318283742,"title":"Re: Upload fails after update",)" +
                R"("online":)" + (i % 3 ? "true" : "false") + R"(,"can_edit":false,"can_delete":false,)" +
                R"("thanks":[{"userid":12,"username":"admin"},{"userid":99,"username":"helper"}],)" +
                R"("attachments":[],"text":)" + quoted(postMarkup(random, i)) +
                R"(,"signature":)" + quoted("<i>Running 4.1.2 on a test board</i>") + "}";
    }
    json += R"(]},"ads":{"allow":true,"position":3},"pm_notices":2,"sub_notices":0})";
    return json;
}

// A long thread list, as a "get_forum" or search reply with a big page.
std::string largeReply() {
    std::string json = R"({"success":true,"data":{"threads":[)";
    for (int i = 0; json.size() < 2 * 1024 * 1024; ++i) {
        if (i) json += ',';
        json += R"({"thread_id":)" + std::to_string(90000 + i) + R"(,"title":)" +
                quoted("Thread number " + std::to_string(i) + " about \"settings\" and upgrades") +
                R"(,"starter":"user)" + std::to_string(i % 500) + R"(","replies":)" + std::to_string(i % 97) +
                R"(,"views":)" + std::to_string(i * 13 % 10007) +
                R"(,"last_post":"2011-10-11 22:)" + std::to_string(10 + i % 50) +
                R"(","last_poster":"member","rating":4.5,"sticky":false,"locked":)" + (i % 50 ? "false" : "true") +
                R"(,"prefix":null,"preview":"First lines of the opening post, with <b>markup</b>..."})";
    }
    json += "]}}";
    return json;
}

const std::string& input(int which) {
    static const std::string page = threadPage();
    static const std::string large = largeReply();
    return which == 0 ? page : large;
}

void setLabel(benchmark::State& state, int which) {
    state.SetLabel(which == 0 ? "thread page " + std::to_string(input(0).size() / 1024) + " KB"
                              : "large reply " + std::to_string(input(1).size() / 1024) + " KB");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input(which).size()));
}

void BM_Parse_Zendrel(benchmark::State& state) {
    const std::string& text = input(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        zd::JsonParser parser;
        auto value = parser.objectWithString(text);
        if (!value) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(value);
    }
    setLabel(state, static_cast<int>(state.range(0)));
}

void BM_Parse_RapidJSON(benchmark::State& state) {
    const std::string& text = input(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        if (document.HasParseError()) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(document);
    }
    setLabel(state, static_cast<int>(state.range(0)));
}

void BM_Parse_nlohmann(benchmark::State& state) {
    const std::string& text = input(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto document = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(document);
    }
    setLabel(state, static_cast<int>(state.range(0)));
}

void BM_Write_Zendrel(benchmark::State& state) {
    zd::JsonParser parser;
    const zd::Value value = *parser.objectWithString(input(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        zd::JsonWriter writer;
        auto json = writer.stringWithObject(value);
        benchmark::DoNotOptimize(json);
    }
    setLabel(state, static_cast<int>(state.range(0)));
}

void BM_Write_RapidJSON(benchmark::State& state) {
    rapidjson::Document document;
    const std::string& text = input(static_cast<int>(state.range(0)));
    document.Parse(text.data(), text.size());
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
    setLabel(state, static_cast<int>(state.range(0)));
}

void BM_Write_nlohmann(benchmark::State& state) {
    const auto document = nlohmann::json::parse(input(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        std::string json = document.dump();
        benchmark::DoNotOptimize(json);
    }
    setLabel(state, static_cast<int>(state.range(0)));
}

} // namespace

BENCHMARK(BM_Parse_Zendrel)->Arg(0)->Arg(1);
BENCHMARK(BM_Parse_RapidJSON)->Arg(0)->Arg(1);
BENCHMARK(BM_Parse_nlohmann)->Arg(0)->Arg(1);
BENCHMARK(BM_Write_Zendrel)->Arg(0)->Arg(1);
BENCHMARK(BM_Write_RapidJSON)->Arg(0)->Arg(1);
BENCHMARK(BM_Write_nlohmann)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
