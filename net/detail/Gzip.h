// zlib streams for the request engine: inflating replies (gzip or zlib
// headers, recognised automatically) and gzip-compressing request bodies,
// in memory or file to file in 16 KiB blocks.
#pragma once

#include "platform/foundation/Value.h"

#include <cstdio>
#include <optional>

namespace zd::detail {

// Replies are inflated in memory; a few kilobytes of zeros can claim
// gigabytes, so the inflated size is bounded by what a forum reply can need.
inline constexpr size_t MaxInflatedBytes = size_t{64} << 20;

// The inflated bytes in one buffer of their size, or nullopt when the stream
// is damaged, cut short or would grow past maxBytes (code Z_MEM_ERROR);
// `code` (when given) receives zlib's result.
std::optional<Data> inflateData(const Data& data, int* code = nullptr, size_t maxBytes = MaxInflatedBytes);
std::optional<Data> deflateData(const Data& data);
// 0 on success, else zlib's error or -1 for a read or write failure.
// Inflating stops with Z_MEM_ERROR once the output would pass maxBytes: a
// download to a file is bounded as one in memory is.
int inflateStream(std::FILE* source, std::FILE* destination, size_t maxBytes = MaxInflatedBytes);
int deflateStream(std::FILE* source, std::FILE* destination);

} // namespace zd::detail
