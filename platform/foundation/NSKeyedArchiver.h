// NSKeyedArchiver: writes a graph of archivable objects into one Value.
//
// The archive is a dictionary that the JSON writer can carry: the root's
// reference under "$top", every object once in "$objects" (its class under
// "$class", its keyed values under "keys", its sequential values under
// "sequence"), references as {"$ref": n}. Data is written as hexadecimal
// text under "$data", and numbers JSON has no form for (NaN, the
// infinities) as {"$number": "nan"}. Dictionaries given as plain values are
// wrapped under "$dict" so no key of theirs can pose as a tag.
#pragma once

#include "platform/foundation/NSCoder.h"

#include <unordered_map>

namespace zd {

class NSKeyedArchiver final : public NSCoder {
public:
    // A coder without keys answers false to allowsKeyedCoding, so classes
    // that care write their sequential form.
    explicit NSKeyedArchiver(bool keyed = true);

    static Value archivedValueWithRootObject(const Ref<Object>& root, bool keyed = true);

    // The archive so far, with the root written under "root" of "$top".
    void encodeRootObject(const Ref<Object>& root);
    Value finishEncoding();

    bool allowsKeyedCoding() const override { return keyed_; }

    void encodeBool(bool value, std::string_view key) override;
    void encodeInteger(std::int64_t value, std::string_view key) override;
    void encodeFloat(float value, std::string_view key) override;
    void encodeDouble(double value, std::string_view key) override;
    void encodeDecimalNumber(const NSDecimal& value, std::string_view key) override;
    void encodeData(const Data& value, std::string_view key) override;
    void encodeValue(const Value& value, std::string_view key) override;
    void encodeObject(const Ref<Object>& object, std::string_view key) override;
    void encodeObjects(const std::vector<Ref<Object>>& objects, std::string_view key) override;
    void encodeConditionalObject(const Ref<Object>& object, std::string_view key) override;

    // An archiver only writes; these read nothing.
    bool containsValueForKey(std::string_view) const override { return false; }
    bool decodeBool(std::string_view) override { return false; }
    std::int64_t decodeInteger(std::string_view) override { return 0; }
    float decodeFloat(std::string_view) override { return 0; }
    double decodeDouble(std::string_view) override { return 0; }
    bool decodeDecimalNumber(std::string_view, NSDecimal*) override { return false; }
    Data decodeData(std::string_view) override { return {}; }
    Value decodeValue(std::string_view) override { return {}; }
    Ref<Object> decodeObject(std::string_view) override { return nullptr; }
    std::vector<Ref<Object>> decodeObjects(std::string_view) override { return {}; }
    Value decodeSequentialValue() override { return {}; }
    Data decodeSequentialData() override { return {}; }
    void noteDecodingObject(const Ref<Object>&) override {}

    void encodeSequentialValue(const Value& value) override;
    void encodeSequentialData(const Data& value) override;

private:
    struct Entry {
        Dictionary keys;
        Array sequence;
    };
    Value reference(const Ref<Object>& object, bool conditional);
    void set(std::string_view key, Value value);

    bool keyed_;
    std::vector<Entry> stack_;
    Array objects_;
    // Identity to index in objects_, and whether it has been written yet.
    std::unordered_map<const Object*, std::pair<size_t, bool>> written_;
    std::vector<Ref<Object>> retained_;
};

// How archives spell values JSON cannot carry; shared with the unarchiver.
namespace archive {
Value number(double value);
Value plain(const Value& value);
} // namespace archive

} // namespace zd
