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
// Reading is forgiving, as forum replies are: asking a string for its
// integer value parses it, looking up a missing key gives the null value.
// Writing through a mutable accessor of the wrong kind is a programming error
// and throws std::logic_error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zd {

class Value;

using Data = std::vector<std::uint8_t>;

// A point in time: seconds since 1970-01-01 00:00:00 UTC.
struct Date {
    double seconds = 0;
    friend bool operator==(Date, Date) = default;
    friend auto operator<=>(Date, Date) = default;
};

// A number kept as the exact text it arrived in.
struct Decimal {
    std::string text;
    double value() const;
};

using Array = std::vector<Value>;

// An ordered dictionary from string keys to Values. Setting an existing key
// replaces its value in place; new keys go to the end.
class Dictionary {
public:
    using Entry = std::pair<std::string, Value>;
    using iterator = std::vector<Entry>::iterator;
    using const_iterator = std::vector<Entry>::const_iterator;

    Dictionary();
    Dictionary(std::initializer_list<Entry> entries);
    Dictionary(const Dictionary& other);
    Dictionary(Dictionary&& other) noexcept;
    Dictionary& operator=(const Dictionary& other);
    Dictionary& operator=(Dictionary&& other) noexcept;
    ~Dictionary();

    size_t size() const;
    bool empty() const;
    void reserve(size_t count);

    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    bool contains(std::string_view key) const;

    // Sets key to value; returns the stored value.
    Value& set(std::string key, Value value);
    // Appends without looking for an existing key. Only for builders (such
    // as a parser) that have already ensured the key is new.
    Value& appendUnchecked(std::string key, Value value);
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
    ptrdiff_t indexOf(std::string_view key) const;
    void rebuildIndex();

    std::vector<Entry> entries_;
    // Built for large dictionaries only; small ones are searched in order.
    struct Index;
    std::unique_ptr<Index> index_;
};

class Value {
public:
    enum class Type : std::uint8_t { Null, Bool, Integer, Decimal, String, Data, Date, Array, Dictionary };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : storage_(b) {}
    Value(int i) : storage_(static_cast<std::int64_t>(i)) {}
    Value(long i) : storage_(static_cast<std::int64_t>(i)) {}
    Value(long long i) : storage_(static_cast<std::int64_t>(i)) {}
    Value(unsigned i) : storage_(static_cast<std::int64_t>(i)) {}
    Value(unsigned long i) : storage_(static_cast<std::int64_t>(i)) {}
    Value(unsigned long long i) : storage_(static_cast<std::int64_t>(i)) {}
    // A double becomes a decimal with the shortest text that reads back exactly.
    Value(double d);
    Value(zd::Decimal d) : storage_(std::move(d)) {}
    Value(const char* s) : storage_(std::string(s)) {}
    Value(std::string s) : storage_(std::move(s)) {}
    Value(std::string_view s) : storage_(std::string(s)) {}
    Value(zd::Data d) : storage_(std::move(d)) {}
    Value(zd::Date d) : storage_(d) {}
    Value(zd::Array a) : storage_(std::move(a)) {}
    Value(zd::Dictionary d) : storage_(std::move(d)) {}

    static Value decimal(std::string text) { return Value(zd::Decimal{std::move(text)}); }

    Type type() const { return static_cast<Type>(storage_.index()); }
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

    // Typed access. The const forms answer an empty value of the kind asked
    // for when this Value is of another kind.
    const std::string& string() const;
    const zd::Data& data() const;
    zd::Date date() const;
    const zd::Decimal* decimalIf() const { return std::get_if<zd::Decimal>(&storage_); }
    const zd::Array& array() const;
    const zd::Dictionary& dictionary() const;

    // Mutable access; a null Value becomes an empty container of the kind.
    std::string& string();
    zd::Array& array();
    zd::Dictionary& dictionary();

    // Dictionary lookup; the null value when absent or not a dictionary.
    const Value& operator[](std::string_view key) const;
    const Value& operator[](const char* key) const { return (*this)[std::string_view(key)]; }
    Value& operator[](std::string_view key) { return dictionary()[key]; }
    Value& operator[](const char* key) { return dictionary()[std::string_view(key)]; }
    bool contains(std::string_view key) const;

    // Array element; the null value when out of range or not an array.
    const Value& at(size_t index) const;
    void append(Value value) { array().push_back(std::move(value)); }

    // Elements of an array, entries of a dictionary, bytes of data or a
    // string; 0 otherwise.
    size_t size() const;

    // A readable, JSON-like rendering for logs.
    std::string description() const;

    friend bool operator==(const Value& a, const Value& b);

    static const Value& null();

private:
    std::variant<std::monostate, bool, std::int64_t, zd::Decimal, std::string, zd::Data, zd::Date, zd::Array,
                 zd::Dictionary>
        storage_;
};

// Dictionary's inline members need Value complete.
inline size_t Dictionary::size() const { return entries_.size(); }
inline bool Dictionary::empty() const { return entries_.empty(); }
inline void Dictionary::reserve(size_t count) { entries_.reserve(count); }
inline bool Dictionary::contains(std::string_view key) const { return find(key) != nullptr; }
inline Dictionary::iterator Dictionary::begin() { return entries_.begin(); }
inline Dictionary::iterator Dictionary::end() { return entries_.end(); }
inline Dictionary::const_iterator Dictionary::begin() const { return entries_.begin(); }
inline Dictionary::const_iterator Dictionary::end() const { return entries_.end(); }

} // namespace zd
