/*
 * Implements a 16-byte tagged value with its array, dictionary, text and arena storage. Scalars
 * and short text sit in the value's own bytes; longer text and containers are pointers to blocks
 * whose kind says who frees them. A parser builds a tree through ValueBuilder as raw bits inside
 * an Arena, and root() gives the top container a block that also owns that arena. Copies are deep,
 * moves copy whatever borrows from an arena, and mutable access first replaces a borrowed
 * container block, so contents taken out by copy or move do not depend on the tree's lifetime.
 */
#include "platform/foundation/Value.h"

#include "platform/foundation/detail/DefaultsJson.h"
#include "platform/foundation/detail/ValueBuilder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's own calls for memory a program keeps for reuse.
extern "C" void __asan_poison_memory_region(void const volatile* address, size_t size);
extern "C" void __asan_unpoison_memory_region(void const volatile* address, size_t size);
#endif

namespace zd {

namespace detail {

// ---------------------------------------------------------------- text

// Strings and keys share one 16-byte form: up to 14 bytes inline (the length
// in the low bits of byte 14), else a pointer and a 32-bit length, the
// pointer owning a heap block or borrowing from an arena.
namespace {

// Says who frees the characters. kInline must stay 0: a length from 0 to 14 written to byte 14 has
// a zero high half and so reads as inline.
enum TextKind : unsigned char { kInline = 0, kHeap = 1, kBorrowed = 2 };
// Byte 15 is not part of the text form. moveText() copies 15 bytes and leaves the last one to the
// caller, and Value keeps its type outside the text bytes.
constexpr size_t kMeta = 14;
constexpr size_t kInlineCapacity = 14;

// The kind is the high half of the byte: 0x05 is inline text of five bytes, 0x10 a heap block,
// 0x20 borrowed text.
TextKind textKind(const unsigned char* raw) { return static_cast<TextKind>(raw[kMeta] >> 4); }

std::string_view textView(const unsigned char* raw) { return textOf(raw); }

// Stores the pointer from byte 0 and the length from byte 8, by memcpy because raw is a plain byte
// array with no type of its own. The characters are not copied here, so they must outlive raw or
// be owned by it.
void setOutOfLine(unsigned char* raw, const char* chars, size_t length, TextKind kind) {
    if (length > UINT32_MAX) throw std::length_error("string too long for a Value");
    auto length32 = static_cast<std::uint32_t>(length);
    std::memcpy(raw, &chars, sizeof chars);
    std::memcpy(raw + 8, &length32, sizeof length32);
    raw[kMeta] = static_cast<unsigned char>(kind << 4);
}

// On false, raw is untouched and the caller has to find room elsewhere: 14 bytes fit, 15 do not.
bool setInline(unsigned char* raw, std::string_view text) {
    if (text.size() > kInlineCapacity) return false;
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!text.empty()) std::memcpy(raw, text.data(), text.size());
    raw[kMeta] = static_cast<unsigned char>(text.size());
    return true;
}

// Overwrites raw without freeing what it held, so raw must be new, already freed, or hold text
// that needs no freeing.
void setOwnedText(unsigned char* raw, std::string_view text) {
    if (setInline(raw, text)) return;
    char* chars = new char[text.size()];
    std::memcpy(chars, text.data(), text.size());
    setOutOfLine(raw, chars, text.size(), kHeap);
}

// The characters belong to the arena and are freed with it. Short text is still stored inline and
// then has no tie to the arena at all.
void setArenaText(unsigned char* raw, std::string_view text, Arena& arena) {
    if (setInline(raw, text)) return;
    auto* chars = static_cast<char*>(arena.allocate(text.size()));
    std::memcpy(chars, text.data(), text.size());
    setOutOfLine(raw, chars, text.size(), kBorrowed);
}

// Leaves raw as it was, still pointing at the freed block; the caller must overwrite it or be
// ending its life.
void freeText(unsigned char* raw) noexcept {
    if (textKind(raw) == kHeap) delete[] textView(raw).data();
}

// Takes other's text: a heap block moves, borrowed text is copied.
void moveText(unsigned char* raw, unsigned char* other) {
    switch (textKind(other)) {
    case kInline: std::memcpy(raw, other, 15); break;
    case kHeap:
        std::memcpy(raw, other, 15);
        // Makes other an empty inline text, so its own destructor does not free the block that raw
        // now owns.
        other[kMeta] = 0;
        break;
    case kBorrowed: setOwnedText(raw, textView(other)); break;
    }
}

void ownText(unsigned char* raw) {
    // Overwriting the borrowed pointer leaks nothing, since the arena still holds those
    // characters. Inline and heap text are already independent and stay as they are.
    if (textKind(raw) == kBorrowed) setOwnedText(raw, textView(raw));
}

} // namespace

// ---------------------------------------------------------------- arena

struct Arena::Chunk {
    // Header at the front of each chunk; the memory handed out begins right after it.
    Chunk* next;
    size_t size; // also keeps the blocks after it 16-aligned
};

namespace {

// Blocks of the common size a tree let go of stay with the thread that let
// go of them, up to a cap, for its next parse. Handed back to the heap, a
// large tree's blocks are returned to the kernel and the next large reply
// faults every page in again, which costs more than the parse itself. One
// pool per thread needs no lock; a tree freed on another thread than the
// one that parsed it feeds that thread's pool.
constexpr size_t kPooledBlockSize = Arena::kLargeChunkSize;
constexpr size_t kPoolCapBlocks = Arena::kPoolCapBytes / kPooledBlockSize;

// The link is written into the first bytes of the kept block itself, so the pool needs no memory
// of its own.
struct FreeBlock {
    FreeBlock* next;
};

// Under the address sanitizer a kept block stays poisoned (but for its
// link) until it is handed out again, so a read through a freed tree is
// still caught.
#if defined(__SANITIZE_ADDRESS__)
void poisonKept(FreeBlock* block) {
    __asan_poison_memory_region(block + 1, kPooledBlockSize - sizeof(FreeBlock));
}
void unpoisonKept(FreeBlock* block) {
    __asan_unpoison_memory_region(block + 1, kPooledBlockSize - sizeof(FreeBlock));
}
#else
void poisonKept(FreeBlock*) {}
void unpoisonKept(FreeBlock*) {}
#endif

// Trivially destructible, so it can still be read while the thread ends
// and after its releaser has run.
struct BlockPool {
    FreeBlock* head = nullptr;
    size_t count = 0;
    bool closed = false; // the thread is ending: blocks go straight back to the heap
};

// Constant initialisation and a trivial destructor mean no start or end code runs for it, so any
// stage of the thread's life can use it.
thread_local constinit BlockPool blockPool;

struct BlockPoolReleaser {
    BlockPoolReleaser() = default;
    BlockPoolReleaser(const BlockPoolReleaser&) = delete;
    BlockPoolReleaser& operator=(const BlockPoolReleaser&) = delete;
    ~BlockPoolReleaser() {
        // Set before the blocks are freed: a tree destroyed later while the thread ends then goes
        // to the heap instead of refilling a pool that nobody would empty again.
        blockPool.closed = true;
        while (FreeBlock* block = blockPool.head) {
            blockPool.head = block->next;
            unpoisonKept(block);
            ::operator delete(block);
        }
        blockPool.count = 0;
    }
};

// Made on a thread's first pooled block, so its destructor empties the pool
// when the thread ends.
thread_local BlockPoolReleaser blockPoolReleaser;

// A reused block still carries its old bytes, so the caller must write the whole chunk header.
void* takePooledBlock() {
    FreeBlock* block = blockPool.head;
    if (!block) return ::operator new(kPooledBlockSize);
    blockPool.head = block->next;
    --blockPool.count;
    unpoisonKept(block);
    return block;
}

void givePooledBlock(void* memory) {
    // The cap keeps one very large tree from pinning all of its blocks to the thread for good.
    if (blockPool.closed || blockPool.count >= kPoolCapBlocks) {
        ::operator delete(memory);
        return;
    }
    // Naming the object is what constructs it on this thread and registers its destructor. Without
    // this use the pool would not be emptied at thread end.
    [[maybe_unused]] BlockPoolReleaser& releaser = blockPoolReleaser;
    auto* block = static_cast<FreeBlock*>(memory);
    // Poisoning spares the first sizeof(FreeBlock) bytes, so the link can still be written
    // afterwards.
    poisonKept(block);
    block->next = blockPool.head;
    blockPool.head = block;
    ++blockPool.count;
}

} // namespace

// Counts the calling thread's pool only.
size_t Arena::pooledBlockCount() { return blockPool.count; }

Arena::Arena(size_t chunkSize) : chunkSize_(std::max<size_t>(chunkSize, 1024)) {}

// Frees every block at once and runs no destructors for what lies in them, so whatever borrows
// from the arena must be gone or no longer used.
Arena::~Arena() {
    while (chunks_) {
        // Read before the chunk is given away, because the pool writes its own link over the
        // header.
        Chunk* next = chunks_->next;
        // The size alone tells where a chunk came from, as allocateSlow() uses the pool for
        // exactly this size.
        if (chunks_->size == kPooledBlockSize)
            givePooledBlock(chunks_);
        else
            ::operator delete(chunks_);
        chunks_ = next;
    }
}

// Opens a new chunk. With chunkSize_ 1024, a 16-byte header and a chunk already open, a 300-byte
// request exceeds 256 and gets its own chunk of 316 bytes; a 200-byte one opens a fresh 1024-byte
// chunk and leaves the rest for later requests. The very first chunk becomes the open one whatever
// its size: 2000 bytes give a chunk of 2016.
void* Arena::allocateSlow(size_t bytes) {
    bool alone = bytes > chunkSize_ / 4 && chunks_;
    size_t size = alone ? bytes + sizeof(Chunk) : std::max(chunkSize_, bytes + sizeof(Chunk));
    auto* chunk = static_cast<Chunk*>(size == kPooledBlockSize ? takePooledBlock() : ::operator new(size));
    chunk->size = size;
    if (alone) {
        // A large block gets a chunk of its own; the current one stays open.
        chunk->next = chunks_->next;
        // Linked behind the head, because next_ and end_ go on describing the head chunk.
        chunks_->next = chunk;
        return chunk + 1;
    }
    chunk->next = chunks_;
    chunks_ = chunk;
    // The requested block is the first in the new chunk, so the free space starts just past it.
    next_ = reinterpret_cast<char*>(chunk + 1) + bytes;
    end_ = reinterpret_cast<char*>(chunk) + size;
    return chunk + 1;
}

// ---------------------------------------------------------------- container storage

static_assert(sizeof(ArrayRep) % alignof(Value) == 0 && sizeof(DictionaryRep) % alignof(Value) == 0);
// Blocks of these types are moved and built as raw bytes, and an entry must be a key directly
// followed by a value. A change of size would break those copies.
static_assert(sizeof(Value) == 16 && sizeof(Key) == 16 && sizeof(Dictionary::Entry) == 32);

} // namespace detail

