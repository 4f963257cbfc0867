#include "net/detail/Gzip.h"

#include "platform/foundation/Log.h"

#include <algorithm>
#include <cstdint>

#include <zlib.h>

namespace zd::detail {

namespace {

constexpr size_t Block = 16384;
constexpr int InflateWindowBits = 47; // 15, plus 32: a zlib or gzip header
constexpr int DeflateWindowBits = 31; // 15, plus 16: a gzip header and trailer
constexpr int DeflateMemoryLevel = 8;

} // namespace

namespace {

// Runs data through inflate into `out` (exactly `capacity` bytes), or, when
// out is null, into a scratch block only to count. Answers Z_OK once the
// stream ended within the capacity, Z_MEM_ERROR when it would grow past it,
// else zlib's error; *produced receives the inflated size.
int inflateInto(const Data& data, std::uint8_t* out, size_t capacity, size_t* produced) {
    z_stream z{};
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    int status = inflateInit2(&z, InflateWindowBits);
    if (status != Z_OK) return status;
    std::uint8_t scratch[Block];
    size_t total = 0;
    int result = Z_BUF_ERROR;
    for (;;) {
        size_t room = out ? std::min<size_t>(capacity - total, UINT32_MAX) : Block;
        z.next_out = out ? out + total : scratch;
        z.avail_out = static_cast<uInt>(room);
        status = inflate(&z, Z_SYNC_FLUSH);
        ZD_ASSERT(status != Z_STREAM_ERROR, "inflate: stream state");
        total += room - z.avail_out;
        if (total > capacity) {
            result = Z_MEM_ERROR;
            break;
        }
        if (status == Z_STREAM_END) {
            result = Z_OK;
            break;
        }
        if (status == Z_BUF_ERROR && z.avail_out == 0) {
            if (out && total == capacity) {
                // Full, yet not ended: more would come.
                result = Z_MEM_ERROR;
                break;
            }
            continue;
        }
        if (status != Z_OK) {
            // Z_BUF_ERROR: the input ran out before the stream ended.
            result = status == Z_NEED_DICT ? Z_DATA_ERROR : status;
            break;
        }
    }
    inflateEnd(&z);
    *produced = total;
    return result;
}

} // namespace

std::optional<Data> inflateData(const Data& data, int* code, size_t maxBytes) {
    if (data.empty()) return data;
    auto answer = [code](int status) {
        if (code) *code = status;
    };
    // A gzip stream ends with its inflated size (modulo 4 GiB): when that
    // fits, one pass into a buffer of that size. The size is the sender's
    // word, so a stream that turns out longer takes the careful way below.
    // (18 bytes: the smallest gzip stream.)
    if (data.size() >= 18 && data[0] == 0x1f && data[1] == 0x8b) {
        const std::uint8_t* trailer = data.data() + data.size() - 4;
        size_t hinted = size_t{trailer[0]} | size_t{trailer[1]} << 8 | size_t{trailer[2]} << 16 | size_t{trailer[3]} << 24;
        if (hinted > 0 && hinted <= maxBytes) {
            Data out(hinted);
            size_t written = 0;
            int status = inflateInto(data, out.data(), hinted, &written);
            if (status == Z_OK) {
                out.resize(written);
                answer(Z_OK);
                return out;
            }
            if (status != Z_MEM_ERROR) {
                answer(status);
                return std::nullopt;
            }
        }
    }
    // Twice through the stream: once to learn the size, counting into a
    // small block, then into one buffer of exactly that size. A growing
    // buffer would hold two copies whenever it grew, and a bomb is refused
    // before it takes any memory.
    size_t size = 0;
    int status = inflateInto(data, nullptr, maxBytes, &size);
    if (status == Z_OK) {
        Data out(size);
        size_t written = 0;
        status = size == 0 ? Z_OK : inflateInto(data, out.data(), size, &written);
        if (status == Z_OK && written == size) {
            answer(Z_OK);
            return out;
        }
    }
    answer(status == Z_OK ? Z_DATA_ERROR : status);
    return std::nullopt;
}

std::optional<Data> deflateData(const Data& data) {
    if (data.empty()) return data;
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, DeflateWindowBits, DeflateMemoryLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    Data out(Block);
    int status;
    for (;;) {
        if (z.total_out >= out.size()) out.resize(out.size() + Block);
        z.next_out = out.data() + z.total_out;
        z.avail_out = static_cast<uInt>(out.size() - z.total_out);
        status = deflate(&z, Z_FINISH);
        ZD_ASSERT(status != Z_STREAM_ERROR, "deflate: stream state");
        if (status == Z_STREAM_END || (status != Z_OK && !(status == Z_BUF_ERROR && z.avail_out == 0))) break;
    }
    deflateEnd(&z);
    if (status != Z_STREAM_END) return std::nullopt;
    out.resize(z.total_out);
    return out;
}

int inflateStream(std::FILE* source, std::FILE* destination, size_t maxBytes) {
    z_stream z{};
    size_t written = 0;
    int status = inflateInit2(&z, InflateWindowBits);
    if (status != Z_OK) return status;
    unsigned char in[Block];
    unsigned char out[Block];
    do {
        z.avail_in = static_cast<uInt>(std::fread(in, 1, Block, source));
        if (std::ferror(source)) {
            inflateEnd(&z);
            return -1;
        }
        if (z.avail_in == 0) break;
        z.next_in = in;
        do {
            z.avail_out = Block;
            z.next_out = out;
            status = inflate(&z, Z_NO_FLUSH);
            ZD_ASSERT(status != Z_STREAM_ERROR, "inflate: stream state");
            if (status == Z_NEED_DICT) status = Z_DATA_ERROR;
            if (status == Z_DATA_ERROR || status == Z_MEM_ERROR) {
                inflateEnd(&z);
                return status;
            }
            size_t have = Block - z.avail_out;
            written += have;
            if (written > maxBytes) {
                inflateEnd(&z);
                return Z_MEM_ERROR;
            }
            if (std::fwrite(out, 1, have, destination) != have || std::ferror(destination)) {
                inflateEnd(&z);
                return -1;
            }
        } while (z.avail_out == 0);
    } while (status != Z_STREAM_END);
    inflateEnd(&z);
    return status == Z_STREAM_END ? Z_OK : Z_DATA_ERROR;
}

int deflateStream(std::FILE* source, std::FILE* destination) {
    z_stream z{};
    int status = deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, DeflateWindowBits, DeflateMemoryLevel,
                              Z_DEFAULT_STRATEGY);
    if (status != Z_OK) return status;
    unsigned char in[Block];
    unsigned char out[Block];
    int flush;
    do {
        z.avail_in = static_cast<uInt>(std::fread(in, 1, Block, source));
        if (std::ferror(source)) {
            deflateEnd(&z);
            return -1;
        }
        flush = std::feof(source) ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = in;
        do {
            z.avail_out = Block;
            z.next_out = out;
            status = deflate(&z, flush);
            ZD_ASSERT(status != Z_STREAM_ERROR, "deflate: stream state");
            size_t have = Block - z.avail_out;
            if (std::fwrite(out, 1, have, destination) != have || std::ferror(destination)) {
                deflateEnd(&z);
                return -1;
            }
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    return status == Z_STREAM_END ? Z_OK : -1;
}

} // namespace zd::detail
