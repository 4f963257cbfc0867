/*
 * Turns a keyed archive back into objects. Records sit in a flat list and name each other by
 * index; decoding starts at the root reference, and resolve builds a record through its class's
 * factory, which calls back into the decode methods for its own fields. Those methods read from
 * the innermost entry of contexts_, so a nested object sees its own keys and not its owner's.
 * decoded_ and state_ remember what has been built, and a failed check unwinds as an exception to
 * decodeRootObject.
 */
#include "platform/foundation/NSKeyedUnarchiver.h"

#include "platform/foundation/HexDigit.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace zd {

namespace {

// The size check keeps a dictionary with other keys beside the tag from passing as tagged:
// {"$ref": 3} is a reference, {"$ref": 3, "x": 1} is not.
bool isTagged(const Value& value, std::string_view tag) {
    return value.isDictionary() && value.dictionary().size() == 1 && value.dictionary().contains(tag);
}

} // namespace

NSKeyedUnarchiver::NSKeyedUnarchiver(Value archive) : archive_(std::move(archive)) {}

Ref<Object> NSKeyedUnarchiver::unarchiveObjectWithValue(const Value& archive, std::string* error) {
    NSKeyedUnarchiver unarchiver(archive);
    return unarchiver.decodeRootObject(error);
}

Ref<Object> NSKeyedUnarchiver::decodeRootObject(std::string* error) {
    try {
        if (archive_["$archiver"].string() != "NSKeyedArchiver" || !archive_["$objects"].isArray() ||
            !archive_["$top"].isDictionary())
            failDecoding("not a keyed archive");
        // An archive of nothing still names its root (as "$null"); one
        // without a root is cut or made by hand.
        if (!archive_["$top"].contains("root")) failDecoding("no root object");
        size_t count = archive_["$objects"].size();
        // Both tables get one slot per record, so an index checked against decoded_ is good for
        // state_ too. Filling them afresh drops the results of an earlier run.
        decoded_.assign(count, nullptr);
        state_.assign(count, 0);
        contexts_.clear();
        // The top context has no sequence and keeps uid SIZE_MAX, so sequential reads fail here
        // and noteDecodingObject has no slot to fill.
        contexts_.push_back({&archive_["$top"].dictionary(), nullptr});
        return decodeObject("root");
    } catch (const NSArchiveError& failure) {
        if (error) *error = failure.what();
        decoded_.clear();
        return nullptr;
    } catch (const std::logic_error& failure) {
        // An object graph no program could have built (a layer inside its
        // own sublayer): the archive is refused like any other bad one.
        if (error) *error = std::string("impossible object graph: ") + failure.what();
        decoded_.clear();
        return nullptr;
    }
}

const Value& NSKeyedUnarchiver::lookup(std::string_view key) const {
    if (contexts_.empty()) return Value::null();
    return (*contexts_.back().keys)[key];
}

bool NSKeyedUnarchiver::containsValueForKey(std::string_view key) const {
    return !contexts_.empty() && contexts_.back().keys->contains(key);
}

// JSON cannot write these values as numbers, so they come as text under $number. Other text gives
// nullopt, which the float and double readers turn into 0.
std::optional<double> NSKeyedUnarchiver::numberFrom(const Value& value) const {
    if (value.isNumber()) return value.doubleValue();
    if (isTagged(value, "$number")) {
        std::string text{value["$number"].string()};
        if (text == "nan") return std::numeric_limits<double>::quiet_NaN();
        if (text == "inf") return std::numeric_limits<double>::infinity();
        if (text == "-inf") return -std::numeric_limits<double>::infinity();
    }
    return std::nullopt;
}

bool NSKeyedUnarchiver::decodeBool(std::string_view key) {
    const Value& v = lookup(key);
    return v.isNumber() && v.boolValue();
}

std::int64_t NSKeyedUnarchiver::decodeInteger(std::string_view key) {
    const Value& v = lookup(key);
    return v.isNumber() ? v.integerValue() : 0;
}