using detail::ArrayRep;
using detail::DictionaryRep;
using detail::RepKind;

namespace {

// Dictionaries up to this size are searched in order; that is faster than
// hashing for the small objects that make up most replies.
constexpr size_t kIndexThreshold = 16;

// is_transparent lets the map be searched with a string_view, without building a std::string for
// each lookup.
struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

// Keeps its own copies of the keys. Views would dangle, since short keys lie inside the entries
// and move whenever the block grows or an entry is erased.
struct Index {
    std::unordered_map<std::string, std::uint32_t, KeyHash, std::equal_to<>> positions;
};

// A Borrowed block lies in an arena and is freed with it; the other kinds have a heap block of
// their own.
bool owned(RepKind kind) { return kind != RepKind::Borrowed; }

// Doubles, with a minimum of 4: an empty container goes to 4, and a full one of 4 that needs 5
// goes to 8. Near the top the result is clipped to what the 32-bit capacity field can hold.
size_t grownCapacity(size_t capacity, size_t needed) {
    if (needed > UINT32_MAX) throw std::length_error("container too large for a Value");
    return std::min<size_t>(UINT32_MAX, std::max({needed, capacity * 2, size_t{4}}));
}

// Only for a Borrowed dictionary above kIndexThreshold, whose index is a plain array of positions
// in key order rather than an Index. Keys b, a, c at positions 0, 1, 2 give the order 1, 0, 2; a
// search for "a" lands on the first element and so on entry 1.
const Value* sortedFind(const DictionaryRep* rep, std::string_view key) {
    auto* order = static_cast<const std::uint32_t*>(rep->index);
    const Dictionary::Entry* entries = const_cast<DictionaryRep*>(rep)->entries();
    const std::uint32_t* end = order + rep->size;
    const std::uint32_t* found =
        std::lower_bound(order, end, key, [&](std::uint32_t i, std::string_view k) { return entries[i].first.view() < k; });
    return found != end && entries[*found].first.view() == key ? &entries[*found].second : nullptr;
}

} // namespace

// ---------------------------------------------------------------- Decimal

namespace {
// Skips spaces and plus signs first because from_chars accepts neither. Text after the number is
// ignored, so "12abc" reads as 12, and text without a number reads as 0.
double decimalValue(std::string_view text) {
    double result = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && (*begin == ' ' || *begin == '+')) ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, result);
    // from_chars leaves result unset when out of range and does not say in which direction; strtod
    // tells them apart, giving infinity for "1e400" and zero for "1e-400".
    if (ec == std::errc::result_out_of_range) return std::strtod(std::string(text).c_str(), nullptr);
    return ptr == begin ? 0.0 : result;
}
} // namespace

double Decimal::value() const { return decimalValue(text); }
double DecimalView::value() const { return decimalValue(text); }

// ---------------------------------------------------------------- Key

Key::Key(std::string_view text) { detail::setOwnedText(raw_, text); }

Key::Key(Key&& other) noexcept { detail::moveText(raw_, other.raw_); }

