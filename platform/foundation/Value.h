// Value: the one dynamic value of the system.
//
// JSON replies, user defaults, property lists, query dictionaries and saved
// history are all Values: null, bool, integer, decimal, string, data, date,
// array or dictionary. A Value owns its contents, so copying one copies it
// deeply; move it or pass it by reference where a copy is not wanted.
// Dictionaries keep the order in which their keys were first set. A decimal
// keeps the exact text it was made from ("3.10" stays "3.10") and compares
// by its numeric value.
//
// A Value is 16 bytes. Short strings and keys are kept inline; a parsed
// tree keeps its longer strings and its containers in one arena owned by the
// tree's root, so a large reply costs a few big blocks rather than one heap
// block per item. Strings and keys are read as std::string_view: take a
// std::string{v.string()} where an owned copy is needed. A sub-value copied
// or moved out of a parsed tree owns what it holds and outlives the tree.
//
// Reading is forgiving, as forum replies are: asking a string for its
// integer value parses it, looking up a missing key gives the null value,
// and a container of the wrong kind reads as an empty one. Reading never
// changes a Value, whether or not it is const: every reader is a const
// member, and the writers have names of their own (set, append,
// mutableArray, mutableDictionary), so a read can never pick a writer.
// Writing into a Value of the wrong kind is a programming error and throws
// std::logic_error. Reading one Value from several threads at
// once is safe; no const member changes anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zd {

class Value;
class Array;
class Dictionary;

namespace detail {
class Arena;
struct ValueBuilder;
struct ArrayRep;
struct DictionaryRep;
} // namespace detail

using Data = std::vector<std::uint8_t>;

// A point in time: seconds since 1970-01-01 00:00:00 UTC.
struct Date {
    double seconds = 0;
    friend bool operator==(Date, Date) = default;
    friend auto operator<=>(Date, Date) = default;
};

// A number kept as the exact text it arrived in; what a decimal Value is
// made from.
struct Decimal {
    std::string text;
    double value() const;
};

// The exact text of a decimal Value, as Value::decimalIf() answers it.
struct DecimalView {
    std::string_view text;
    double value() const;
};

// A dictionary key: 16 bytes, the text inline up to 14 bytes, else on the
// heap or in a parsed tree's arena. Reads as a std::string_view.
class Key {
public:
    Key() noexcept { raw_[kMeta] = 0; }
    Key(std::string_view text);
    Key(const char* text) : Key(std::string_view(text)) {}
    Key(const std::string& text) : Key(std::string_view(text)) {}
    Key(const Key& other) : Key(other.view()) {}
    Key(Key&& other) noexcept;
    Key& operator=(const Key& other);
    Key& operator=(Key&& other) noexcept;
    ~Key();

    std::string_view view() const;
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    const char* data() const { return view().data(); }
    size_t size() const { return view().size(); }
    bool empty() const { return size() == 0; }

    friend bool operator==(const Key& a, const Key& b) { return a.view() == b.view(); }
    friend bool operator==(const Key& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const Key& a, const char* b) { return a.view() == b; }
    friend bool operator==(const Key& a, const std::string& b) { return a.view() == b; }
    friend auto operator<=>(const Key& a, const Key& b) { return a.view() <=> b.view(); }
    friend auto operator<=>(const Key& a, std::string_view b) { return a.view() <=> b; }

private:
    friend struct detail::ValueBuilder;
    friend class Dictionary;
    static constexpr size_t kMeta = 14;
    alignas(8) unsigned char raw_[16];
};

// An ordered list of Values, with the parts of std::vector's interface the
// code uses.
class Array {
public:
    using value_type = Value;
    using size_type = size_t;
    using iterator = Value*;
    using const_iterator = const Value*;
    using reference = Value&;
    using const_reference = const Value&;

    Array() noexcept = default;
    Array(std::initializer_list<Value> values);
    template <typename Iterator> Array(Iterator first, Iterator last);
    Array(const Array& other);
    Array(Array&& other) noexcept;
    Array& operator=(const Array& other);
    Array& operator=(Array&& other) noexcept;
    ~Array();

    size_t size() const;
    bool empty() const { return size() == 0; }
    size_t capacity() const;
    void reserve(size_t count);
    void resize(size_t count);
    void clear();

    Value* data();
    const Value* data() const;
    iterator begin() { return data(); }
    iterator end();
    const_iterator begin() const { return data(); }
    const_iterator end() const;
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    Value& operator[](size_t index);
    const Value& operator[](size_t index) const;
    Value& at(size_t index);
    const Value& at(size_t index) const;
    Value& front() { return (*this)[0]; }
    const Value& front() const { return (*this)[0]; }
    Value& back() { return (*this)[size() - 1]; }
    const Value& back() const { return (*this)[size() - 1]; }

    void push_back(Value value);
    template <typename... Args> Value& emplace_back(Args&&... args);
    void pop_back();
    iterator insert(const_iterator position, Value value);
    iterator erase(const_iterator position);
    iterator erase(const_iterator first, const_iterator last);