float NSKeyedUnarchiver::decodeFloat(std::string_view key) {
    const Value& v = lookup(key);
    if (auto d = v.decimalIf()) {
        // Read the text as a float directly: through a double it could round twice.
        float f = 0;
        auto [end, ec] = std::from_chars(d->text.data(), d->text.data() + d->text.size(), f);
        if (ec == std::errc() && end == d->text.data() + d->text.size()) return f;
    }
    return static_cast<float>(numberFrom(v).value_or(0));
}

double NSKeyedUnarchiver::decodeDouble(std::string_view key) { return numberFrom(lookup(key)).value_or(0); }

// Tries the exact routes first: an integer passes over whole and decimal text is parsed as
// decimal, with double only for text that parser turns down. On false *value is left untouched.
bool NSKeyedUnarchiver::decodeDecimalNumber(std::string_view key, NSDecimal* value) {
    const Value& v = lookup(key);
    if (v.isInteger()) {
        *value = NSDecimalFromInt64(v.integerValue());
        return true;
    }
    if (auto d = v.decimalIf()) {
        auto parsed = NSDecimalFromString(d->text);
        *value = parsed ? *parsed : NSDecimalFromDouble(v.doubleValue());
        return true;
    }
    return false;
}

Data NSKeyedUnarchiver::dataFrom(const Value& value) {
    if (!isTagged(value, "$data")) return {};
    std::string_view hex = value["$data"].string();
    if (hex.size() % 2) failDecoding("data of odd length");
    Data out(hex.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        int high = hexDigitValue(hex[2 * i]), low = hexDigitValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) failDecoding("data that is not hexadecimal");
        // Two digits make a byte: "4f" gives 4 and 15, and 4 << 4 | 15 is 79.
        out[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return out;
}

Data NSKeyedUnarchiver::decodeData(std::string_view key) { return dataFrom(lookup(key)); }

namespace {

// Undoes archive::plain.
Value restore(const Value& value, const std::function<Data(const Value&)>& data) {
    if (value.isArray()) {
        Array out;
        for (const Value& element : value.array()) out.push_back(restore(element, data));
        return out;
    }
    if (!value.isDictionary()) return value;
    if (isTagged(value, "$data")) return data(value);
    if (isTagged(value, "$number")) {
        std::string text{value["$number"].string()};
        if (text == "nan") return Value(std::numeric_limits<double>::quiet_NaN());
        return Value(text == "-inf" ? -std::numeric_limits<double>::infinity()
                                    : std::numeric_limits<double>::infinity());
    }
    if (isTagged(value, "$date")) return Date{value["$date"].doubleValue()};
    // A plain dictionary is expected inside $dict, so one whose only key happens to be "$data" is
    // not taken for a tag. Only the elements are restored; the keys stay as they are.
    if (isTagged(value, "$dict") && value["$dict"].isDictionary()) {
        Dictionary out;
        for (const auto& [key, element] : value["$dict"].dictionary()) out.set(key, restore(element, data));
        return out;
    }
    // A reference or a tag this reader does not know is not a plain value.
    return {};
}

} // namespace

Value NSKeyedUnarchiver::decodeValue(std::string_view key) {
    return restore(lookup(key), [this](const Value& v) { return dataFrom(v); });
}

// Gives the object a reference names, building it on first use. A record already read is answered
// from decoded_; an unread one runs its factory inside a new context. Anything but a tagged
// reference gives nullptr rather than a failure, and so does an object that accepts turns down.
Ref<Object> NSKeyedUnarchiver::resolve(const Value& reference, const Accepts* accepts) {
    if (!isTagged(reference, "$ref")) return nullptr;
    const Value& index = reference["$ref"];
    // JSON readers may hand integers back as decimal text.
    bool whole = index.isInteger() || (index.isDecimal() && index.doubleValue() == double(index.integerValue()));
    // Decimal text such as "2.5" is refused because no integer equals it. The sign is tested
    // before the cast, which would make -1 a huge size_t.
    if (!whole || index.integerValue() < 0 || static_cast<size_t>(index.integerValue()) >= decoded_.size())
        failDecoding("reference out of range");
    size_t uid = static_cast<size_t>(index.integerValue());
    auto taken = [&](const Ref<Object>& object) { return !accepts || !object || (*accepts)(*object) ? object : nullptr; };
    if (state_[uid] == 2) return taken(decoded_[uid]);
    if (state_[uid] == 1) {
        // Only an owner that announced itself can be reached while it is
        // being read: its children's back-links.
        if (decoded_[uid]) return taken(decoded_[uid]);
        failDecoding("reference cycle");
    }
    const Value& record = archive_["$objects"].at(uid);
    if (record.isNull()) {
        state_[uid] = 2;  // a conditional object that was never written
        return nullptr;
    }
    std::string className{record["$class"].string()};
    Factory factory = factoryForClass(className);
    if (!factory) failDecoding("unknown class \"" + className + "\"");
    if (accepts) {
        // Asking a sample first spares building an object the caller would refuse. The record
        // stays unread, so a later call with other terms can still build it. Without a sample, the
        // finished object is tested by taken instead.
        Ref<Object> sample = sampleOfClass(className);
        if (sample && !(*accepts)(*sample)) return nullptr;
    }
    // The top context reads no object.
    if (contexts_.size() > MaximumDepth) failDecoding("objects nested too deeply");
    static const Dictionary noKeys;
    static const Array noSequence;
    // Marked before the factory runs, so a reference back to this record meets state 1 and cannot
    // recurse without end.
    state_[uid] = 1;
    contexts_.push_back({record["keys"].isDictionary() ? &record["keys"].dictionary() : &noKeys,
                         record["sequence"].isArray() ? &record["sequence"].array() : &noSequence, 0, uid});
    Ref<Object> object = factory(*this);
    contexts_.pop_back();
    decoded_[uid] = object;
    state_[uid] = 2;
    return taken(object);
}

// Fills the slot of the record being read before its factory returns. A factory must call this
// before it decodes children that link back to it, or resolve reports a cycle.
void NSKeyedUnarchiver::noteDecodingObject(const Ref<Object>& object) {
    if (!contexts_.empty() && contexts_.back().uid != SIZE_MAX) decoded_[contexts_.back().uid] = object;
}

bool NSKeyedUnarchiver::allowsKeyedCoding() const {
    const Value& keyed = archive_["$keyed"];
    return keyed.isNull() || keyed.boolValue();
}

Ref<Object> NSKeyedUnarchiver::decodeObject(std::string_view key) { return resolve(lookup(key)); }

Ref<Object> NSKeyedUnarchiver::decodeObjectIf(std::string_view key, const Accepts& accepts) {
    return resolve(lookup(key), &accepts);
}

std::vector<Ref<Object>> NSKeyedUnarchiver::decodeObjects(std::string_view key) { return decodeObjectsIf(key, {}); }

std::vector<Ref<Object>> NSKeyedUnarchiver::decodeObjectsIf(std::string_view key, const Accepts& accepts) {
    const Value& v = lookup(key);
    std::vector<Ref<Object>> out;
    if (!isTagged(v, "$refs") || !v["$refs"].isArray()) return out;
    out.reserve(v["$refs"].size());
    // A null or refused reference still takes its place as nullptr, so positions match the
    // archived list.
    for (const Value& reference : v["$refs"].array()) out.push_back(resolve(reference, accepts ? &accepts : nullptr));
    return out;
}

// Sequential values have no names, so they must be read in the order they were written; this
// method and decodeSequentialData move the same cursor, one step a call. A record without a
// sequence has an empty one and fails at the size check.
Value NSKeyedUnarchiver::decodeSequentialValue() {
    if (contexts_.empty() || !contexts_.back().sequence) failDecoding("no sequential values here");
    Context& context = contexts_.back();
    if (context.nextSequential >= context.sequence->size()) failDecoding("sequential value past the end");
    return restore((*context.sequence)[context.nextSequential++], [this](const Value& v) { return dataFrom(v); });
}

Data NSKeyedUnarchiver::decodeSequentialData() {
    if (contexts_.empty() || !contexts_.back().sequence) failDecoding("no sequential values here");
    Context& context = contexts_.back();
    if (context.nextSequential >= context.sequence->size()) failDecoding("sequential value past the end");
    const Value& v = (*context.sequence)[context.nextSequential++];
    // decodeData gives empty bytes for an untagged value; here that would hide a reader out of
    // step with the archive, so it fails.
    if (!isTagged(v, "$data")) failDecoding("sequential value is not data");
    return dataFrom(v);
}

} // namespace zd
