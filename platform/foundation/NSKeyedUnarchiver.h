// NSKeyedUnarchiver: reads back an archive that NSKeyedArchiver wrote.
//
// Each object is built by the factory registered for its class, once per
// archive, so shared references come back shared. Everything read is
// checked against what is there: an archive that is not one, a reference
// out of range, a class nobody registered, a cycle through strong
// references, objects nested deeper than MaximumDepth, or a count a class
// finds wrong (NSCoder::failDecoding) makes the whole read fail with a
// reason, never read past what the archive holds.
#pragma once

#include "platform/foundation/NSCoder.h"

#include <cstdint>
#include <optional>

namespace zd {

class NSKeyedUnarchiver final : public NSCoder {
public:
    explicit NSKeyedUnarchiver(Value archive);

    // How many objects may be read one inside another. Each is a level of
    // the reader's own stack; the program's own archives nest under ten (a
    // graph, its plot area, an axis, its line style, a colour), and a chain
    // of thousands made to be deep would overflow the stack.
    static constexpr size_t MaximumDepth = 128;

    // The root object, or nullptr with the reason in *error.
    static Ref<Object> unarchiveObjectWithValue(const Value& archive, std::string* error = nullptr);
    Ref<Object> decodeRootObject(std::string* error = nullptr);

    bool allowsKeyedCoding() const override;

    bool containsValueForKey(std::string_view key) const override;
    bool decodeBool(std::string_view key) override;
    std::int64_t decodeInteger(std::string_view key) override;
    float decodeFloat(std::string_view key) override;
    double decodeDouble(std::string_view key) override;
    bool decodeDecimalNumber(std::string_view key, NSDecimal* value) override;
    Data decodeData(std::string_view key) override;
    Value decodeValue(std::string_view key) override;
    Ref<Object> decodeObject(std::string_view key) override;
    std::vector<Ref<Object>> decodeObjects(std::string_view key) override;
    Ref<Object> decodeObjectIf(std::string_view key, const Accepts& accepts) override;
    std::vector<Ref<Object>> decodeObjectsIf(std::string_view key, const Accepts& accepts) override;
    Value decodeSequentialValue() override;
    Data decodeSequentialData() override;
    void noteDecodingObject(const Ref<Object>& object) override;

    // An unarchiver only reads; these write nothing.
    void encodeBool(bool, std::string_view) override {}
    void encodeInteger(std::int64_t, std::string_view) override {}
    void encodeFloat(float, std::string_view) override {}
    void encodeDouble(double, std::string_view) override {}
    void encodeDecimalNumber(const NSDecimal&, std::string_view) override {}
    void encodeData(const Data&, std::string_view) override {}
    void encodeValue(const Value&, std::string_view) override {}
    void encodeObject(const Ref<Object>&, std::string_view) override {}
    void encodeObjects(const std::vector<Ref<Object>>&, std::string_view) override {}
    void encodeConditionalObject(const Ref<Object>&, std::string_view) override {}
    void encodeSequentialValue(const Value&) override {}
    void encodeSequentialData(const Data&) override {}

private:
    struct Context {
        const Dictionary* keys;
        const Array* sequence;
        size_t nextSequential = 0;
        size_t uid = SIZE_MAX;  // the object being read; SIZE_MAX at the top
    };
    const Value& lookup(std::string_view key) const;
    Ref<Object> resolve(const Value& reference, const Accepts* accepts = nullptr);
    Data dataFrom(const Value& value);
    std::optional<double> numberFrom(const Value& value) const;

    const Value archive_;  // read only through const access: a wrong kind reads as null
    std::vector<Context> contexts_;
    std::vector<Ref<Object>> decoded_;
    std::vector<std::uint8_t> state_;  // per object: 0 unread, 1 being read, 2 read
};

} // namespace zd
