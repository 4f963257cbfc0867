// JSON parse and write speed of the codec against RapidJSON and nlohmann::json
// on replies shaped like the add-on's: a thread page (20 posts with markup,
// ~60 KB), the same page as server encoders often write it ("\/" and a \u
// escape for every non-ASCII character), a long thread list (~2 MB), a forum
// list of a few thousand rows with varied keys and text, and a 500-post
// thread. Bytes/s is the input size. The parse benchmarks also report
// tree_bytes_per_input_byte: the heap the parsed tree holds (what malloc has
// handed out while it lives) per byte of input. The races run the codec and
// RapidJSON in turns within one benchmark and report their ratio.
#include "core/codecs/JsonParser.h"
#include "core/codecs/JsonWriter.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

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

// Writes every '/' as "\/" and every non-ASCII character as a \u escape (a
// surrogate pair beyond U+FFFF), as many server encoders do. Both occur only
// inside strings, so the text stays valid JSON.
std::string escapedLikeServers(const std::string& json) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    auto escape = [&](unsigned unit) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += hex[(unit >> shift) & 15];
    };
    for (size_t i = 0; i < json.size();) {
        auto b = static_cast<unsigned char>(json[i]);
        if (b < 0x80) {
            if (b == '/') out += '\\';
            out += json[i++];
            continue;
        }
        int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        char32_t c = b & (0x7F >> length);
        for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(json[i + k]) & 0x3F);
        i += static_cast<size_t>(length);
        if (c >= 0x10000) {
            escape(0xD800 + ((c - 0x10000) >> 10));
            escape(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            escape(c);
        }
    }
    return out;
}

// A "get_thread" reply with every post of a long thread on one page.
std::string longThread() {
    std::mt19937 random(11);
    std::string json = R"({"success":true,"message":"","data":{"thread_id":7,"title":"Photo thread 2011",)"
                       R"("forum_id":3,"total_posts":500,"page":1,"perpage":500,"posts":[)";
    for (int i = 0; i < 500; ++i) {
        if (i) json += ',';
        json += R"({"post_id":)" + std::to_string(310000 + i) + R"(,"user_id":)" + std::to_string(random() % 5000) +
                R"(,"username":)" + quoted("member_" + std::to_string(random() % 700)) +
                R"(,"post_timestamp":)" + std::to_string(1318283742 + i * 613) + R"(,"title":"",)" +
                R"("online":)" + (random() % 3 ? "true" : "false") + R"(,"thanks":[)";
        for (unsigned t = 0, n = random() % 4; t < n; ++t)
            json += (t ? "," : "") + std::string(R"({"userid":)") + std::to_string(random() % 5000) +
                    R"(,"username":"fan)" + std::to_string(t) + "\"}";
        std::string text = postMarkup(random, i);
        size_t cut = std::min<size_t>(text.size(), 200 + random() % 2500);
        while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut; // whole characters
        json += R"(],"text":)" + quoted(text.substr(0, cut)) + "}";
    }
    json += R"(]},"pm_notices":0,"sub_notices":1})";
    return json;
}