// The copy is made before anything is released, so a failed allocation leaves this key as it was.
Key& Key::operator=(const Key& other) {
    if (this != &other) {
        Key copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Key& Key::operator=(Key&& other) noexcept {
    // Without this test a self-move would free the text it is about to take.
    if (this != &other) {
        detail::freeText(raw_);
        detail::moveText(raw_, other.raw_);
    }
    return *this;
}

Key::~Key() { detail::freeText(raw_); }


// ---------------------------------------------------------------- Array

namespace {

// Returns raw space with size 0. Callers construct items in place and raise size after each one,
// so size counts exactly the items that need destroying.
ArrayRep* allocateArray(size_t capacity, RepKind kind) {
    auto* rep = static_cast<ArrayRep*>(::operator new(sizeof(ArrayRep) + capacity * sizeof(Value)));
    rep->size = 0;
    rep->capacity = static_cast<std::uint32_t>(capacity);
    rep->kind = kind;
    rep->arena = nullptr;
    return rep;
}

void freeArray(ArrayRep* rep) noexcept {
    // Items of a Borrowed block are not destroyed either, as whatever they point to lies in the
    // same arena.
    if (!rep || !owned(rep->kind)) return;
    Value* items = rep->items();
    for (std::uint32_t i = 0; i < rep->size; ++i) items[i].~Value();
    // The arena goes last: destroying an item that is a borrowed container reads that container's
    // kind, which is stored in the arena.
    delete rep->arena;
    ::operator delete(rep);
}

// Values hold no pointers into themselves, so a block of them moves by
// copying its bytes.
void relocate(void* to, const void* from, size_t count, size_t size) {
    // memmove rather than memcpy, as insert and erase shift items within one block. The test
    // spares the call when nothing moves, where the pointers may lie past the block.
    if (count) std::memmove(to, from, count * size);
}

} // namespace

Array::Array(std::initializer_list<Value> values) {
    reserve(values.size());
    // The elements of an initializer list are const, so they are copied, not moved.
    for (const Value& value : values) push_back(value);
}

// Yields a Heap block with no ties to an arena, whatever kind other has, because copying a Value
// also copies its text and nested containers. An empty source allocates nothing.
Array::Array(const Array& other) {
    if (other.empty()) return;
    rep_ = allocateArray(other.size(), RepKind::Heap);
    for (const Value& value : other) {
        new (rep_->items() + rep_->size) Value(value);
        ++rep_->size;
    }
}

// Heap and Root blocks change hands with a pointer copy, a Root one bringing its arena along.
// Borrowed and Mixed ones have contents tied to an arena owned elsewhere, so they are made
// independent first.
Array::Array(Array&& other) noexcept : rep_(other.rep_) {
    other.rep_ = nullptr;
    if (!rep_) return;
    if (rep_->kind == RepKind::Borrowed) {
        // Part of a parsed tree that may go away before this array.
        other.rep_ = rep_;
        // The copy constructor reads other, which is why its pointer was put back; other therefore
        // keeps its items.
        Array copy(other);
        rep_ = copy.rep_;
        // Otherwise the destructor of copy would free the block this array has just taken.
        copy.rep_ = nullptr;
    } else if (rep_->kind == RepKind::Mixed) {
        ownDeep();
    }
}

Array& Array::operator=(const Array& other) {
    if (this != &other) {
        Array copy(other);
        std::swap(rep_, copy.rep_);
    }
    return *this;
}

Array& Array::operator=(Array&& other) noexcept {
    if (this != &other) {
        // Taken before the old items go, since other may be nested in one of them. The old block
        // is freed when taken leaves scope.
        Array taken(std::move(other));
        std::swap(rep_, taken.rep_);
    }
    return *this;
}

Array::~Array() { freeArray(rep_); }


// Must not run on a Borrowed block, which is arena memory and cannot be given to operator delete;
// mutableArray() replaces such a block beforehand.
void Array::reserve(size_t count) {
    if (count <= capacity()) return;
    if (count > UINT32_MAX) throw std::length_error("container too large for a Value");
    // Kind and arena follow the items, so a Root array goes on owning its tree after growing.
    ArrayRep* grown = allocateArray(count, rep_ ? rep_->kind : RepKind::Heap);
    if (rep_) {
        grown->arena = rep_->arena;
        grown->size = rep_->size;
        // The old block is then freed without destroying its items: their bytes live on in the new
        // one. Pointers and references to items are invalid from here.
        relocate(grown->items(), rep_->items(), rep_->size, sizeof(Value));
        ::operator delete(rep_);
    }
    rep_ = grown;
}

// Adds a null value and returns it. The reference lasts until the next change that grows or shifts
// the block.
Value& Array::appendSlot() {
    if (size() == capacity()) reserve(grownCapacity(capacity(), size() + 1));
    Value* slot = new (rep_->items() + rep_->size) Value();
    ++rep_->size;
    return *slot;
}

// The parameter is a separate object, so pushing an element of this same array works even when
// growth frees the block it came from.
void Array::push_back(Value value) { appendSlot() = std::move(value); }

void Array::pop_back() {
    if (empty()) return;
    rep_->items()[--rep_->size].~Value();
}

void Array::resize(size_t count) {
    while (size() > count) pop_back();
    // Reserves the exact count, where growth by single items would double the capacity.
    if (count > size()) reserve(count);
    while (size() < count) appendSlot();
}

void Array::clear() {
    while (!empty()) pop_back();
}


Value& Array::at(size_t index) {
    if (index >= size()) throw std::out_of_range("Array index out of range");
    return (*this)[index];
}

const Value& Array::at(size_t index) const {
    if (index >= size()) throw std::out_of_range("Array index out of range");
    return (*this)[index];
}

Array::iterator Array::insert(const_iterator position, Value value) {
    // Turned into an index first, because reserve() may free the block that position points into.
    size_t at = static_cast<size_t>(position - begin());
    if (size() == capacity()) reserve(grownCapacity(capacity(), size() + 1));
    Value* items = rep_->items();
    relocate(items + at + 1, items + at, rep_->size - at, sizeof(Value));
    // After the shift this slot still holds the bytes of the item that moved up. It must be
    // constructed over, not assigned: assigning would destroy contents that now belong to the next
    // slot.
    new (items + at) Value(std::move(value));
    ++rep_->size;
    return items + at;
}

Array::iterator Array::erase(const_iterator position) { return erase(position, position + 1); }

// Erasing from 1 up to 3 in an array of five destroys items 1 and 2, moves the bytes of 3 and 4
// down to 1 and 2, and leaves size 3.
Array::iterator Array::erase(const_iterator first, const_iterator last) {
    size_t from = static_cast<size_t>(first - begin()), to = static_cast<size_t>(last - begin());
    // Also covers an empty array without a block, where rep_ could not be read.
    if (from == to) return begin() + from;
    Value* items = rep_->items();
    for (size_t i = from; i < to; ++i) items[i].~Value();
    relocate(items + from, items + to, rep_->size - to, sizeof(Value));
    rep_->size -= static_cast<std::uint32_t>(to - from);
    return items + from;
}

// Makes everything below this array owned, so that it may outlive the
// parsed tree it came from.
void Array::ownDeep() {
    if (!rep_) return;
    if (rep_->kind == RepKind::Borrowed) {
        // The copy is deep, and the borrowed block is simply let go, as its arena frees it.
        Array copy(*this);
        rep_ = copy.rep_;
        copy.rep_ = nullptr;
        return;
    }
    // A Heap array has nothing borrowed left, and a Root one carries the arena its items need.
    if (rep_->kind != RepKind::Mixed) return;
    for (Value& value : *this) value.ownDeep();
    // Changed only once every item is owned; a later call or move then has no more work to do.
    rep_->kind = RepKind::Heap;
}

bool operator==(const Array& a, const Array& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

// ---------------------------------------------------------------- Dictionary

namespace {

DictionaryRep* allocateDictionary(size_t capacity, RepKind kind) {
    auto* rep = static_cast<DictionaryRep*>(
        ::operator new(sizeof(DictionaryRep) + capacity * sizeof(Dictionary::Entry)));
    rep->size = 0;
    rep->capacity = static_cast<std::uint32_t>(capacity);
    rep->kind = kind;
    rep->arena = nullptr;
    rep->index = nullptr;
    return rep;
}

// Reaching the index as an Index is right only for owned kinds. A Borrowed dictionary keeps a
// position array there and has returned before the cast.
void freeDictionary(DictionaryRep* rep) noexcept {
    if (!rep || !owned(rep->kind)) return;
    Dictionary::Entry* entries = rep->entries();
    for (std::uint32_t i = 0; i < rep->size; ++i) entries[i].~Entry();
    delete static_cast<Index*>(rep->index);
    delete rep->arena;
    ::operator delete(rep);
}

} // namespace

Dictionary::Dictionary(std::initializer_list<Entry> entries) {
    reserve(entries.size());
    // Goes through set(), so a key listed twice keeps its first position and takes the last value.
    for (const Entry& entry : entries) set(entry.first, entry.second);
}

Dictionary::Dictionary(const Dictionary& other) {
    if (other.empty()) return;
    rep_ = allocateDictionary(other.size(), RepKind::Heap);
    for (const Entry& entry : other) {
        new (rep_->entries() + rep_->size) Entry{entry.first, entry.second};
        ++rep_->size;
    }
    // Built anew rather than copied, since a Borrowed source has a sorted position array instead
    // of a hash map.
    rebuildIndex();
}

// Works as the move of Array does: Heap and Root blocks are handed over, Borrowed ones copied,
// Mixed ones made owned.
Dictionary::Dictionary(Dictionary&& other) noexcept : rep_(other.rep_) {
    other.rep_ = nullptr;
    if (!rep_) return;
    if (rep_->kind == RepKind::Borrowed) {
        other.rep_ = rep_;
        Dictionary copy(other);
        rep_ = copy.rep_;
        copy.rep_ = nullptr;
    } else if (rep_->kind == RepKind::Mixed) {
        ownDeep();
    }
}

Dictionary& Dictionary::operator=(const Dictionary& other) {
    if (this != &other) {
        Dictionary copy(other);
        std::swap(rep_, copy.rep_);
    }
    return *this;
}

Dictionary& Dictionary::operator=(Dictionary&& other) noexcept {
    if (this != &other) {
        Dictionary taken(std::move(other));
        std::swap(rep_, taken.rep_);
    }
    return *this;
}

Dictionary::~Dictionary() { freeDictionary(rep_); }


void Dictionary::reserve(size_t count) {
    if (count <= (rep_ ? rep_->capacity : 0)) return;
    if (count > UINT32_MAX) throw std::length_error("container too large for a Value");
    DictionaryRep* grown = allocateDictionary(count, rep_ ? rep_->kind : RepKind::Heap);
    if (rep_) {
        grown->arena = rep_->arena;
        // The index can move along unchanged, as it maps keys to positions and growing keeps every
        // position.
        grown->index = rep_->index;
        grown->size = rep_->size;
        relocate(grown->entries(), rep_->entries(), rep_->size, sizeof(Entry));
        ::operator delete(rep_);
    }
    rep_ = grown;
}


// The index is kept up to date by every change, never built by a lookup:
// reading a const dictionary from several threads at once must be safe.
// Each key maps to its first position, as the ordered search finds it.
void Dictionary::rebuildIndex() {
    // For owned blocks only, because it deletes the index as a hash map. At 16 entries or fewer
    // the index stays null; the 17th entry is the first to need one.
    if (!rep_) return;
    delete static_cast<Index*>(rep_->index);
    rep_->index = nullptr;
    if (rep_->size <= kIndexThreshold) return;
    auto index = std::make_unique<Index>();
    index->positions.reserve(rep_->size);
    for (std::uint32_t i = 0; i < rep_->size; ++i) index->positions.emplace(rep_->entries()[i].first.view(), i);
    rep_->index = index.release();
}

// Picks one of three searches: in order up to 16 entries, by binary search in a larger Borrowed
// block, by hash map in other larger ones. Gives -1 when the key is absent.
ptrdiff_t Dictionary::indexOf(std::string_view key) const {
    if (!rep_) return -1;
    const Entry* entries = rep_->entries();
    if (rep_->size <= kIndexThreshold) {
        for (std::uint32_t i = 0; i < rep_->size; ++i)
            if (entries[i].first.view() == key) return i;
        return -1;
    }
    if (rep_->kind == RepKind::Borrowed) {
        const Value* found = sortedFind(rep_, key);
        // sortedFind() returns the address of the entry's value; stepping back by the offset of
        // second reaches the entry, and the distance from the first entry is its position.
        return found ? reinterpret_cast<const Entry*>(reinterpret_cast<const char*>(found) - offsetof(Entry, second)) - entries
                     : -1;
    }
    auto* index = static_cast<const Index*>(rep_->index);
    auto found = index->positions.find(key);
    return found == index->positions.end() ? -1 : static_cast<ptrdiff_t>(found->second);
}

const Value* Dictionary::find(std::string_view key) const {
    // A shortcut past indexOf(), which would turn the pointer into a position only for it to be
    // turned back.
    if (rep_ && rep_->kind == RepKind::Borrowed && rep_->size > kIndexThreshold) return sortedFind(rep_, key);
    ptrdiff_t i = indexOf(key);
    return i < 0 ? nullptr : &rep_->entries()[i].second;
}

Value* Dictionary::find(std::string_view key) {
    ptrdiff_t i = indexOf(key);
    return i < 0 ? nullptr : &rep_->entries()[i].second;
}

// Does not look for an existing key; that is up to the caller.
Dictionary::Entry& Dictionary::appendSlot(std::string_view key) {
    Key owned(key); // before growing: key may point into this dictionary
    size_t capacity = rep_ ? rep_->capacity : 0;
    if (size() == capacity) reserve(grownCapacity(capacity, size() + 1));
    Entry* slot = new (rep_->entries() + rep_->size) Entry{std::move(owned), Value()};
    ++rep_->size;
    // A present map gets just the new key. The 17th entry finds none and builds it from all
    // entries; the 18th extends it.
    if (rep_->index)
        static_cast<Index*>(rep_->index)->positions.emplace(slot->first.view(), rep_->size - 1);
    else if (rep_->size > kIndexThreshold)
        rebuildIndex();
    return *slot;
}

// Replacing keeps the entry's position, a new key goes to the end. The returned reference lasts
// until entries are next moved or removed.
Value& Dictionary::set(std::string_view key, Value value) {
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return *existing;
    }
    return appendUnchecked(key, std::move(value));
}

// For callers that know the key is new. A key added twice would occupy two entries, and lookups
// would keep finding the first.
Value& Dictionary::appendUnchecked(std::string_view key, Value value) {
    Value& slot = appendSlot(key).second;
    slot = std::move(value);
    return slot;
}

bool Dictionary::erase(std::string_view key) {
    ptrdiff_t i = indexOf(key);
    if (i < 0) return false;
    Entry* entries = rep_->entries();
    entries[i].~Entry();
    relocate(entries + i, entries + i + 1, rep_->size - static_cast<size_t>(i) - 1, sizeof(Entry));
    --rep_->size;
    // Every entry after the erased one has moved down a place, so the stored positions are stale.
    // Dropping from 17 entries to 16 discards the map altogether.
    rebuildIndex();
    return true;
}

// Keeps the block, its capacity and any arena for reuse; the rebuild finds no entries and only
// drops the map.
void Dictionary::clear() {
    if (!rep_) return;
    for (std::uint32_t i = 0; i < rep_->size; ++i) rep_->entries()[i].~Entry();
    rep_->size = 0;
    rebuildIndex();
}

// A missing key is added with a null value, so even a mere read through this overload can change
// the dictionary.
Value& Dictionary::operator[](std::string_view key) {
    if (Value* existing = find(key)) return *existing;
    return appendSlot(key).second;
}

// Unlike the non-const overload, a missing key adds nothing and yields the shared null.
const Value& Dictionary::operator[](std::string_view key) const {
    const Value* existing = find(key);
    return existing ? *existing : Value::null();
}

std::vector<std::string> Dictionary::keys() const {
    std::vector<std::string> result;
    result.reserve(size());
    for (const Entry& entry : *this) result.emplace_back(entry.first.view());
    return result;
}

void Dictionary::ownDeep() {
    if (!rep_) return;
    if (rep_->kind == RepKind::Borrowed) {
        Dictionary copy(*this);
        rep_ = copy.rep_;
        copy.rep_ = nullptr;
        return;
    }
    if (rep_->kind != RepKind::Mixed) return;
    for (Entry& entry : *this) {
        // Keys borrow from the arena too. Their text stays the same, so the index needs no
        // rebuild.
        detail::ownText(entry.first.raw_);
        entry.second.ownDeep();
    }
    rep_->kind = RepKind::Heap;
}

// Order does not matter: with equal sizes, finding each key of a in b with an equal value is
// enough.
bool operator==(const Dictionary& a, const Dictionary& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a) {
        const Value* other = b.find(key);
        if (!other || !(*other == value)) return false;
    }
    return true;
}

// ---------------------------------------------------------------- Value

namespace {

const Data emptyData;

// Gives the shortest digits that read back as the same double, so 0.1 becomes "0.1". The longest
// such text has 24 characters, within the buffer.
std::string shortestText(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    char buffer[32];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
    return std::string(buffer, ptr);
}

// Reads a leading integer the way the platform's strings do: skips white
// space, takes an optional sign and digits, ignores the rest; saturates.
std::int64_t leadingInteger(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::int64_t result = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        int digit = s[i] - '0';
        // Tested before multiplying, so result cannot overflow. After 922337203685477580 a digit 7
        // still passes and gives INT64_MAX, while an 8 saturates; with a minus sign that 8 gives
        // INT64_MIN, which is then the exact value.
        if (result > (INT64_MAX - digit) / 10) return negative ? INT64_MIN : INT64_MAX;
        result = result * 10 + digit;
    }
    return negative ? -result : result;
}

// The numeral a text starts with, after white space: a sign, digits with
// an optional fraction, and an exponent when digits follow it. Empty when
// the text does not start with a number; words such as "inf" or "nan" are
// no numerals.
std::string_view leadingNumeral(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    const size_t start = i;
    auto digits = [&] {
        const size_t first = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        return i - first;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // Digits on both sides of the point are counted together, so "5." and ".5" are numerals while
    // a lone "." or sign is not.
    size_t count = digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        count += digits();
    }
    if (count == 0) return {};
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        const size_t mark = i++;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        // An "e" without digits after it is not an exponent: "3em" goes back to the mark and
        // yields "3".
        if (digits() == 0) i = mark;
    }
    return s.substr(start, i - start);
}

