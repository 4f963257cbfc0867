// What a parser needs to build a Value tree in one arena.
//
// A parser collects the pieces of each container as plain 16-byte images
// (ValueBits) on its own stacks and hands each finished container to the
// arena in one piece, sized exactly. Nothing in the arena needs a
// destructor, so a failed parse just drops the arena. root() makes the
// finished tree's top value the owner of the arena.
#pragma once

#include "platform/foundation/Value.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace zd::detail {

// Memory handed out in chunks and given back all at once. Chunks of
// kLargeChunkSize, what a large reply's tree is built of, are kept by the
// thread that frees them (up to kPoolCapBytes each) and reused by its next
// arena, so a large parse writes into pages that are already mapped.
class Arena {
public:
    static constexpr size_t kLargeChunkSize = 64 * 1024;
    static constexpr size_t kPoolCapBytes = 8 * 1024 * 1024;

    explicit Arena(size_t chunkSize);
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena();

    // 8-aligned memory for bytes.
    void* allocate(size_t bytes) {
        bytes = (bytes + 7) & ~size_t{7};
        if (static_cast<size_t>(end_ - next_) < bytes) return allocateSlow(bytes);
        void* block = next_;
        next_ += bytes;
        return block;
    }

    // Blocks the calling thread keeps for its next arenas.
    static size_t pooledBlockCount();

private:
    struct Chunk;
    void* allocateSlow(size_t bytes);

    Chunk* chunks_ = nullptr;
    char* next_ = nullptr;
    char* end_ = nullptr;
    size_t chunkSize_;
};

// The bit image of a Value or Key under construction.
struct ValueBits {
    alignas(8) unsigned char raw[16];
};

// The bit image of a Dictionary::Entry.
struct EntryBits {
    ValueBits key;
    ValueBits value;
};

struct ValueBuilder {
    static ValueBits null() { return fromValue(Value()); }
    static ValueBits boolean(bool b) { return fromValue(Value(b)); }
    // Text up to 14 bytes is kept inline, longer text is copied to the arena.
    static ValueBits string(Arena& arena, std::string_view text);
    static ValueBits decimal(Arena& arena, std::string_view text);
    static ValueBits key(Arena& arena, std::string_view text);
    static std::string_view keyView(const ValueBits& key);
    static bool isString(const ValueBits& value) {
        return static_cast<Value::Type>(value.raw[Value::kType]) == Value::Type::String;
    }
    static std::string_view stringView(const ValueBits& value);

    // A container holding the given items, which it takes over bit for bit.
    static ValueBits array(Arena& arena, const ValueBits* items, size_t count);
    static ValueBits dictionary(Arena& arena, const EntryBits* entries, size_t count);

    // The tree's top value as a Value owning the arena (or owning copies of
    // what it needs, for a scalar).
    static Value root(const ValueBits& top, std::unique_ptr<Arena> arena);

private:
    static ValueBits fromValue(const Value& value) {
        ValueBits bits;
        std::memcpy(bits.raw, value.raw_, sizeof bits.raw);
        return bits;
    }
};

} // namespace zd::detail
