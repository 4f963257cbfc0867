// A parsed reply lives in one arena owned by its root. These tests hold the
// promises that make that invisible: copies and moves out of the tree
// outlive it, a parsed tree can be changed like any other Value, and many
// threads may read one tree at once. A large tree's blocks are kept by the
// thread that frees it, up to a cap, and reused by its next parse.
#include "core/codecs/JsonParser.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zd {
namespace {

// Strings and keys on both sides of the inline limit (14 bytes), nested
// containers, and an object large enough to be searched through an index.
std::string sampleReply() {
    std::string json = R"({"data":{"title":"a title that is longer than the inline limit","short":"fourteen bytes",)"
                       R"("fifteen_bytes!!":"fifteen bytes!!","posts":[{"id":1,"text":"first post text, long enough"},)"
                       R"({"id":2,"text":"x"}],"wide":{)";
    for (int i = 0; i < 40; ++i) json += (i ? "," : "") + std::string("\"member number ") + std::to_string(i) + "\":" + std::to_string(i);
    return json + "}}}";
}

Value parse(const std::string& text) {
    JsonParser parser;
    auto value = parser.objectWithString(text);
    EXPECT_TRUE(value) << JsonBase::describeErrorTrace(parser.errorTrace());
    return value ? std::move(*value) : Value();
}

TEST(ParsedTree, ReadsLikeAnyValue) {
    const Value reply = parse(sampleReply());
    const Value& data = reply["data"];
    EXPECT_EQ(data["title"].string(), "a title that is longer than the inline limit");
    EXPECT_EQ(data["short"].string(), "fourteen bytes");
    EXPECT_EQ(data["fifteen_bytes!!"].string(), "fifteen bytes!!");
    EXPECT_EQ(data["posts"].at(0)["text"].string(), "first post text, long enough");
    for (int i = 0; i < 40; ++i) EXPECT_EQ(data["wide"]["member number " + std::to_string(i)].intValue(), i);
    EXPECT_FALSE(data["wide"].contains("member number 40"));
    EXPECT_FALSE(data["wide"].contains(""));
    EXPECT_EQ(data["wide"].dictionary().begin()->first, "member number 0") << "members keep their order";
}

TEST(ParsedTree, CopiesAndMovesOutliveTheTree) {
    Value copied, moved, movedAfterChange, longString, wholeTree;
    {
        Value reply = parse(sampleReply());
        copied = reply["data"]["posts"];
        longString = reply["data"]["title"];
        moved = std::move(reply["data"]["wide"]);
        // A changed container holds items that still lie in the tree until
        // it is moved out.
        reply.mutableDictionary()["data"].mutableDictionary()["posts"].append("appended");
        movedAfterChange = std::move(reply["data"]["posts"]);
        wholeTree = parse(sampleReply());
    }
    Value other = std::move(wholeTree); // the root takes its arena along
    EXPECT_EQ(copied.at(0)["text"].string(), "first post text, long enough");
    EXPECT_EQ(longString.string(), "a title that is longer than the inline limit");
    EXPECT_EQ(moved["member number 39"].intValue(), 39);
    ASSERT_EQ(movedAfterChange.size(), 3u);
    EXPECT_EQ(movedAfterChange.at(0)["text"].string(), "first post text, long enough");
    EXPECT_EQ(movedAfterChange.at(2).string(), "appended");
    EXPECT_EQ(other["data"]["title"].string(), "a title that is longer than the inline limit");
    EXPECT_EQ(other["data"]["wide"], moved);
}

TEST(ParsedTree, ChangesInPlaceKeepTheRest) {
    Value reply = parse(sampleReply());
    Value& data = reply.mutableDictionary()["data"];
    data.set("title", "new");
    data.set("a key longer than fourteen bytes", Array{1, 2});
    Dictionary& wide = data.mutableDictionary()["wide"].mutableDictionary();
    wide.set("member number 7", "seven");
    wide.set("member number 40", 40);
    EXPECT_TRUE(wide.erase("member number 0"));
    Array& posts = data.mutableDictionary()["posts"].mutableArray();
    posts.erase(posts.begin());
    const Value& read = reply;
    EXPECT_EQ(read["data"]["title"].string(), "new");
    EXPECT_EQ(read["data"]["short"].string(), "fourteen bytes");
    EXPECT_EQ(read["data"]["a key longer than fourteen bytes"].size(), 2u);
    EXPECT_EQ(read["data"]["wide"]["member number 7"].string(), "seven");
    EXPECT_EQ(read["data"]["wide"]["member number 39"].intValue(), 39);
    EXPECT_EQ(read["data"]["wide"]["member number 40"].intValue(), 40);
    EXPECT_FALSE(read["data"]["wide"].contains("member number 0"));
    EXPECT_EQ(read["data"]["wide"].size(), 40u);
    ASSERT_EQ(read["data"]["posts"].size(), 1u);
    EXPECT_EQ(read["data"]["posts"].at(0)["id"].intValue(), 2);
    EXPECT_EQ(parse(sampleReply())["data"]["title"].string(), "a title that is longer than the inline limit")
        << "another parse of the same text is untouched";
}

TEST(ParsedTree, EqualsTheSameValueBuiltByCode) {
    Value built;
    built.set("list", Array{Value::decimal("1.50"), "a string longer than fourteen", nullptr, true});
    built.set("nested", Dictionary{{"key", "value"}});
    EXPECT_EQ(parse(R"({"list":[1.5,"a string longer than fourteen",null,true],"nested":{"key":"value"}})"), built);
}

TEST(ParsedTree, ManyThreadsReadOneTree) {
    const Value reply = parse(sampleReply());
    std::vector<std::thread> readers;
    std::vector<int> sums(4, 0);
    for (size_t t = 0; t < sums.size(); ++t)
        readers.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                for (const auto& [key, value] : reply["data"]["wide"].dictionary())
                    sums[t] += reply["data"]["wide"][key].intValue() + (key.empty() ? 1 : 0);
                Value copy = reply["data"];
                sums[t] -= copy["wide"]["member number 3"].intValue();
            }
        });
    for (std::thread& reader : readers) reader.join();
    for (int sum : sums) EXPECT_EQ(sum, 200 * (780 - 3));
}