double leadingDouble(std::string_view s) {
    std::string_view numeral = leadingNumeral(s);
    return numeral.empty() ? 0.0 : decimalValue(numeral);
}

// Looks at the first character after white space, one sign and any zeros. "007", "-1" and "yes"
// are true; "0", "no" and the empty text are false, and so is "0.5", where a point follows the
// zero.
bool stringBool(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] == '0') ++i;
    if (i >= s.size()) return false;
    char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// Appends to one string through the whole recursion. Data as hex in angle brackets and dates as
// "@" with seconds have no JSON form, so the result is for reading, not parsing.
void describe(std::string& out, const Value& value) {
    switch (value.type()) {
    case Value::Type::Null: out += "null"; break;
    case Value::Type::Bool: out += value.boolValue() ? "true" : "false"; break;
    case Value::Type::Integer:
    case Value::Type::Decimal: out += value.stringValue(); break;
    case Value::Type::String: detail::appendJsonString(out, value.string()); break;
    case Value::Type::Data: {
        static const char hex[] = "0123456789abcdef";
        out += '<';
        for (std::uint8_t byte : value.data()) {
            // High half first: the byte 0x2f is written as "2f".
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
        out += '>';
        break;
    }
    case Value::Type::Date: out += "@" + shortestText(value.date().seconds); break;
    case Value::Type::Array: {
        out += '[';
        bool first = true;
        for (const Value& element : value.array()) {
            if (!first) out += ", ";
            first = false;
            describe(out, element);
        }
        out += ']';
        break;
    }
    case Value::Type::Dictionary: {
        out += '{';
        bool first = true;
        for (const auto& [key, element] : value.dictionary()) {
            if (!first) out += ", ";
            first = false;
            detail::appendJsonString(out, key);
            out += ": ";
            describe(out, element);
        }
        out += '}';
        break;
    }
    }
}

// The value as a 64-bit integer when it is one exactly: an integer, or a
// decimal written as a whole number that fits.
std::optional<std::int64_t> exactInteger(const Value& value) {
    if (value.isInteger()) return value.integerValue();
    auto decimal = value.decimalIf();
    if (!decimal) return std::nullopt;
    std::string_view text = decimal->text;
    std::int64_t whole = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), whole);
    // The whole text must be used up: "42" passes, while "42.0", "4e1" and "+42" do not, nor does
    // a number beyond 64 bits.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return whole;
}