    friend bool operator==(const Array& a, const Array& b);

private:
    friend class Value;
    friend struct detail::ValueBuilder;
    Value& appendSlot();
    void ownDeep();

    detail::ArrayRep* rep_ = nullptr;
};

// An ordered dictionary from string keys to Values. Setting an existing key
// replaces its value in place; new keys go to the end.
class Dictionary {
public:
    struct Entry; // { Key first; Value second; }
    using iterator = Entry*;
    using const_iterator = const Entry*;

    Dictionary() noexcept = default;
    Dictionary(std::initializer_list<Entry> entries);
    Dictionary(const Dictionary& other);
    Dictionary(Dictionary&& other) noexcept;
    Dictionary& operator=(const Dictionary& other);
    Dictionary& operator=(Dictionary&& other) noexcept;
    ~Dictionary();

    size_t size() const;
    bool empty() const { return size() == 0; }
    void reserve(size_t count);

    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    // Sets key to value; returns the stored value.
    Value& set(std::string_view key, Value value);
    // Appends without looking for an existing key. Only for builders that
    // have already ensured the key is new.
    Value& appendUnchecked(std::string_view key, Value value);
    bool erase(std::string_view key);
    void clear();

    // The value for key, inserting null when absent.
    Value& operator[](std::string_view key);
    // The value for key, or the null value when absent.
    const Value& operator[](std::string_view key) const;

    std::vector<std::string> keys() const;

    iterator begin();
    iterator end();
    const_iterator begin() const;
    const_iterator end() const;

    // Equal when both hold the same keys with equal values, in any order.
    friend bool operator==(const Dictionary& a, const Dictionary& b);

private:
    friend class Value;
    friend struct detail::ValueBuilder;
    ptrdiff_t indexOf(std::string_view key) const;
    Entry& appendSlot(std::string_view key);
    void rebuildIndex();
    void ownDeep();

    detail::DictionaryRep* rep_ = nullptr;
};

class Value {
public:
    enum class Type : std::uint8_t { Null, Bool, Integer, Decimal, String, Data, Date, Array, Dictionary };

    Value() noexcept { raw_[kType] = 0; }
    Value(std::nullptr_t) noexcept : Value() {}
    Value(bool b) noexcept;
    Value(int i) noexcept : Value(static_cast<std::int64_t>(i), Type::Integer) {}
    Value(long i) noexcept : Value(static_cast<std::int64_t>(i), Type::Integer) {}
    Value(long long i) noexcept : Value(static_cast<std::int64_t>(i), Type::Integer) {}
    Value(unsigned i) noexcept : Value(static_cast<std::int64_t>(i), Type::Integer) {}
    Value(unsigned long i) noexcept : Value(static_cast<std::int64_t>(i), Type::Integer) {}
    Value(unsigned long long i) noexcept : Value(static_cast<std::int64_t>(i), Type::Integer) {}
    // A double becomes a decimal with the shortest text that reads back exactly.
    Value(double d);
    Value(const zd::Decimal& d);
    Value(const char* s) : Value(std::string_view(s)) {}
    Value(const std::string& s) : Value(std::string_view(s)) {}
    Value(std::string_view s);
    Value(zd::Data d);
    Value(zd::Date d) noexcept;
    Value(zd::Array a) noexcept;
    Value(zd::Dictionary d) noexcept;

    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value() { if (type() >= Type::Decimal) destroy(); }

    static Value decimal(std::string_view text);

    Type type() const { return static_cast<Type>(raw_[kType]); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isDecimal() const { return type() == Type::Decimal; }
    bool isNumber() const { return isInteger() || isDecimal() || isBool(); }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }

    // Loose readings, as the platform's numbers and strings give them.
    bool boolValue() const;
    std::int64_t integerValue() const;
    int intValue() const { return static_cast<int>(integerValue()); }
    double doubleValue() const;
    // Text of a string, number or bool ("1"/"0"); empty for other kinds.
    std::string stringValue() const;
    // The number a text starts with (white space, a sign, digits with an
    // optional fraction and exponent: what a string's integerValue and
    // doubleValue read), or nothing when it starts with none.
    static std::optional<double> leadingNumber(std::string_view text);

    // Typed access. The const forms answer an empty value of the kind asked
    // for when this Value is of another kind. The string's view lives as
    // long as this Value is neither changed nor destroyed.
    std::string_view string() const;
    const zd::Data& data() const;
    zd::Date date() const;
    std::optional<DecimalView> decimalIf() const;
    const zd::Array& array() const;
    const zd::Dictionary& dictionary() const;

    // Writing: a null Value becomes an empty container of the kind; any
    // other kind throws.
    zd::Array& mutableArray();
    zd::Dictionary& mutableDictionary();

    // Dictionary lookup; the null value when absent or not a dictionary.
    const Value& operator[](std::string_view key) const;
    const Value& operator[](const char* key) const { return (*this)[std::string_view(key)]; }
    bool contains(std::string_view key) const;
    // Sets key to value (a null Value becomes a dictionary first); returns
    // the stored value.
    Value& set(std::string_view key, Value value);

