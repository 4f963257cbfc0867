/*
 * Checks that chart values survive keyed archiving, and that damaged archives are refused with a
 * reason. Two routes lead through JSON text: a Probe whose encoding and decoding are functions
 * supplied by the test, and real objects that encode themselves. On the probe route the checks on
 * decoded values sit inside the read function, so they run while the unarchiver is working. Other
 * tests look straight into the archive's key table, which pins the key names and number forms that
 * stored archives depend on.
 */
#include "charts/CHCoderExtensions.h"
#include "charts/CHConstraints.h"
#include "charts/CHMutableNumericData.h"
#include "charts/CHPlotRange.h"
#include "charts/CHUtilities.h"
#include "core/codecs/JSONAdditions.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/graphics/CGImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace zd {
namespace {

// A small archivable class that writes whatever the test asks for, and
// reads back through a function the test gives.
class Probe : public Object, public NSCoding {
public:
    // Must be set before the probe is archived, since calling an empty std::function throws.
    std::function<void(NSCoder&)> write;
    std::string classForCoder() const override { return "ArchivingTestsProbe"; }
    void encodeWithCoder(NSCoder& coder) const override { write(coder); }
};

// Writes through a probe, carries the archive through JSON text and reads
// it back with `read`; false when the archive was refused.
bool roundTrip(std::function<void(NSCoder&)> write, std::function<void(NSCoder&)> read, std::string* error = nullptr,
               std::function<void(Value&)> tamper = {}) {
    // Encoding happens first and on an untouched probe; the archive is then turned into text and
    // parsed again, so whatever JSON cannot carry is lost before decoding starts.
    auto probe = make<Probe>();
    probe->write = std::move(write);
    Value archive = NSKeyedArchiver::archivedValueWithRootObject(probe);
    auto json = JSONRepresentation(archive);
    EXPECT_TRUE(json) << "the archive does not go through JSON";
    auto parsed = JSONValue(*json);
    EXPECT_TRUE(parsed);
    // Tampering comes after parsing, so it changes exactly what the unarchiver sees and cannot
    // disturb the encoding half.
    if (tamper) tamper(*parsed);
    // The name matches Probe::classForCoder, which is how the archive finds this function. It is
    // registered again on each call, so the tests count on the newest `read` being the one that
    // runs. The probe returned has no `write`; it only serves as a non-null result.
    NSCoder::registerClass("ArchivingTestsProbe", [read](NSCoder& coder) -> Ref<Object> {
        read(coder);
        return make<Probe>();
    });
    std::string reason;
    bool decoded = NSKeyedUnarchiver::unarchiveObjectWithValue(*parsed, &reason) != nullptr;
    // A caller that passes `error` judges the reason itself. Without it, a non-empty reason fails
    // the test even when an object came back.
    if (error) *error = reason;
    else EXPECT_EQ(reason, "");
    return decoded;
}

// Archives a real object, so its class must already be known to the unarchiver. `keyed` chooses
// between the two archive forms, and both have to pass through JSON.
Ref<Object> throughJSON(const Ref<Object>& object, bool keyed = true) {
    Value archive = NSKeyedArchiver::archivedValueWithRootObject(object, keyed);
    auto json = JSONRepresentation(archive);
    EXPECT_TRUE(json);
    std::string error;
    auto decoded = NSKeyedUnarchiver::unarchiveObjectWithValue(*JSONValue(*json), &error);
    EXPECT_TRUE(decoded) << error;
    return decoded;
}

TEST(Archiving, GeometryIsSpreadOverDerivedKeys) {
    Value archive;
    auto probe = make<Probe>();
    probe->write = [](NSCoder& c) {
        // The key already contains a dot. It is used whole as a prefix, giving
        // "CHGraph.titleDisplacement.x" and ".y", and nothing is stored under the bare key.
        encodeCHPoint(c, CGPointMake(1.5, -2), "CHGraph.titleDisplacement");
        encodeCHRect(c, CGRectMake(1, 2, 3, 4), "r");
        encodeCGFloat(c, 0.1, "f");
    };
    archive = NSKeyedArchiver::archivedValueWithRootObject(probe);
    // The root object is entry 0 of "$objects", and its encoded values sit under "keys".
    const Value& keys = archive["$objects"].at(0)["keys"];
    EXPECT_EQ(keys["CHGraph.titleDisplacement.x"].doubleValue(), 1.5);
    EXPECT_EQ(keys["CHGraph.titleDisplacement.y"].doubleValue(), -2);
    EXPECT_FALSE(keys.contains("CHGraph.titleDisplacement"));
    EXPECT_EQ(keys["r.origin.y"].doubleValue(), 2);
    EXPECT_EQ(keys["r.size.height"].doubleValue(), 4);
    // A CGFloat is archived as a 32-bit float.
    EXPECT_EQ(keys["f"].stringValue(), "0.1");

    EXPECT_TRUE(roundTrip(
        [](NSCoder& c) {
            encodeCHRect(c, CGRectMake(1, 2, 3, 4), "r");
            encodeCHSize(c, CGSizeMake(5, 6), "s");
        },
        [](NSCoder& c) {
            EXPECT_EQ(decodeCHRectForKey(c, "r"), CGRectMake(1, 2, 3, 4));
            EXPECT_EQ(decodeCHSizeForKey(c, "s"), CGSizeMake(5, 6));
            // Absent geometry reads as zero and leaves no error behind, since roundTrip also
            // expects an empty reason here.
            EXPECT_EQ(decodeCHPointForKey(c, "missing"), CGPointZero);
            EXPECT_EQ(decodeCGFloatForKey(c, "missing"), 0);
        }));
}

TEST(Archiving, PathsKeepTheirElements) {
    CGPath path;
    path.moveToPoint(0, 0);
    path.addLineToPoint(10, 0);
    path.addCurveToPoint(10, 5, 5, 10, 0, 10);
    path.closeSubpath();
    auto probe = make<Probe>();
    probe->write = [&](NSCoder& c) { encodeCGPath(c, path, "K"); };
    Value archive = NSKeyedArchiver::archivedValueWithRootObject(probe);
    const Value& keys = archive["$objects"].at(0)["keys"];
    // Four calls give four elements. Each stores just the points its type needs: the move (type 0)
    // has point1, the curve (type 3) goes up to point3, and the close (type 4) has none.
    EXPECT_EQ(keys["K.count"], Value(4));
    EXPECT_EQ(keys["K[0].type"], Value(0));
    EXPECT_TRUE(keys.contains("K[0].point1.x"));
    EXPECT_FALSE(keys.contains("K[0].point2.x"));
    EXPECT_EQ(keys["K[2].type"], Value(3));
    EXPECT_TRUE(keys.contains("K[2].point3.y"));
    EXPECT_EQ(keys["K[3].type"], Value(4));
    EXPECT_FALSE(keys.contains("K[3].point1.x"));

    EXPECT_TRUE(roundTrip([&](NSCoder& c) { encodeCGPath(c, path, "K"); },
                          [&](NSCoder& c) {
                              EXPECT_EQ(newCGPathDecodeForKey(c, "K"), path);
                              // A key that was never written gives an empty path, not a refusal.
                              EXPECT_TRUE(newCGPathDecodeForKey(c, "none").isEmpty());
                          }));
    // Unknown element types are skipped.
    EXPECT_TRUE(roundTrip(
        [](NSCoder& c) {
            // Two elements are announced. Type 9 is dropped and decoding goes on to the move at
            // index 1, which counts although it was written without point keys, so one element
            // remains.
            c.encodeInteger(2, "K.count");
            c.encodeInteger(9, "K[0].type");
            c.encodeInteger(0, "K[1].type");
        },
        [](NSCoder& c) { EXPECT_EQ(newCGPathDecodeForKey(c, "K").elements().size(), 1u); }));
}

TEST(Archiving, DecimalsReadAsNotANumberUnlessANumberIsThere) {
    EXPECT_TRUE(roundTrip(
        [](NSCoder& c) {
            // These 29 significant digits are more than a double can hold, so the exact text comes
            // back only if the decimal is never converted to binary floating point.
            encodeDecimal(c, *NSDecimalFromString("12345678901234567890.123456789"), "d");
            encodeDecimal(c, CHDecimalNaN(), "nan");
            c.encodeValue("text", "string");
            c.encodeInteger(7, "integer");
        },
        [](NSCoder& c) {
            EXPECT_EQ(NSDecimalString(decodeDecimalForKey(c, "d")), "12345678901234567890.123456789");
            EXPECT_TRUE(NSDecimalIsNotANumber(decodeDecimalForKey(c, "nan")));
            EXPECT_TRUE(NSDecimalIsNotANumber(decodeDecimalForKey(c, "string")));
            // Unlike a CGFloat, which reads as 0 when absent, a missing decimal becomes
            // not-a-number, so it cannot be mistaken for a stored zero. Text under the key ends
            // the same way, while a plain integer is accepted.
            EXPECT_TRUE(NSDecimalIsNotANumber(decodeDecimalForKey(c, "missing")));
            EXPECT_TRUE(CHDecimalEquals(decodeDecimalForKey(c, "integer"), CHDecimalFromInteger(7)));
        }));
}

TEST(Archiving, ImagesRoundTripTheirPixels) {
    std::uint8_t rgba[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255};
    // Two pixels of four bytes make rows of 8 bytes, and two rows use up the 16 bytes of the
    // array.
    auto image = CGImage::createWithRGBA(2, 2, rgba, 8);
    ASSERT_TRUE(image);
    auto probe = make<Probe>();
    probe->write = [&](NSCoder& c) { encodeCGImage(c, *image, "img"); };
    Value archive = NSKeyedArchiver::archivedValueWithRootObject(probe);
    // The component count accompanies a decode array. This image has none, so the key has to be
    // absent.
    EXPECT_FALSE(archive["$objects"].at(0)["keys"].contains("img.numberOfComponents"));

    EXPECT_TRUE(roundTrip([&](NSCoder& c) { encodeCGImage(c, *image, "img"); },
                          [&](NSCoder& c) {
                              auto decoded = newCGImageDecodeForKey(c, "img");
                              // ASSERT_TRUE leaves only this lambda when it fails; roundTrip still
                              // finishes, and the failure is recorded.
                              ASSERT_TRUE(decoded);
                              EXPECT_EQ(decoded->width(), 2u);
                              for (size_t y = 0; y < 2; ++y)
                                  for (size_t x = 0; x < 2; ++x) EXPECT_EQ(decoded->pixelAt(x, y), image->pixelAt(x, y));
                              EXPECT_FALSE(newCGImageDecodeForKey(c, "none"));
                          }));
}

// The keys of an archive's first object, to tamper with.
Value& keysOf(Value& archive) {
    // Returns a reference into the archive, so a `set` on the result changes the caller's archive
    // in place. It needs a dictionary with at least one entry in "$objects"; entry 0 is the root
    // object.
    return archive.mutableDictionary()["$objects"].mutableArray()[0].mutableDictionary()["keys"];
}

TEST(Archiving, CraftedArchivesAreRefused) {
    std::uint8_t rgba[16] = {};
    // The image cases are measured against this one: 2 × 2 pixels, 8 bytes a row, 16 bytes. Height
    // 3 would need 24 bytes, and a row of 4 bytes cannot hold two 4-byte pixels.
    auto image = CGImage::createWithRGBA(2, 2, rgba, 8);
    auto writeImage = [&](NSCoder& c) { encodeCGImage(c, *image, "img"); };
    auto readImage = [](NSCoder& c) { newCGImageDecodeForKey(c, "img"); };
    struct Case {
        const char* name;
        std::function<void(NSCoder&)> write, read;
        // May be empty, in which case roundTrip skips it. The negative path count uses that,
        // because its own `write` already produces the bad value.
        std::function<void(Value&)> tamper;
    } cases[] = {
        {"image taller than its bytes", writeImage, readImage, [&](Value& a) { keysOf(a).set("img.height", 3); }},
        {"image rows shorter than its width", writeImage, readImage,
         [&](Value& a) { keysOf(a).set("img.bytesPerRow", 4); }},
        {"image of absurd size", writeImage, readImage,
         [&](Value& a) { keysOf(a).set("img.width", 1ll << 40); }},
        {"image decode array of the wrong count", writeImage, readImage,
         [&](Value& a) { keysOf(a).set("img.numberOfComponents", 7); }},
        {"image decode array missing", writeImage, readImage,
         [&](Value& a) { keysOf(a).set("img.numberOfComponents", 3); }},
        {"path count beyond its elements", [](NSCoder& c) { CGPath p; p.moveToPoint(1, 1); encodeCGPath(c, p, "K"); },
         [](NSCoder& c) { newCGPathDecodeForKey(c, "K"); },
         [&](Value& a) { keysOf(a).set("K.count", 1000000000000ll); }},
        {"negative path count", [](NSCoder& c) { c.encodeInteger(-1, "K.count"); },
         [](NSCoder& c) { newCGPathDecodeForKey(c, "K"); }, {}},
        {"data that is not hexadecimal", [](NSCoder& c) { c.encodeData(Data{1, 2}, "d"); }, [](NSCoder& c) { c.decodeData("d"); },
         [&](Value& a) { keysOf(a).set("d", Dictionary{{"$data", "0g"}}); }},
        {"top level not a dictionary", [](NSCoder&) {}, [](NSCoder&) {}, [](Value& a) { a = Array{}; }},
        {"objects not a list", [](NSCoder&) {}, [](NSCoder&) {},
         [](Value& a) { a.mutableDictionary().set("$objects", Dictionary{}); }},
        {"no root object", [](NSCoder&) {}, [](NSCoder&) {},
         [](Value& a) { a.mutableDictionary()["$top"].mutableDictionary().erase("root"); }},
        {"reference out of range", [](NSCoder&) {}, [](NSCoder&) {},
         [](Value& a) { a.mutableDictionary()["$top"].mutableDictionary().set("root", Dictionary{{"$ref", 99}}); }},
    };
    for (const Case& c : cases) {
        std::string error;
        // Passing `error` is essential: without it roundTrip would demand an empty reason and fail
        // on the very refusal wanted here.
        EXPECT_FALSE(roundTrip(c.write, c.read, &error, c.tamper)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(Archiving, ChartValuesRoundTripThroughJSON) {
    // The length 1e-20 is tiny beside the location, so both must be kept as separate exact
    // decimals. The location -1.25 is exact in binary too, which allows the plain comparison of
    // doubles below.
    auto range = CHPlotRange::plotRangeWithLocation(*NSDecimalFromString("-1.25"), *NSDecimalFromString("1e-20"));
    auto decodedRange = cast<CHPlotRange>(throughJSON(range));
    ASSERT_TRUE(decodedRange);
    EXPECT_TRUE(decodedRange->isEqualToRange(range.get()));
    EXPECT_EQ(decodedRange->locationDouble(), -1.25);

    // A range whose keys hold no number decodes as not-a-number.
    Value broken = NSKeyedArchiver::archivedValueWithRootObject(range);
    // Text in place of the length spoils that one number; the range still decodes, in contrast to
    // the mismatched bytes further down, which refuse the whole archive.
    keysOf(broken).set("CHPlotRange.length", "x");
    auto nanRange = cast<CHPlotRange>(NSKeyedUnarchiver::unarchiveObjectWithValue(broken));
    ASSERT_TRUE(nanRange);
    EXPECT_TRUE(NSDecimalIsNotANumber(nanRange->length()));
    EXPECT_TRUE(std::isnan(nanRange->lengthDouble()));

    for (bool keyed : {true, false}) {
        // Eight bytes of little-endian 16-bit integers are four samples, 1 to 4, which fill the 2
        // × 2 shape.
        auto data = CHMutableNumericData::numericDataWithData(Data{1, 0, 2, 0, 3, 0, 4, 0}, "<i2", CHShape{2, 2});
        auto decoded = cast<CHMutableNumericData>(throughJSON(data, keyed));
        ASSERT_TRUE(decoded) << keyed;
        EXPECT_EQ(decoded->data(), data->data());
        EXPECT_EQ(decoded->shape(), data->shape());
        EXPECT_TRUE(CHDataTypeEqualToDataType(decoded->dataType(), data->dataType()));
        auto immutable = cast<CHNumericData>(throughJSON(data->copy()->mutableCopy(), keyed));
        ASSERT_TRUE(immutable);
    }
    Value mutableArchive = NSKeyedArchiver::archivedValueWithRootObject(
        CHMutableNumericData::numericDataWithData(Data(4), "<f4"));
    const Value& keys = mutableArchive["$objects"].at(0)["keys"];
    // The mutable class stores its bytes under the bare key "data", while the immutable one uses
    // "CHNumericData.data". The two layouts are not interchangeable.
    EXPECT_TRUE(keys.contains("data"));
    EXPECT_TRUE(keys.contains("shape"));
    EXPECT_TRUE(keys.contains("CHMutableNumericData.dataType.sampleBytes"));
    Value plainArchive = NSKeyedArchiver::archivedValueWithRootObject(CHNumericData::numericDataWithData(Data(4), "<f4"));
    EXPECT_TRUE(plainArchive["$objects"].at(0)["keys"].contains("CHNumericData.data"));
    // Decoding keeps the archived class: immutable data must not come back as mutable.
    EXPECT_FALSE(cast<CHMutableNumericData>(throughJSON(CHNumericData::numericDataWithData(Data(4), "<f4"))));

    // Bytes that do not fit the descriptor or the shape refuse the archive.
    Value mismatched = plainArchive;
    keysOf(mismatched).set("CHNumericData.shape", Dictionary{});
    // Four bytes hold one "<f4" sample, but a shape of {7} asks for seven.
    keysOf(mismatched).set("CHNumericData.shape",
                                                                   archive::plain(Array{Value(7)}));
    std::string error;
    EXPECT_FALSE(NSKeyedUnarchiver::unarchiveObjectWithValue(mismatched, &error));
    // The message has to name the product 7, so a refusal for some other cause does not pass.
    EXPECT_NE(error.find("Shape product (7)"), std::string::npos) << error;
}

class Owner;
class Child : public Object, public NSCoding {
public:
    // Weak because the owner holds its children strongly; a strong reference back would form a
    // cycle that is never released.
    Weak<Object> owner;
    std::string classForCoder() const override { return "ArchivingTestsChild"; }
    // A conditional reference is kept only if something else puts the target into the archive. It
    // does not pull the owner in by itself.
    void encodeWithCoder(NSCoder& coder) const override { coder.encodeConditionalObject(owner.lock(), "Child.owner"); }
};
class Owner : public Object, public NSCoding {
public:
    Ref<Child> first, second;
    std::string classForCoder() const override { return "ArchivingTestsOwner"; }
    void encodeWithCoder(NSCoder& coder) const override {
        coder.encodeObject(first, "Owner.first");
        coder.encodeObject(second, "Owner.second");
    }
};

TEST(Archiving, ConditionalReferencesNeedTheirTargetInTheArchive) {
    NSCoder::registerClass("ArchivingTestsChild", [](NSCoder& coder) -> Ref<Object> {
        auto child = make<Child>();
        child->owner = coder.decodeObject("Child.owner");
        return child;
    });
    NSCoder::registerClass("ArchivingTestsOwner", [](NSCoder& coder) -> Ref<Object> {
        auto owner = make<Owner>();
        // Announced before the children are decoded, because each child looks up "Child.owner"
        // while this owner is still being built. Noted later, that reference would have nothing to
        // resolve to.
        coder.noteDecodingObject(owner);
        owner->first = coder.decodeObjectOfClass<Child>("Owner.first");
        owner->second = coder.decodeObjectOfClass<Child>("Owner.second");
        return owner;
    });
    auto owner = make<Owner>();
    auto child = make<Child>();
    child->owner = owner;
    owner->first = child;
    // The same child in both places shows that identity is kept: decoding must yield one shared
    // object, not two equal ones.
    owner->second = child;

    auto decoded = cast<Owner>(throughJSON(owner));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->first, decoded->second);
    EXPECT_EQ(decoded->first->owner.lock(), decoded);

    auto alone = cast<Child>(throughJSON(child));
    ASSERT_TRUE(alone);
    // Archived from the child, the owner is reached only through the conditional reference, so it
    // is left out and the link decodes as null even though the original owner is still alive.
    EXPECT_FALSE(alone->owner.lock());
}

TEST(Archiving, PlainValuesKeepTheirKinds) {
    // The "$ref" key imitates the archive's own reference marker. As a plain value it must come
    // back as ordinary data and not be resolved to object 0.
    Value tricky = Dictionary{{"$ref", 0}, {"list", Array{Value(Data{0xff}), Value(1.5), Value("s")}}};
    EXPECT_TRUE(roundTrip(
        [&](NSCoder& c) {
            c.encodeValue(tricky, "v");
            // JSON has no number for infinity, so the archive must carry it in another form and
            // restore it.
            c.encodeDouble(INFINITY, "inf");
            c.encodeBool(true, "b");
        },
        [&](NSCoder& c) {
            EXPECT_EQ(c.decodeValue("v"), tricky);
            EXPECT_EQ(c.decodeDouble("inf"), INFINITY);
            EXPECT_TRUE(c.decodeBool("b"));
            EXPECT_FALSE(c.decodeBool("missing"));
            EXPECT_EQ(c.decodeInteger("missing"), 0);
            // Asking for an object where a plain value lies gives null without an error, despite
            // the "$ref" inside.
            EXPECT_FALSE(c.decodeObject("v"));
        }));
}

} // namespace
} // namespace zd