// A forum list: a few thousand forums and categories, each row with its own
// mix of keys, short and long texts, nested moderator lists and sub-forums.
std::string forumList() {
    std::mt19937 random(5);
    static const char* names[] = {"General discussion", "Off topic", "Hardware", "Software und Treiber",
                                  "Форум поддержки", "Marketplace", "Photography", "Événements",
                                  "Announcements", "Bugs"};
    static const char* descriptions[] = {
        "Talk about anything that does not fit elsewhere.",
        "Questions and answers about setting up your board, with screenshots welcome. Read the rules first.",
        "",
        "Käufe, Verkäufe und Tausch – nur für Mitglieder mit mehr als 50 Beiträgen.",
        "Новости сайта и объявления администрации.",
        "<b>Read only.</b> Official news from the team.",
    };
    std::string json = R"({"success":true,"data":{"forums":[)";
    for (int i = 0; i < 3000; ++i) {
        if (i) json += ',';
        bool category = i % 12 == 0;
        json += R"({"forum_id":)" + std::to_string(i + 1) + R"(,"parent_id":)" + std::to_string(category ? -1 : i / 12 * 12 + 1) +
                R"(,"title":)" + quoted(std::string(names[random() % std::size(names)]) + " " + std::to_string(i)) +
                R"(,"description":)" + quoted(descriptions[random() % std::size(descriptions)]) +
                R"(,"type":)" + (category ? R"("category")" : R"("forum")");
        if (!category) {
            json += R"(,"threads":)" + std::to_string(random() % 20000) + R"(,"posts":)" +
                    std::to_string(random() % 400000) + R"(,"new":)" + (random() % 4 ? "false" : "true");
            if (random() % 2)
                json += R"(,"lastpost":{"thread_id":)" + std::to_string(random() % 90000) + R"(,"title":)" +
                        quoted("Re: " + std::string(names[random() % std::size(names)])) +
                        R"(,"username":"user)" + std::to_string(random() % 900) + R"(","timestamp":)" +
                        std::to_string(1318283742 + random() % 100000) + "}";
            if (random() % 3 == 0) {
                json += R"(,"moderators":[)";
                for (unsigned m = 0, n = 1 + random() % 3; m < n; ++m)
                    json += (m ? "," : "") + std::string(R"({"userid":)") + std::to_string(random() % 900) +
                            R"(,"username":"mod)" + std::to_string(m) + "\"}";
                json += "]";
            }
            if (random() % 5 == 0) json += R"(,"icon":"http://example.org/images/forumicons/icon)" + std::to_string(i % 40) + R"(.png")";
            if (random() % 7 == 0) json += R"(,"link":"http://example.org/external/)" + std::to_string(i) + "\"";
            if (random() % 4 == 0) json += R"(,"rating":)" + std::to_string(random() % 5) + "." + std::to_string(random() % 10);
        }
        json += R"(,"password":false})";
    }
    json += "]}}";
    return json;
}

struct Input {
    const char* name;
    std::string text;
};

const Input& input(int which) {
    static const Input inputs[] = {
        {"thread page", threadPage()},
        {"escaped page", escapedLikeServers(threadPage())},
        {"thread list", largeReply()},
        {"forum list", forumList()},
        {"500 posts", longThread()},
    };
    return inputs[which];
}

void setLabel(benchmark::State& state, int which) {
    const Input& in = input(which);
    state.SetLabel(std::string(in.name) + " " + std::to_string(in.text.size() / 1024) + " KB");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.text.size()));
}

// Heap in use by this process, in bytes, leaving out the arena blocks the
// thread keeps for its next parse (handed out, but held by no tree).
size_t heapInUse() {
    return mallinfo2().uordblks - zd::detail::Arena::pooledBlockCount() * zd::detail::Arena::kLargeChunkSize;
}

// Parses once more outside the timing, keeping the tree alive while the
// heap is measured.
template <typename Parse> void reportTreeMemory(benchmark::State& state, int which, Parse parse) {
    size_t before = heapInUse();
    auto tree = parse(input(which).text);
    size_t held = heapInUse() - before;
    benchmark::DoNotOptimize(tree);
    state.counters["tree_bytes_per_input_byte"] = static_cast<double>(held) / static_cast<double>(input(which).text.size());
}

std::optional<zd::Value> parseZendrel(const std::string& text) {
    zd::JsonParser parser;
    return parser.objectWithString(text);
}

std::unique_ptr<rapidjson::Document> parseRapidJSON(const std::string& text) {
    auto document = std::make_unique<rapidjson::Document>();
    document->Parse(text.data(), text.size());
    return document;
}

nlohmann::json parseNlohmann(const std::string& text) { return nlohmann::json::parse(text); }

void BM_Parse_Zendrel(benchmark::State& state) {
    const std::string& text = input(static_cast<int>(state.range(0))).text;
    for (auto _ : state) {
        zd::JsonParser parser;
        auto value = parser.objectWithString(text);
        if (!value) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(value);
    }
    setLabel(state, static_cast<int>(state.range(0)));
    reportTreeMemory(state, static_cast<int>(state.range(0)), parseZendrel);
}

void BM_Parse_RapidJSON(benchmark::State& state) {
    const std::string& text = input(static_cast<int>(state.range(0))).text;
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        if (document.HasParseError()) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(document);
    }
    setLabel(state, static_cast<int>(state.range(0)));
    reportTreeMemory(state, static_cast<int>(state.range(0)), parseRapidJSON);
}