    // Array element; the null value when out of range or not an array.
    const Value& at(size_t index) const;
    void append(Value value);

    // Elements of an array, entries of a dictionary, bytes of data or a
    // string; 0 otherwise.
    size_t size() const;

    // A readable, JSON-like rendering for logs.
    std::string description() const;

    friend bool operator==(const Value& a, const Value& b);

    static const Value& null();

private:
    friend class Array;
    friend class Dictionary;
    friend struct detail::ValueBuilder;

    // Layout: bytes 0-13 hold a scalar, a container's or data's pointer, or
    // a string (inline, or pointer and length); byte 14 says how a string
    // is held; byte 15 is the type.
    static constexpr size_t kType = 15;

    Value(std::int64_t i, Type type) noexcept;
    void destroy() noexcept;
    void stealFrom(Value& other) noexcept;
    void ownDeep();
    zd::Array& arrayRef() { return *std::launder(reinterpret_cast<zd::Array*>(raw_)); }
    const zd::Array& arrayRef() const { return *std::launder(reinterpret_cast<const zd::Array*>(raw_)); }
    zd::Dictionary& dictionaryRef() { return *std::launder(reinterpret_cast<zd::Dictionary*>(raw_)); }
    const zd::Dictionary& dictionaryRef() const { return *std::launder(reinterpret_cast<const zd::Dictionary*>(raw_)); }
    static const zd::Array& emptyArray();
    static const zd::Dictionary& emptyDictionary();

    alignas(8) unsigned char raw_[16];
};

struct Dictionary::Entry {
    Key first;
    Value second;
};

namespace detail {

// The text of a string or key: inline (length in the low bits of byte 14)
// or a pointer and a 32-bit length.
inline std::string_view textOf(const unsigned char* raw) {
    unsigned meta = raw[14];
    if ((meta >> 4) == 0) return {reinterpret_cast<const char*>(raw), meta & 15u};
    const char* chars;
    std::uint32_t length;
    __builtin_memcpy(&chars, raw, sizeof chars);
    __builtin_memcpy(&length, raw + 8, sizeof length);
    return {chars, length};
}

// How a container's block is held. Heap: owned, and everything below it is
// owned. Mixed: owned, but holding values that borrow from an arena (a
// parsed container changed in place). Borrowed: part of a parsed tree,
// never changed. Root: like Mixed, and owning the arena.
enum class RepKind : std::uint8_t { Heap, Mixed, Borrowed, Root };

struct ArrayRep {
    std::uint32_t size;
    std::uint32_t capacity;
    RepKind kind;
    Arena* arena;
    Value* items() { return reinterpret_cast<Value*>(this + 1); }
};

struct DictionaryRep {
    std::uint32_t size;
    std::uint32_t capacity;
    RepKind kind;
    Arena* arena;
    // Owned blocks: a hash index, for large dictionaries. Borrowed blocks:
    // the positions in key order, for large dictionaries.
    void* index;
    Dictionary::Entry* entries() { return reinterpret_cast<Dictionary::Entry*>(this + 1); }
};

} // namespace detail

// The accessors that reading a tree spends its time in.
inline std::string_view Key::view() const { return detail::textOf(raw_); }
inline size_t Array::size() const { return rep_ ? rep_->size : 0; }
inline size_t Array::capacity() const { return rep_ ? rep_->capacity : 0; }
inline Value* Array::data() { return rep_ ? rep_->items() : nullptr; }
inline const Value* Array::data() const { return rep_ ? rep_->items() : nullptr; }
inline Value& Array::operator[](size_t index) { return data()[index]; }
inline const Value& Array::operator[](size_t index) const { return data()[index]; }
inline size_t Dictionary::size() const { return rep_ ? rep_->size : 0; }
inline Dictionary::iterator Dictionary::begin() { return rep_ ? rep_->entries() : nullptr; }
inline Dictionary::iterator Dictionary::end() { return begin() + size(); }
inline Dictionary::const_iterator Dictionary::begin() const { return rep_ ? rep_->entries() : nullptr; }
inline Dictionary::const_iterator Dictionary::end() const { return begin() + size(); }
inline std::string_view Value::string() const { return isString() ? detail::textOf(raw_) : std::string_view(); }
inline std::optional<DecimalView> Value::decimalIf() const {
    if (!isDecimal()) return std::nullopt;
    return DecimalView{detail::textOf(raw_)};
}
inline const Array& Value::array() const { return isArray() ? arrayRef() : emptyArray(); }
inline const Dictionary& Value::dictionary() const { return isDictionary() ? dictionaryRef() : emptyDictionary(); }

inline Array::iterator Array::end() { return data() + size(); }
inline Array::const_iterator Array::end() const { return data() + size(); }

template <typename Iterator> Array::Array(Iterator first, Iterator last) {
    for (; first != last; ++first) push_back(Value(*first));
}

template <typename... Args> Value& Array::emplace_back(Args&&... args) {
    Value value(std::forward<Args>(args)...);
    Value& slot = appendSlot();
    slot = std::move(value);
    return slot;
}

} // namespace zd
