/*
 * Turns a graph of objects into one Value by letting each object write itself into a frame on a
 * stack. Encode calls land in the top frame, and reference() pushes a frame around an object's
 * encodeWithCoder, then stores the result in that object's slot in objects_. The bottom frame
 * belongs to the archive itself and becomes "$top". The keyed flag changes nothing written here
 * except "$keyed"; classes consult it to choose their form.
 */
#include "platform/foundation/NSKeyedArchiver.h"

#include "platform/foundation/Crypto.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace zd {

namespace archive {

Value number(double value) {
    if (std::isnan(value)) return Dictionary{{"$number", "nan"}};
    if (std::isinf(value)) return Dictionary{{"$number", value < 0 ? "-inf" : "inf"}};
    return Value(value);
}

// Tags are added on the way out, so the result must not go through here again: {"$ref": 3} given
// as plain data becomes {"$dict": {"$ref": 3}}. References made by reference() therefore go
// straight to set().
Value plain(const Value& value) {
    switch (value.type()) {
    case Value::Type::Decimal: return std::isfinite(value.doubleValue()) ? value : number(value.doubleValue());
    case Value::Type::Data: return Dictionary{{"$data", Crypto::hex(value.data().data(), value.data().size())}};
    case Value::Type::Date: return Dictionary{{"$date", number(value.date().seconds)}};
    case Value::Type::Array: {
        Array out;
        out.reserve(value.size());
        for (const Value& element : value.array()) out.push_back(plain(element));
        return out;
    }
    case Value::Type::Dictionary: {
        Dictionary out;
        for (const auto& [key, element] : value.dictionary()) out.set(key, plain(element));
        return Dictionary{{"$dict", std::move(out)}};
    }
    default: return value;
    }
}

} // namespace archive

NSKeyedArchiver::NSKeyedArchiver(bool keyed) : keyed_(keyed) { stack_.emplace_back(); }

Value NSKeyedArchiver::archivedValueWithRootObject(const Ref<Object>& root, bool keyed) {
    NSKeyedArchiver archiver(keyed);
    archiver.encodeRootObject(root);
    return archiver.finishEncoding();
}

void NSKeyedArchiver::encodeRootObject(const Ref<Object>& root) {
    // A deeper stack means some object is in the middle of encodeWithCoder, and "root" would land
    // among that object's keys.
    if (stack_.size() != 1) throw std::logic_error("the root object is written at the top of an archive");
    encodeObject(root, "root");
}

Value NSKeyedArchiver::finishEncoding() {
    Dictionary archive;
    archive.set("$archiver", "NSKeyedArchiver");
    archive.set("$version", 1);
    archive.set("$keyed", keyed_);
    archive.set("$top", stack_.front().keys);
    archive.set("$objects", objects_);
    return archive;
}

void NSKeyedArchiver::set(std::string_view key, Value value) { stack_.back().keys.set(std::string(key), std::move(value)); }

void NSKeyedArchiver::encodeBool(bool value, std::string_view key) { set(key, value); }
void NSKeyedArchiver::encodeInteger(std::int64_t value, std::string_view key) { set(key, static_cast<long long>(value)); }

void NSKeyedArchiver::encodeFloat(float value, std::string_view key) {
    if (!std::isfinite(value)) return set(key, archive::number(value));
    // The shortest text of the float itself, so 0.1f stays "0.1".
    char buffer[32];
    // Widening 0.1f to double first would give 0.10000000149011612. The shortest form of a float
    // fits easily in 32 characters.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    set(key, Value::decimal(std::string(buffer, end)));
}

void NSKeyedArchiver::encodeDouble(double value, std::string_view key) { set(key, archive::number(value)); }

// Goes through text because a double cannot hold all 38 digits.
void NSKeyedArchiver::encodeDecimalNumber(const NSDecimal& value, std::string_view key) {
    if (NSDecimalIsNotANumber(value)) return set(key, archive::number(NAN));
    set(key, Value::decimal(NSDecimalString(value)));
}

void NSKeyedArchiver::encodeData(const Data& value, std::string_view key) { set(key, archive::plain(value)); }
void NSKeyedArchiver::encodeValue(const Value& value, std::string_view key) { set(key, archive::plain(value)); }

Value NSKeyedArchiver::reference(const Ref<Object>& object, bool conditional) {
    // The slot is reserved before the object is written, so its index is known to anything that
    // refers back to it. Keeping the object in retained_ stops its address from being reused by
    // another object, which would then be taken for this one.
    auto [it, inserted] = written_.try_emplace(object.get(), objects_.size(), false);
    if (inserted) {
        objects_.push_back(nullptr);
        retained_.push_back(object);
    }
    // Copied out because nested calls may insert into written_ and invalidate the iterator.
    size_t index = it->second.first;
    if (!conditional && !it->second.second) {
        auto* coding = dynamic_cast<const NSCoding*>(object.get());
        if (!coding) throw std::logic_error("object written to an archive is not archivable");
        // Set before encoding so that cycles end: if A (0) holds B (1) and B holds A, B gets
        // {"$ref": 0} and A is not entered again.
        it->second.second = true;
        stack_.emplace_back();
        coding->encodeWithCoder(*this);
        Entry entry = std::move(stack_.back());
        stack_.pop_back();
        Dictionary record;
        record.set("$class", coding->classForCoder());
        record.set("keys", std::move(entry.keys));
        if (!entry.sequence.empty()) record.set("sequence", std::move(entry.sequence));
        objects_[index] = std::move(record);
    }
    return Dictionary{{"$ref", static_cast<long long>(index)}};
}

void NSKeyedArchiver::encodeObject(const Ref<Object>& object, std::string_view key) {
    if (object) set(key, reference(object, false));
}

void NSKeyedArchiver::encodeObjects(const std::vector<Ref<Object>>& objects, std::string_view key) {
    Array references;
    references.reserve(objects.size());
    // A null element keeps its place, so positions match the input.
    for (const auto& object : objects) references.push_back(object ? reference(object, false) : Value());
    set(key, Dictionary{{"$refs", std::move(references)}});
}

// Reserves a slot without writing the object. The slot stays null unless an unconditional encode,
// earlier or later, fills it.
void NSKeyedArchiver::encodeConditionalObject(const Ref<Object>& object, std::string_view key) {
    if (object) set(key, reference(object, true));
}

void NSKeyedArchiver::encodeSequentialValue(const Value& value) { stack_.back().sequence.push_back(archive::plain(value)); }
void NSKeyedArchiver::encodeSequentialData(const Data& value) { stack_.back().sequence.push_back(archive::plain(value)); }

} // namespace zd