// A reply large enough to be built of the arena's large chunks (its text
// is over twice a chunk), its texts telling which reply and row they are.
std::string largeReply(int reply, int rows = 4000) {
    std::string json = R"({"rows":[)";
    for (int i = 0; i < rows; ++i)
        json += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i) + R"(,"title":"row )" + std::to_string(i) +
                " of reply " + std::to_string(reply) + R"(, longer than the inline limit","tags":["alpha","beta"]})";
    return json + "]}";
}

// Whether every row of a parsed largeReply() reads as written: blocks
// reused from an earlier tree must hold nothing of it.
bool readsAsWritten(const Value& tree, int reply, int rows = 4000) {
    const Value& list = tree["rows"];
    if (list.array().size() != static_cast<size_t>(rows)) return false;
    for (int i = 0; i < rows; ++i) {
        const Value& row = list.at(static_cast<size_t>(i));
        if (row["id"].intValue() != i || row["tags"].at(1).string() != "beta" ||
            row["title"].string() != "row " + std::to_string(i) + " of reply " + std::to_string(reply) + ", longer than the inline limit")
            return false;
    }
    return true;
}

constexpr size_t kCapBlocks = detail::Arena::kPoolCapBytes / detail::Arena::kLargeChunkSize;

// Each case runs on a thread of its own, whose pool starts empty.
template <typename Body> void onNewThread(Body body) { std::thread(body).join(); }

