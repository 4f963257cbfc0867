// How much memory inflating a reply takes. This binary counts every byte
// allocated through operator new, so it can tell one buffer of the inflated
// size from two.
#include "net/NKHTTPRequest.h"
#include "net/detail/Gzip.h"
#include "net/tests/support/RequestTestSupport.h"
#include "platform/net/tests/support/TestHTTPServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include <zlib.h>

namespace {

std::atomic<std::size_t> liveBytes = 0;
std::atomic<std::size_t> peakBytes = 0;

// The size sits in front of each block, so delete knows what it frees.
constexpr std::size_t Header = alignof(std::max_align_t);

void* counted(std::size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + Header));
    if (!block) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    std::size_t live = liveBytes += size;
    std::size_t peak = peakBytes.load();
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
    return block + Header;
}

void uncounted(void* pointer) {
    if (!pointer) return;
    auto* block = static_cast<unsigned char*>(pointer) - Header;
    liveBytes -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}

// The most allocated at once while fn runs, beyond what was live before.
template <typename Fn> std::size_t peakDuring(Fn&& fn) {
    std::size_t before = liveBytes.load();
    peakBytes = before;
    fn();
    return peakBytes.load() - before;
}

// gzip (or zlib, which names no size) of `size` zero bytes, made block by block.
zd::Data gzipOfZeros(std::size_t size, bool zlibFormat = false) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, zlibFormat ? 15 : 31, 8, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> zeros(1 << 16, 0);
    zd::Data out;
    unsigned char buffer[1 << 14];
    std::size_t left = size;
    int flush = Z_NO_FLUSH;
    do {
        std::size_t take = std::min(left, zeros.size());
        left -= take;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = zeros.data();
        z.avail_in = static_cast<uInt>(take);
        do {
            z.next_out = buffer;
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    return out;
}

constexpr std::size_t MiB = std::size_t{1} << 20;

} // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void operator delete(void* pointer) noexcept { uncounted(pointer); }
void operator delete[](void* pointer) noexcept { uncounted(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { uncounted(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { uncounted(pointer); }

using namespace zd;
using namespace zd::test;

TEST(InflateMemory, AReplyInflatesIntoOneBufferOfItsSize) {
    for (bool zlibFormat : {false, true}) {
        Data packed = gzipOfZeros(40 * MiB, zlibFormat);
        std::optional<Data> inflated;
        std::size_t peak = peakDuring([&] { inflated = detail::inflateData(packed); });
        ASSERT_TRUE(inflated) << zlibFormat;
        EXPECT_EQ(inflated->size(), 40 * MiB) << zlibFormat;
        EXPECT_LT(peak, 41 * MiB) << "inflating held more than the inflated bytes; zlib format: " << zlibFormat;
    }
}

// A forum reply never needs more than 64 MiB; a bomb past that is refused
// before it takes the memory it claims.
TEST(InflateMemory, ABombPastTheCapIsRefusedWithoutHoldingIt) {
    for (std::size_t size : {64 * MiB + 1, 100 * MiB}) {
        Data bomb = gzipOfZeros(size);
        int code = 0;
        std::optional<Data> inflated;
        std::size_t peak = peakDuring([&] { inflated = detail::inflateData(bomb, &code); });
        EXPECT_FALSE(inflated) << size;
        EXPECT_EQ(code, Z_MEM_ERROR) << size;
        EXPECT_LT(peak, 1 * MiB) << size;
    }
    std::optional<Data> atTheCap = detail::inflateData(gzipOfZeros(64 * MiB));
    ASSERT_TRUE(atTheCap);
    EXPECT_EQ(atTheCap->size(), 64 * MiB);
}

// A reply that failed to inflate fails its request; reading its body later
// answers nothing at once instead of inflating it again.
TEST(InflateMemory, AFailedInflationIsRememberedNotRepeated) {
    TestHTTPServer server;
    Data bomb = gzipOfZeros(100 * MiB);
    server.route("/bomb", [&](const RecordedRequest&) {
        Reply reply;
        reply.raw = "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + std::to_string(bomb.size()) +
                    "\r\nConnection: close\r\n\r\n" + std::string(bomb.begin(), bomb.end());
        return reply;
    });
    auto request = requestFor(server, "/bomb");
    request->startSynchronous();
    ASSERT_TRUE(request->error());
    EXPECT_EQ(request->error()->code(), NKFileManagementError);
    std::size_t peak = peakDuring([&] {
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(request->responseData());
    });
    EXPECT_LT(peak, 1 * MiB);
}