// A decimal numeral reduced to a form in which equal numbers look alike:
// value = 0.digits x 10^exponent, digits without leading or trailing zeros
// (none at all for zero).
struct ExactNumber {
    // Both "120" and "1.2e2" become digits "12" with exponent 3, that is 0.12 x 1000, so comparing
    // the members compares the numbers.
    bool negative = false;
    std::string digits;
    std::int64_t exponent = 0;
    bool operator==(const ExactNumber&) const = default;
};

// Reads the numeral as the decimal reading does (leading spaces and plus
// signs skipped); nothing for text that is no plain numeral, or whose
// exponent is too long to be held.
std::optional<ExactNumber> parseExactNumber(std::string_view text) {
    size_t i = 0, n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '+')) ++i;
    ExactNumber number;
    if (i < n && text[i] == '-') {
        number.negative = true;
        ++i;
    }
    auto isDigit = [&](size_t at) { return at < n && text[at] >= '0' && text[at] <= '9'; };
    size_t wholeDigits = 0;
    bool anyDigit = false;
    for (; isDigit(i); ++i, anyDigit = true) {
        number.digits += text[i];
        ++wholeDigits;
    }
    if (i < n && text[i] == '.') {
        for (++i; isDigit(i); ++i, anyDigit = true) number.digits += text[i];
    }
    if (!anyDigit) return std::nullopt;
    std::int64_t exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        if (!isDigit(i)) return std::nullopt;
        for (; isDigit(i); ++i) {
            exponent = exponent * 10 + (text[i] - '0');
            // Stops long before the 64-bit exponent could overflow, in this loop or in the sum
            // further down.
            if (exponent > 1'000'000'000'000'000) return std::nullopt;
        }
        if (negativeExponent) exponent = -exponent;
    }
    // Anything left over, such as "12abc", makes the text no numeral, where decimalValue() would
    // read its start.
    if (i != n) return std::nullopt;
    size_t first = number.digits.find_first_not_of('0');
    if (first == std::string::npos) return ExactNumber{}; // zero, whatever its sign
    size_t last = number.digits.find_last_not_of('0');
    // Whole digits move the point right, leading zeros move it left. "0.0120e1" collects "00120"
    // with one whole digit and first 2, so the exponent is 1 + 1 - 2 = 0 and the digits are "12":
    // 0.12.
    number.exponent = exponent + static_cast<std::int64_t>(wholeDigits) - static_cast<std::int64_t>(first);
    number.digits = number.digits.substr(first, last - first + 1);
    return number;
}