TEST(ParsedTree, FreedBlocksServeTheThreadsNextParse) {
    onNewThread([] {
        EXPECT_EQ(detail::Arena::pooledBlockCount(), 0u);
        { EXPECT_TRUE(readsAsWritten(parse(largeReply(1)), 1)); }
        size_t kept = detail::Arena::pooledBlockCount();
        EXPECT_GT(kept, 4u) << "a large tree's blocks stay with the thread";
        EXPECT_LE(kept, kCapBlocks);
        {
            Value second = parse(largeReply(2));
            EXPECT_EQ(detail::Arena::pooledBlockCount(), 0u) << "the next parse takes the kept blocks first";
            EXPECT_TRUE(readsAsWritten(second, 2));
        }
        EXPECT_EQ(detail::Arena::pooledBlockCount(), kept);
        // A small reply's arena is made of smaller chunks and leaves the pool alone.
        { EXPECT_TRUE(readsAsWritten(parse(largeReply(3, 20)), 3, 20)); }
        EXPECT_EQ(detail::Arena::pooledBlockCount(), kept);
    });
}

TEST(ParsedTree, KeptBlocksStopAtTheCap) {
    onNewThread([] {
        // Trees hold more than their text, so these hold well over the cap.
        const std::string reply = largeReply(0);
        std::vector<Value> trees;
        for (size_t text = 0; text < detail::Arena::kPoolCapBytes + detail::Arena::kPoolCapBytes / 4; text += reply.size())
            trees.push_back(parse(reply));
        trees.clear();
        EXPECT_EQ(detail::Arena::pooledBlockCount(), kCapBlocks) << "blocks beyond the cap go back to the heap";
        EXPECT_TRUE(readsAsWritten(parse(largeReply(1)), 1));
        EXPECT_EQ(detail::Arena::pooledBlockCount(), kCapBlocks);
    });
}

// Workers parse and hand their trees to a reader that checks and frees
// them, so blocks cross threads all the time: each thread's pool is its
// own, and one that ends gives its blocks back (the leak checker of the
// sanitizer build sees any that stay).
TEST(ParsedTree, TreesFreedOnAnotherThreadFeedThatThread) {
    constexpr int workers = 3, repliesEach = 8, rows = 2000;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::pair<int, Value>> handed;
    int finishedWorkers = 0;
    std::vector<size_t> workerPools(workers);
    size_t readerPool = 0;
    int checked = 0, wrong = 0;

    std::thread reader([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return !handed.empty() || finishedWorkers == workers; });
            if (handed.empty()) break;
            auto [reply, tree] = std::move(handed.front());
            handed.pop_front();
            lock.unlock();
            if (!readsAsWritten(tree, reply, rows)) ++wrong;
            tree = Value(); // freed here, on the reader's thread
            ++checked;
            lock.lock();
        }
        readerPool = detail::Arena::pooledBlockCount();
    });
    std::vector<std::thread> parsers;
    for (int w = 0; w < workers; ++w)
        parsers.emplace_back([&, w] {
            for (int i = 0; i < repliesEach; ++i) {
                int reply = w * 100 + i;
                Value tree = parse(largeReply(reply, rows));
                // Every other tree is freed where it was made.
                if (i % 2 && !readsAsWritten(tree, reply, rows)) ADD_FAILURE() << "reply " << reply;
                if (i % 2) continue;
                std::lock_guard lock(mutex);
                handed.emplace_back(reply, std::move(tree));
                changed.notify_all();
            }
            workerPools[static_cast<size_t>(w)] = detail::Arena::pooledBlockCount();
            std::lock_guard lock(mutex);
            ++finishedWorkers;
            changed.notify_all();
        });
    for (std::thread& parser : parsers) parser.join();
    reader.join();
    EXPECT_EQ(checked, workers * repliesEach / 2);
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(readerPool, 0u) << "the reader keeps what it freed";
    EXPECT_LE(readerPool, kCapBlocks);
    for (size_t pool : workerPools) {
        EXPECT_GT(pool, 0u);
        EXPECT_LE(pool, kCapBlocks);
    }
}

} // namespace
} // namespace zd
