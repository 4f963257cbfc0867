// NSCoder: how objects write themselves into an archive and read themselves
// back.
//
// An archivable object derives from NSCoding: it names the class it is
// archived as and writes its properties with the coder's keyed methods (or,
// for a coder without keys, its sequential ones). Reading goes through a
// factory registered under that class name, which builds the object from
// the coder. Objects are written once per archive and referred to by
// identity after that, so shared objects stay shared; a conditional
// reference (a back-link to an owner) is kept only when the object is also
// written unconditionally somewhere in the same archive.
#pragma once

#include "platform/foundation/NSDecimal.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

class NSCoder;

class NSCoding {
public:
    virtual ~NSCoding() = default;
    // The class name written into the archive; a private class of a cluster
    // answers its public class.
    virtual std::string classForCoder() const = 0;
    virtual void encodeWithCoder(NSCoder& coder) const = 0;
};

class NSCoder {
public:
    using Factory = std::function<Ref<Object>(NSCoder&)>;
    // Makes a blank object of a class, so a reader can ask what the class is
    // before it builds one from the archive.
    using Sample = std::function<Ref<Object>()>;
    using Accepts = std::function<bool(const Object&)>;

    virtual ~NSCoder() = default;

    // Registers how objects archived under `className` are read back;
    // registering again replaces the factory. With a sample, a read that
    // wants another class leaves such an object unbuilt.
    static void registerClass(std::string className, Factory factory, Sample sample = {});
    static Ref<Object> sampleOfClass(std::string_view className);
    static bool hasClass(std::string_view className);
    static Factory factoryForClass(std::string_view className);

    virtual bool allowsKeyedCoding() const = 0;

    // Keyed writing.
    virtual void encodeBool(bool value, std::string_view key) = 0;
    virtual void encodeInteger(std::int64_t value, std::string_view key) = 0;
    virtual void encodeFloat(float value, std::string_view key) = 0;
    virtual void encodeDouble(double value, std::string_view key) = 0;
    virtual void encodeDecimalNumber(const NSDecimal& value, std::string_view key) = 0;
    virtual void encodeData(const Data& value, std::string_view key) = 0;
    // Strings, numbers, arrays and dictionaries of plain values.
    virtual void encodeValue(const Value& value, std::string_view key) = 0;
    // An archivable object (nullptr writes nothing).
    virtual void encodeObject(const Ref<Object>& object, std::string_view key) = 0;
    virtual void encodeObjects(const std::vector<Ref<Object>>& objects, std::string_view key) = 0;
    virtual void encodeConditionalObject(const Ref<Object>& object, std::string_view key) = 0;

    // Keyed reading; a missing key, or one holding another kind, reads as 0,
    // false, empty or nullptr.
    virtual bool containsValueForKey(std::string_view key) const = 0;
    virtual bool decodeBool(std::string_view key) = 0;
    virtual std::int64_t decodeInteger(std::string_view key) = 0;
    virtual float decodeFloat(std::string_view key) = 0;
    virtual double decodeDouble(std::string_view key) = 0;
    // Whether the key holds a number; fills *value when it does.
    virtual bool decodeDecimalNumber(std::string_view key, NSDecimal* value) = 0;
    virtual Data decodeData(std::string_view key) = 0;
    virtual Value decodeValue(std::string_view key) = 0;
    virtual Ref<Object> decodeObject(std::string_view key) = 0;
    virtual std::vector<Ref<Object>> decodeObjects(std::string_view key) = 0;

    // Objects `accepts` refuses read as nullptr. Where the class can be told
    // before building (a sample was registered), a refused object is not
    // built at all, so it cannot move objects it shares with the rest of the
    // archive; it stays unread for a reference that wants it.
    virtual Ref<Object> decodeObjectIf(std::string_view key, const Accepts& accepts);
    virtual std::vector<Ref<Object>> decodeObjectsIf(std::string_view key, const Accepts& accepts);

    template <typename T> static bool isA(const Object& object) { return dynamic_cast<const T*>(&object) != nullptr; }
    template <typename T> Ref<T> decodeObjectOfClass(std::string_view key) {
        return cast<T>(decodeObjectIf(key, &NSCoder::isA<T>));
    }

    // Sequential values, read back in the order written.
    virtual void encodeSequentialValue(const Value& value) = 0;
    virtual void encodeSequentialData(const Data& value) = 0;
    virtual Value decodeSequentialValue() = 0;
    virtual Data decodeSequentialData() = 0;

    // Lets an object under construction be found by the references it
    // decodes (a child's back-link to it) before its factory returns.
    virtual void noteDecodingObject(const Ref<Object>& object) = 0;
    // Refuses the archive being read: a count or size in it does not match
    // what it holds. Throws NSArchiveError, which the unarchiver turns into
    // a failed read.
    [[noreturn]] virtual void failDecoding(std::string reason);
};

struct NSArchiveError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace zd