// Expects a number: whatever is not a decimal is read as an integer. The longest 64-bit integer
// takes 20 characters, so the buffer suffices.
std::optional<ExactNumber> exactNumber(const Value& value) {
    if (auto decimal = value.decimalIf()) return parseExactNumber(decimal->text);
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value.integerValue());
    return parseExactNumber(std::string_view(buffer, static_cast<size_t>(end - buffer)));
}

} // namespace

Value::Value(std::int64_t i, Type type) noexcept {
    std::memcpy(raw_, &i, sizeof i);
    raw_[kType] = static_cast<unsigned char>(type);
}

Value::Value(bool b) noexcept {
    raw_[0] = b;
    raw_[kType] = static_cast<unsigned char>(Type::Bool);
}

// A double is kept as decimal text, so its type is Decimal, and reading it back gives the same
// number.
Value::Value(double d) : Value(decimal(shortestText(d))) {}

Value::Value(const zd::Decimal& d) : Value(decimal(d.text)) {}

// The text is stored as given, unchecked; one that is no number stays visible in stringValue() and
// reads as 0.
Value Value::decimal(std::string_view text) {
    Value value;
    detail::setOwnedText(value.raw_, text);
    value.raw_[kType] = static_cast<unsigned char>(Type::Decimal);
    return value;
}

Value::Value(std::string_view s) {
    detail::setOwnedText(raw_, s);
    raw_[kType] = static_cast<unsigned char>(Type::String);
}

Value::Value(zd::Data d) {
    // Too large for the value's own bytes, so it lives on the heap; the value owns it and
    // destroy() deletes it.
    auto* data = new zd::Data(std::move(d));
    std::memcpy(raw_, &data, sizeof data);
    raw_[kType] = static_cast<unsigned char>(Type::Data);
}

Value::Value(zd::Date d) noexcept {
    std::memcpy(raw_, &d.seconds, sizeof d.seconds);
    raw_[kType] = static_cast<unsigned char>(Type::Date);
}

Value::Value(zd::Array a) noexcept {
    // The container object is built inside raw_, so its destructor does not run by itself;
    // destroy() has to call it.
    new (raw_) zd::Array(std::move(a));
    raw_[kType] = static_cast<unsigned char>(Type::Array);
}

Value::Value(zd::Dictionary d) noexcept {
    new (raw_) zd::Dictionary(std::move(d));
    raw_[kType] = static_cast<unsigned char>(Type::Dictionary);
}

Value::Value(const Value& other) {
    switch (other.type()) {
    case Type::Decimal:
    case Type::String: detail::setOwnedText(raw_, detail::textView(other.raw_)); break;
    case Type::Data: {
        auto* data = new zd::Data(other.data());
        std::memcpy(raw_, &data, sizeof data);
        break;
    }
    case Type::Array: new (raw_) zd::Array(other.arrayRef()); break;
    case Type::Dictionary: new (raw_) zd::Dictionary(other.dictionaryRef()); break;
    default: std::memcpy(raw_, other.raw_, sizeof raw_); break;
    }
    // Copying text or a container fills only its own bytes, so the type must be set separately.
    raw_[kType] = other.raw_[kType];
}

Value::Value(Value&& other) noexcept { stealFrom(other); }

// Takes other's contents, leaving it null where a block changed hands.
// What borrows from a parsed tree is copied instead, so that the new value
// may outlive the tree.
void Value::stealFrom(Value& other) noexcept {
    Type type = other.type();
    switch (type) {
    case Type::Decimal:
    case Type::String: detail::moveText(raw_, other.raw_); break;
    case Type::Array: new (raw_) zd::Array(std::move(other.arrayRef())); break;
    case Type::Dictionary: new (raw_) zd::Dictionary(std::move(other.dictionaryRef())); break;
    case Type::Data:
        std::memcpy(raw_, other.raw_, sizeof raw_);
        // Null now, so other's destructor does not delete the Data that moved. Text and containers
        // keep their type instead and are merely emptied when their block was handed over.
        other.raw_[kType] = 0;
        break;
    default: std::memcpy(raw_, other.raw_, sizeof raw_); break;
    }
    raw_[kType] = static_cast<unsigned char>(type);
}

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        // Copied before the old contents go: a failed copy changes nothing, and other may be
        // nested inside this value.
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        // other may live inside this value: take it before letting go.
        Value taken(std::move(other));
        destroy();
        std::memcpy(raw_, taken.raw_, sizeof raw_);
        // The bytes were copied, so both hold the same pointers; making taken null leaves this
        // value as the single owner.
        taken.raw_[kType] = 0;
    }
    return *this;
}