void BM_Parse_nlohmann(benchmark::State& state) {
    const std::string& text = input(static_cast<int>(state.range(0))).text;
    for (auto _ : state) {
        auto document = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(document);
    }
    setLabel(state, static_cast<int>(state.range(0)));
    reportTreeMemory(state, static_cast<int>(state.range(0)), parseNlohmann);
}

void BM_Write_Zendrel(benchmark::State& state) {
    zd::JsonParser parser;
    const zd::Value value = *parser.objectWithString(input(static_cast<int>(state.range(0))).text);
    for (auto _ : state) {
        zd::JsonWriter writer;
        auto json = writer.stringWithObject(value);
        benchmark::DoNotOptimize(json);
    }
    setLabel(state, static_cast<int>(state.range(0)));
}

void BM_Write_RapidJSON(benchmark::State& state) {
    rapidjson::Document document;
    const std::string& text = input(static_cast<int>(state.range(0))).text;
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
    const auto document = nlohmann::json::parse(input(static_cast<int>(state.range(0))).text);
    for (auto _ : state) {
        std::string json = document.dump();
        benchmark::DoNotOptimize(json);
    }
    setLabel(state, static_cast<int>(state.range(0)));
}

// The codec and RapidJSON on the same work in one run: each iteration is a
// round of a few operations each way, the side that goes first alternating,
// so both meet the same load from the rest of the machine. The counters are
// each side's median time per operation and the median over rounds of
// RapidJSON's time over the codec's (`speed_vs_rapidjson`: 1.0 or more is
// at least as fast).
template <typename Ours, typename Peer> void race(benchmark::State& state, Ours ours, Peer peer) {
    constexpr int perRound = 4;
    std::vector<double> oursTimes, peerTimes, ratios;
    auto timed = [](auto& work) {
        auto began = std::chrono::steady_clock::now();
        for (int i = 0; i < perRound; ++i) work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() / perRound;
    };
    bool oursFirst = true;
    for (auto _ : state) {
        double oursTime, peerTime;
        if (oursFirst) {
            oursTime = timed(ours);
            peerTime = timed(peer);
        } else {
            peerTime = timed(peer);
            oursTime = timed(ours);
        }
        oursFirst = !oursFirst;
        oursTimes.push_back(oursTime);
        peerTimes.push_back(peerTime);
        ratios.push_back(peerTime / oursTime);
    }
    auto median = [](std::vector<double> values) {
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    state.counters["zendrel_us"] = median(oursTimes) * 1e6;
    state.counters["rapidjson_us"] = median(peerTimes) * 1e6;
    state.counters["speed_vs_rapidjson"] = median(ratios);
    state.SetLabel(std::string(input(static_cast<int>(state.range(0))).name));
}

void BM_Race_Parse(benchmark::State& state) {
    const std::string& text = input(static_cast<int>(state.range(0))).text;
    race(
        state,
        [&] {
            zd::JsonParser parser;
            auto value = parser.objectWithString(text);
            benchmark::DoNotOptimize(value);
        },
        [&] {
            rapidjson::Document document;
            document.Parse(text.data(), text.size());
            benchmark::DoNotOptimize(document);
        });
}

void BM_Race_Write(benchmark::State& state) {
    const std::string& text = input(static_cast<int>(state.range(0))).text;
    zd::JsonParser parser;
    const zd::Value value = *parser.objectWithString(text);
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    race(
        state,
        [&] {
            zd::JsonWriter writer;
            auto json = writer.stringWithObject(value);
            benchmark::DoNotOptimize(json);
        },
        [&] {
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            document.Accept(writer);
            benchmark::DoNotOptimize(buffer.GetString());
        });
}

} // namespace

// Every benchmark runs on each of the five inputs.
void inputs(benchmark::internal::Benchmark* b) { b->DenseRange(0, 4); }

BENCHMARK(BM_Parse_Zendrel)->Apply(inputs);
BENCHMARK(BM_Parse_RapidJSON)->Apply(inputs);
BENCHMARK(BM_Parse_nlohmann)->Apply(inputs);
BENCHMARK(BM_Write_Zendrel)->Apply(inputs);
BENCHMARK(BM_Write_RapidJSON)->Apply(inputs);
BENCHMARK(BM_Write_nlohmann)->Apply(inputs);
BENCHMARK(BM_Race_Parse)->Apply(inputs);
BENCHMARK(BM_Race_Write)->Apply(inputs);
