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

std::optional<Data> inflateData(const Data& data, int* code, size_t maxBytes) {
    if (data.empty()) return data;
    z_stream z{};
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    int status = inflateInit2(&z, InflateWindowBits);
    if (status != Z_OK) {
        if (code) *code = status;
        return std::nullopt;
    }
    // Grows by doubling, so a reply that inflates a thousandfold costs a few
    // reallocations rather than one per half input size.
    Data out(std::min(maxBytes, data.size() + data.size() / 2 + 1));
    bool ended = false;
    bool tooLarge = false;
    while (!ended) {
        if (z.total_out >= out.size()) {
            if (out.size() >= maxBytes) {
                tooLarge = true;
                break;
            }
            out.resize(std::min(maxBytes, out.size() * 2));
        }
        z.next_out = out.data() + z.total_out;
        z.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - z.total_out, UINT32_MAX));
        status = inflate(&z, Z_SYNC_FLUSH);
        ZD_ASSERT(status != Z_STREAM_ERROR, "inflate: stream state");
        if (status == Z_STREAM_END) {
            ended = true;
        } else if (status == Z_BUF_ERROR && z.avail_out == 0) {
            continue; // the output is full; it grows above
        } else if (status != Z_OK) {
            break;
        }
    }
    int endStatus = inflateEnd(&z);
    if (code) *code = ended ? Z_OK : tooLarge ? Z_MEM_ERROR : (status == Z_OK ? Z_BUF_ERROR : status);
    if (!ended || endStatus != Z_OK) return std::nullopt;
    out.resize(z.total_out);
    return out;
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

int inflateStream(std::FILE* source, std::FILE* destination) {
    z_stream z{};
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