// Leaves a null value. Borrowed text and containers free nothing here, as their arena does that.
void Value::destroy() noexcept {
    switch (type()) {
    case Type::Decimal:
    case Type::String: detail::freeText(raw_); break;
    case Type::Data: {
        zd::Data* data;
        std::memcpy(&data, raw_, sizeof data);
        delete data;
        break;
    }
    case Type::Array: arrayRef().~Array(); break;
    case Type::Dictionary: dictionaryRef().~Dictionary(); break;
    default: break;
    }
    raw_[kType] = 0;
}

// The remaining types hold no arena memory: scalars are in the value itself, and Data has its own
// heap block.
void Value::ownDeep() {
    switch (type()) {
    case Type::Decimal:
    case Type::String: detail::ownText(raw_); break;
    case Type::Array: arrayRef().ownDeep(); break;
    case Type::Dictionary: dictionaryRef().ownDeep(); break;
    default: break;
    }
}

const Array& Value::emptyArray() {
    static const zd::Array empty;
    return empty;
}

const Dictionary& Value::emptyDictionary() {
    static const zd::Dictionary empty;
    return empty;
}

// Failed lookups refer to this one object, so chained reads such as v["a"]["b"] work when "a" is
// missing.
const Value& Value::null() {
    static const Value nullValue;
    return nullValue;
}

bool Value::boolValue() const {
    switch (type()) {
    case Type::Bool: return raw_[0] != 0;
    case Type::Integer: return integerValue() != 0;
    // Any non-zero number is true, so the decimal 0.5 is true where the string "0.5" is false.
    case Type::Decimal: return decimalValue(detail::textView(raw_)) != 0;
    case Type::String: return stringBool(string());
    default: return false;
    }
}

std::int64_t Value::integerValue() const {
    switch (type()) {
    case Type::Bool: return raw_[0] ? 1 : 0;
    case Type::Integer: {
        std::int64_t i;
        std::memcpy(&i, raw_, sizeof i);
        return i;
    }
    case Type::Decimal: {
        // Ids arrive as decimals: read whole numbers exactly, not through a
        // double that keeps only 53 bits.
        if (auto whole = exactInteger(*this)) return *whole;
        double d = decimalValue(detail::textView(raw_));
        if (std::isnan(d)) return 0;
        // Limits come before the cast, because converting a double outside the 64-bit range is
        // undefined. Within it the fraction is cut toward zero: 2.9 gives 2 and -2.9 gives -2.
        if (d >= 9.2233720368547758e18) return INT64_MAX;
        if (d <= -9.2233720368547758e18) return INT64_MIN;
        return static_cast<std::int64_t>(d);
    }
    case Type::String: {
        // A whole number reads exactly; one written with a fraction or an
        // exponent reads as the decimal it writes ("1e400" as 1e400 does).
        std::string_view numeral = leadingNumeral(string());
        // "12abc" has the numeral "12" and gives 12; text without a numeral gives an empty view,
        // which reads as 0. "1.5e3" takes the decimal way below and gives 1500.
        if (numeral.find_first_of(".eE") == std::string_view::npos) return leadingInteger(numeral);
        return Value::decimal(numeral).integerValue();
    }
    default: return 0;
    }
}

double Value::doubleValue() const {
    switch (type()) {
    case Type::Bool: return raw_[0] ? 1 : 0;
    case Type::Integer: return static_cast<double>(integerValue());
    case Type::Decimal: return decimalValue(detail::textView(raw_));
    case Type::String: return leadingDouble(string());
    // A date reads as its seconds here, while integerValue() gives 0 for one.
    case Type::Date: return date().seconds;
    default: return 0;
    }
}

// Tells a written zero from no number at all: "0" gives 0, "abc" gives nothing, where
// doubleValue() returns 0 for both.
std::optional<double> Value::leadingNumber(std::string_view text) {
    std::string_view numeral = leadingNumeral(text);
    if (numeral.empty()) return std::nullopt;
    return decimalValue(numeral);
}

std::string Value::stringValue() const {
    switch (type()) {
    case Type::Bool: return raw_[0] ? "1" : "0";
    case Type::Integer: return std::to_string(integerValue());
    case Type::Decimal:
    // A decimal keeps the text it was made from, so "1.50" does not turn into "1.5".
    case Type::String: return std::string(detail::textView(raw_));
    default: return {};
    }
}


const Data& Value::data() const {
    if (!isData()) return emptyData;
    zd::Data* data;
    std::memcpy(&data, raw_, sizeof data);
    return *data;
}

Date Value::date() const {
    if (!isDate()) return zd::Date{};
    zd::Date d;
    std::memcpy(&d.seconds, raw_, sizeof d.seconds);
    return d;
}



// A container of a parsed tree is never changed where it lies: changing it
// first gives it its own block (its items still borrowing from the tree).
Array& Value::mutableArray() {
    // A null turns into an empty array, so appending to a fresh value works; any other type but an
    // array throws.
    if (isNull()) {
        new (raw_) zd::Array();
        raw_[kType] = static_cast<unsigned char>(Type::Array);
    }
    if (!isArray()) throw std::logic_error("Value is not an array");
    zd::Array& array = arrayRef();
    if (array.rep_ && array.rep_->kind == RepKind::Borrowed) {
        ArrayRep* borrowed = array.rep_;
        ArrayRep* own = allocateArray(borrowed->size, RepKind::Mixed);
        // Both blocks now hold the same item bytes, yet nothing is freed twice: the old block is
        // Borrowed and does not destroy its items. Mixed records that the block is owned while its
        // items may still borrow.
        relocate(own->items(), borrowed->items(), borrowed->size, sizeof(Value));
        own->size = borrowed->size;
        array.rep_ = own;
    }
    return array;
}

Dictionary& Value::mutableDictionary() {
    if (isNull()) {
        new (raw_) zd::Dictionary();
        raw_[kType] = static_cast<unsigned char>(Type::Dictionary);
    }
    if (!isDictionary()) throw std::logic_error("Value is not a dictionary");
    zd::Dictionary& dictionary = dictionaryRef();
    if (dictionary.rep_ && dictionary.rep_->kind == RepKind::Borrowed) {
        DictionaryRep* borrowed = dictionary.rep_;
        DictionaryRep* own = allocateDictionary(borrowed->size, RepKind::Mixed);
        relocate(own->entries(), borrowed->entries(), borrowed->size, sizeof(Dictionary::Entry));
        own->size = borrowed->size;
        dictionary.rep_ = own;
        // The sorted positions of the borrowed block are left behind, since later changes would
        // upset them; a large dictionary gets a hash map instead.
        dictionary.rebuildIndex();
    }
    return dictionary;
}

const Value& Value::operator[](std::string_view key) const {
    return isDictionary() ? dictionaryRef()[key] : null();
}

// Makes a null value a dictionary first, and throws for any other type that is not one.
Value& Value::set(std::string_view key, Value value) { return mutableDictionary().set(key, std::move(value)); }

bool Value::contains(std::string_view key) const { return isDictionary() && dictionaryRef().contains(key); }

// An index past the end, or a value that is no array, reads as null, where Array::at() would
// throw.
const Value& Value::at(size_t index) const {
    if (!isArray()) return null();
    const zd::Array& array = arrayRef();
    return index < array.size() ? array[index] : null();
}

void Value::append(Value value) { mutableArray().push_back(std::move(value)); }

// Text counts in bytes, not characters; numbers, bools, dates and null have size 0.
size_t Value::size() const {
    switch (type()) {
    case Type::Array: return arrayRef().size();
    case Type::Dictionary: return dictionaryRef().size();
    case Type::Data: return data().size();
    case Type::String: return string().size();
    default: return 0;
    }
}

std::string Value::description() const {
    std::string out;
    describe(out, *this);
    return out;
}

bool operator==(const Value& a, const Value& b) {
    using Type = Value::Type;
    Type ta = a.type(), tb = b.type();
    bool numericA = ta == Type::Integer || ta == Type::Decimal;
    bool numericB = tb == Type::Integer || tb == Type::Decimal;
    if (numericA && numericB) {
        auto wholeA = exactInteger(a), wholeB = exactInteger(b);
        // Decides most integers without building digit strings, and beyond the 53 bits a double
        // could tell apart.
        if (wholeA && wholeB) return *wholeA == *wholeB;
        auto exactA = exactNumber(a), exactB = exactNumber(b);
        // Compares written numbers exactly: integer 1 and decimal "1.0" both become digits "1"
        // with exponent 1 and are equal, while 9007199254740993 and "9007199254740992.0" differ
        // although they round to the same double.
        if (exactA && exactB) return *exactA == *exactB;
        // Texts such as "nan" or "inf" compare by what they read as.
        return a.doubleValue() == b.doubleValue();
    }
    // Only numbers compare across types, so true does not equal 1, nor the string "1" the integer
    // 1.
    if (ta != tb) return false;
    switch (ta) {
    case Type::Null: return true;
    case Type::Bool: return a.boolValue() == b.boolValue();
    case Type::String: return a.string() == b.string();
    case Type::Data: return a.data() == b.data();
    case Type::Date: return a.date() == b.date();
    case Type::Array: return a.array() == b.array();
    case Type::Dictionary: return a.dictionary() == b.dictionary();
    default: return false;
    }
}


// ---------------------------------------------------------------- ValueBuilder

namespace detail {

// The bits are plain bytes without a destructor. The text they may point to is the arena's, so
// dropping them costs nothing.
ValueBits ValueBuilder::string(Arena& arena, std::string_view text) {
    ValueBits bits;
    setArenaText(bits.raw, text, arena);
    bits.raw[Value::kType] = static_cast<unsigned char>(Value::Type::String);
    return bits;
}

ValueBits ValueBuilder::decimal(Arena& arena, std::string_view text) {
    ValueBits bits;
    setArenaText(bits.raw, text, arena);
    bits.raw[Value::kType] = static_cast<unsigned char>(Value::Type::Decimal);
    return bits;
}

// Sets no type, as a key has none; the text form alone makes it usable as the first half of an
// entry.
ValueBits ValueBuilder::key(Arena& arena, std::string_view text) {
    ValueBits bits;
    setArenaText(bits.raw, text, arena);
    return bits;
}

std::string_view ValueBuilder::keyView(const ValueBits& key) { return textView(key.raw); }

std::string_view ValueBuilder::stringView(const ValueBits& value) { return textView(value.raw); }

// The item bits are copied into the arena, so the caller's buffer can be reused at once. With no
// items the pointer stays null and no memory is taken.
ValueBits ValueBuilder::array(Arena& arena, const ValueBits* items, size_t count) {
    ValueBits bits{};
    ArrayRep* rep = nullptr;
    if (count) {
        rep = static_cast<ArrayRep*>(arena.allocate(sizeof(ArrayRep) + count * sizeof(Value)));
        rep->size = rep->capacity = static_cast<std::uint32_t>(count);
        rep->kind = RepKind::Borrowed;
        rep->arena = nullptr;
        std::memcpy(static_cast<void*>(rep->items()), items, count * sizeof(Value));
    }
    std::memcpy(bits.raw, &rep, sizeof rep);
    bits.raw[Value::kType] = static_cast<unsigned char>(Value::Type::Array);
    return bits;
}

ValueBits ValueBuilder::dictionary(Arena& arena, const EntryBits* entries, size_t count) {
    ValueBits bits{};
    DictionaryRep* rep = nullptr;
    if (count) {
        // The positions follow the entries in the same block: 20 entries need 80 more bytes, 16
        // need none and are searched in order.
        size_t orderBytes = count > kIndexThreshold ? count * sizeof(std::uint32_t) : 0;
        rep = static_cast<DictionaryRep*>(
            arena.allocate(sizeof(DictionaryRep) + count * sizeof(Dictionary::Entry) + orderBytes));
        rep->size = rep->capacity = static_cast<std::uint32_t>(count);
        rep->kind = RepKind::Borrowed;
        rep->arena = nullptr;
        rep->index = nullptr;
        std::memcpy(static_cast<void*>(rep->entries()), entries, count * sizeof(Dictionary::Entry));
        if (orderBytes) {
            // Large dictionaries are searched through their keys' order.
            auto* order = reinterpret_cast<std::uint32_t*>(rep->entries() + count);
            for (std::uint32_t i = 0; i < count; ++i) order[i] = i;
            // Sorts positions, not entries, so iterating still follows the order in which the
            // entries were given.
            std::sort(order, order + count, [&](std::uint32_t a, std::uint32_t b) {
                return textView(entries[a].key.raw) < textView(entries[b].key.raw);
            });
            rep->index = order;
        }
    }
    std::memcpy(bits.raw, &rep, sizeof rep);
    bits.raw[Value::kType] = static_cast<unsigned char>(Value::Type::Dictionary);
    return bits;
}

// Turns the finished bits into a Value that answers for the tree's memory. A non-empty container
// keeps the arena; for anything else the arena is freed when its parameter goes out of scope.
Value ValueBuilder::root(const ValueBits& top, std::unique_ptr<Arena> arena) {
    Value value;
    std::memcpy(value.raw_, top.raw, sizeof value.raw_);
    switch (value.type()) {
    case Value::Type::Array: {
        zd::Array& array = value.mutableArray(); // its own block now
        if (array.rep_) {
            // Root replaces the Mixed that mutableArray() has just set. The items still borrow,
            // but their arena now travels with this block, so moving the whole array needs no
            // copying.
            array.rep_->kind = RepKind::Root;
            array.rep_->arena = arena.release();
        }
        break;
    }
    case Value::Type::Dictionary: {
        zd::Dictionary& dictionary = value.mutableDictionary();
        if (dictionary.rep_) {
            dictionary.rep_->kind = RepKind::Root;
            dictionary.rep_->arena = arena.release();
        }
        break;
    }
    // A lone text may still point into the arena, so it takes its own copy before the arena goes.
    default: value.ownDeep(); break;
    }
    return value;
}

} // namespace detail

} // namespace zd
