/*
 * Checks the dictionary of parameters that an ad request sends, from the device's details and
 * targeting to location and click statistics. Each test sets up a request, the shared settings or
 * the shared statistics, calls parameters() and looks at the keys it finds there. That call is not
 * a plain getter: it hands over the click statistics gathered so far and resets them, so the order
 * of calls matters in the tests about clicks. The fixture pins the clock and gives the
 * process-wide objects a known state before each test.
 */
#include "ads/AKIdentifierUtilities.h"
#include "ads/AKLocation.h"
#include "ads/AKNumberUtilities.h"
#include "ads/AKRequestError.h"
#include "ads/AKRequestPrivate.h"
#include "ads/AKSettings.h"
#include "ads/AKStatistics.h"
#include "ads/AKBaseNStringEncoding.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/URL.h"
#include "platform/ui/UIApplication.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zd {
namespace {

// A quarter second is exact in binary, so the microsecond timestamps expected below come out as
// 1700000000250000 with no rounding.
constexpr double kNow = 1700000000.25;

// Gives each test a stopped clock, a fresh identifier path, no location key and empty statistics.
// Settings, statistics and user defaults outlive a test, so whatever one leaves there would turn
// up in the next one's parameters.
class RequestParametersTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setFixedNow(Date{kNow});
        identifierPath = FileManager::uniqueTemporaryPath("ads-id");
        AKSettings::shared().advertisingIdentifierPath = identifierPath;
        AKSettings::shared().locationKey.reset();
        AKSettings::shared().clickDomainSuffix = ".click.test.invalid";
        // Both the object in memory and the stored entries have to go, so that counts or timings
        // from an earlier test can't come back.
        AKStatistics::releaseSharedStatistics();
        UserDefaults::standard().removeObjectForKey("ak_stats_shared");
        UserDefaults::standard().removeObjectForKey("ak_timing_shared");
    }
    void TearDown() override {
        AKStatistics::releaseSharedStatistics();
        AKSettings::shared().locationKey.reset();
        Clock::setFixedNow(std::nullopt);
        FileManager::removeItem(identifierPath);
    }

    // Text that can't be decoded gives a marker instead of an empty optional, so the comparison in
    // the test fails and shows it.
    static std::string decodeWebsafe(std::string_view text) {
        auto encoding = AKBaseNStringEncoding::rfc4648Base64WebsafeStringEncoding();
        std::optional<Data> bytes = encoding->decode(text);
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<not base64>");
    }

    std::string identifierPath;
    Ref<UIApplication> application = make<UIApplication>();
};

TEST_F(RequestParametersTest, AnEmptyRequestTellsTheDeviceTheSDKAndTheStatistics) {
    // ptime is sent because this timing has been started.
    AKStatistics::sharedStatistics().startTimingNamed("ptime");
    auto request = std::static_pointer_cast<AKRequestPrivate>(AKRequest::request());
    request->setCounter(7);
    const Dictionary parameters = request->parameters();

    for (const char* key : {"app_name", "isu", "platform", "submodel", "u_audio", "u_so", "u_sd", "u_w", "u_h", "js",
                            "session_id", "ptime", "preqs"})
        EXPECT_TRUE(parameters.contains(key)) << key;
    // Nothing was set for these, and a key without a value is left out rather than sent empty.
    for (const char* key : {"ios_metadata", "cap_bs", "testing", "adtest", "extras", "kw", "zloc", "cust_gender"})
        EXPECT_FALSE(parameters.contains(key)) << key;
    EXPECT_EQ(parameters["js"], Value("adk-sdk-v4.1.1"));
    EXPECT_EQ(parameters["preqs"].integerValue(), 7);
    EXPECT_EQ(parameters["session_id"].integerValue(), AKStatistics::sharedStatistics().sessionId());
    EXPECT_EQ(parameters["u_so"], Value("p"));
    EXPECT_EQ(parameters["u_audio"], Value("1"));
    EXPECT_EQ(parameters["u_w"], Value("320"));
    EXPECT_EQ(parameters["u_h"], Value("480"));
    EXPECT_EQ(parameters["u_sd"], Value("1"));
    const Bundle& bundle = Bundle::main();
    // The version and its dot are left out together when the bundle has none. Version 1.2 of
    // com.example.app gives "1.2.iphone.com.example.app", and without a version
    // "iphone.com.example.app".
    EXPECT_EQ(parameters["app_name"].stringValue(),
              (bundle.version().empty() ? "" : bundle.version() + ".") + "iphone." + bundle.identifier());
}

TEST_F(RequestParametersTest, TheDeviceIsKnownOnlyByAStoredRandomAdvertisingIdentifier) {
    AKIdentifierUtilities& identifiers = AKIdentifierUtilities::sharedInstance();
    // No file exists at the fresh path yet, so this call makes the identifier and stores it.
    const std::string id = identifiers.advertisingIdentifier();
    EXPECT_EQ(id.size(), 32u);
    struct stat info {};
    ASSERT_EQ(stat(identifierPath.c_str(), &info), 0);
    // The mask drops the file type bits. 0600 leaves reading and writing to the owner and nothing
    // to group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const Data stored = *FileManager::contentsOfFile(identifierPath);
    EXPECT_EQ(std::string(stored.begin(), stored.end()), id);

    // What goes out is the MD5 digest of the stored identifier, not the identifier itself.
    EXPECT_EQ(make<AKRequestPrivate>()->parameters()["isu"], Value(Crypto::md5Hex(id, true)));

    const std::string renewed = identifiers.renewAdvertisingIdentifier();
    EXPECT_NE(renewed, id);
    EXPECT_EQ(identifiers.advertisingIdentifier(), renewed);

    // A damaged file is replaced rather than sent.
    const std::string damaged = identifierPath + "-damaged";
    FileManager::writeAtomically(damaged, "not an identifier");
    // The new path takes effect at the next call: the identifier is read from the file named now,
    // found unusable and written over.
    AKSettings::shared().advertisingIdentifierPath = damaged;
    const std::string fresh = identifiers.advertisingIdentifier();
    EXPECT_EQ(fresh.size(), 32u);
    const Data rewritten = *FileManager::contentsOfFile(damaged);
    EXPECT_EQ(std::string(rewritten.begin(), rewritten.end()), fresh);
    AKSettings::shared().advertisingIdentifierPath = identifierPath;
    FileManager::removeItem(damaged);

    auto request = make<AKRequestPrivate>();
    // One match in the list is enough to switch adtest on, and it is the plain identifier that is
    // compared, not the digest sent as isu.
    request->setTestDevices({"someone-else", identifiers.advertisingIdentifier()});
    EXPECT_EQ(request->parameters()["adtest"], Value("on"));
}

TEST_F(RequestParametersTest, TargetingGoesOutUnderItsKeys) {
    auto request = make<AKRequestPrivate>();
    request->addKeyword("");
    EXPECT_FALSE(request->keywords()) << "an empty keyword is ignored";
    request->addKeyword("forum");
    request->addKeyword("cars");
    request->setGender(AKRequest::GenderFemale);
    // Given as month, day, year but sent as year, month, day with leading zeros: 2, 29, 1996
    // becomes 19960229.
    request->setBirthdayWithMonth(2, 29, 1996);
    request->setAdditionalParameters(Dictionary{{"color_bg", Value("ffffff")}});
    request->setTesting(true);
    const Dictionary parameters = request->parameters();
    EXPECT_EQ(parameters["kw"], Value(Array{Value("forum"), Value("cars")}));
    EXPECT_EQ(parameters["cust_gender"], Value("f"));
    EXPECT_EQ(parameters["cust_age"], Value("19960229"));
    EXPECT_EQ(parameters["extras"]["color_bg"], Value("ffffff"));
    EXPECT_EQ(parameters["testing"], Value("1"));

    // The copy is made while the request has its targeting, and carries the keywords and birthday
    // over.
    auto copy = std::static_pointer_cast<AKRequestPrivate>(request->copy());
    request->setCounter(3);
    EXPECT_EQ(copy->keywords(), request->keywords());
    EXPECT_EQ(copy->birthdayString(), "19960229");
    EXPECT_EQ(copy->counter(), 0) << "a copy starts its own count";
    EXPECT_NE(copy->description().find("\ngender:Female\nbirthday:19960229"), std::string::npos);

    request->setGender(AKRequest::GenderMale);
    EXPECT_EQ(request->genderString(), "m");
    request->setGender(AKRequest::GenderUnknown);
    EXPECT_EQ(request->genderString(), std::nullopt);
}

TEST_F(RequestParametersTest, ADescribedLocationIsSentReadable) {
    auto request = make<AKRequestPrivate>();
    // The text is sent between double quotes, so its own double quotes have to become single ones
    // or they would end the loc field early.
    request->setLocationWithDescription("Main \"Street\", Springfield");
    const std::string zloc = request->parameters()["zloc"].stringValue();
    // The prefix a+ marks the readable form and is no part of the encoding, so it is cut off
    // before decoding.
    ASSERT_EQ(zloc.substr(0, 2), "a+");
    EXPECT_EQ(zloc.find('='), std::string::npos) << "no padding";
    EXPECT_EQ(decodeWebsafe(zloc.substr(2)),
              "role: 6 producer: 24 historical_role: 1 historical_producer: 12 timestamp: 1700000000250000 "
              "loc: \"Main 'Street', Springfield\"");

    // An empty description takes away the location set before it.
    request->setLocationWithDescription("");
    EXPECT_FALSE(request->location());
}

TEST_F(RequestParametersTest, APreciseLocationIsSentOnlyEncryptedUnderTheKey) {
    // Latitude has to lie within 90 and longitude within 180 either way. A latitude of 0 is
    // refused although it is in range.
    EXPECT_FALSE(AKLocation::locationWithLatitude(0, 13.4f, 10)) << "latitude 0 is not precise";
    EXPECT_FALSE(AKLocation::locationWithLatitude(91, 13.4f, 10));
    EXPECT_FALSE(AKLocation::locationWithLatitude(52.5f, -181, 10));

    auto request = make<AKRequestPrivate>();
    // 52.5 and -13.25 are exact as floats, so the scaled numbers are exact too: 52.5 * 10,000,000
    // = 525000000 and -13.25 * 10,000,000 = -132500000. The radius is multiplied by 1000, from 65
    // to 65000.
    request->setLocationWithLatitude(52.5f, -13.25f, 65);
    ASSERT_TRUE(request->location());
    EXPECT_EQ(request->location()->description(), "52.500000,-13.250000");
    EXPECT_FALSE(request->parameters().contains("zloc")) << "no key, no precise location";

    const Crypto::Key128 key{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    AKSettings::shared().locationKey = key;
    const std::string first = request->parameters()["zloc"].stringValue();
    const std::string second = request->parameters()["zloc"].stringValue();
    ASSERT_EQ(first.substr(0, 3), "e1+");
    EXPECT_NE(first, second) << "a fresh IV each time";

    const std::string message = decodeWebsafe(first.substr(3));
    // The first 16 bytes are the IV and the rest is the encrypted text. The copy below reads those
    // 16 bytes unchecked, so a shorter message has to end the test here.
    ASSERT_GT(message.size(), 32u);
    Crypto::Key128 iv;
    std::copy(message.begin(), message.begin() + 16, iv.begin());
    auto plain = Crypto::aes128CbcDecrypt(key, iv, Data(message.begin() + 16, message.end()));
    ASSERT_TRUE(plain);
    EXPECT_EQ(std::string(plain->begin(), plain->end()),
              "role: 6 producer: 24 historical_role: 1 historical_producer: 12 timestamp: 1700000000250000 "
              "latlng <latitude_e7: 525000000 longitude_e7: -132500000> radius: 65000");

    auto same = AKLocation::locationWithLatitude(52.5f, -13.25f, 65);
    EXPECT_TRUE(same->isEqual(*request->location()));
    // The description has the same text as the precise location's description(), yet the two are
    // not equal, so the kind of location counts as well.
    EXPECT_FALSE(same->isEqual(*AKLocation::locationWithDescription("52.500000,-13.250000")));
}

TEST_F(RequestParametersTest, StatisticsAreReportedOnceThenReset) {
    AKStatistics& statistics = AKStatistics::sharedStatistics();
    auto request = make<AKRequestPrivate>();
    request->parameters();
    EXPECT_FALSE(request->parameters().contains("pcc")) << "no click in between";

    // Neither of these counts as a click. They come back unchanged, and no pcl timing has been
    // started afterwards.
    EXPECT_EQ(statistics.urlForClick("about:blank"), "about:blank");
    EXPECT_EQ(statistics.urlForClick("akmsg://loadAdURL"), "akmsg://loadAdURL");
    EXPECT_FALSE(statistics.timingNamed("pcl"));
    statistics.startTimingNamed("ppcl");
    // A web address counts as a click: it is returned unchanged, its ai value is kept for pai, and
    // the pcl timing starts.
    EXPECT_EQ(statistics.urlForClick("http://t.example/click?ai=XYZ&x=1"), "http://t.example/click?ai=XYZ&x=1");
    EXPECT_TRUE(statistics.isTimingClick());
    // The host ends in the suffix set in SetUp, so it is recorded, and pit here is the last eight
    // characters of its path, "ead/conv". The next URL has another host and leaves no trace.
    statistics.addClickTrackingURL(*URL::parse("http://ad.click.test.invalid/pagead/conv?x"));
    statistics.addClickTrackingURL(*URL::parse("http://elsewhere.example/pagead/other"));
    statistics.incrementPageNavigationCount();
    statistics.setBreakOutToSafari();

    // Collecting the parameters takes the statistics with it, so the same request asked again
    // below has none of them left.
    Dictionary parameters = request->parameters();
    EXPECT_EQ(parameters["pcc"].integerValue(), 1);
    EXPECT_EQ(parameters["pai"], Value("XYZ"));
    EXPECT_EQ(parameters["pit"], Value("ead/conv"));
    EXPECT_TRUE(parameters.contains("pcl"));
    EXPECT_TRUE(parameters.contains("ppcl"));
    EXPECT_EQ(parameters["plpnc"].integerValue(), 1);
    EXPECT_EQ(parameters["pcbo"].integerValue(), 1);

    parameters = request->parameters();
    for (const char* key : {"pcc", "pai", "pit", "pcl", "ppcl", "plpnc", "pcbo"}) EXPECT_FALSE(parameters.contains(key)) << key;
}

TEST_F(RequestParametersTest, AClickThatLeftTheApplicationReportsTheTimeAway) {
    AKStatistics& statistics = AKStatistics::sharedStatistics();
    statistics.urlForClick("http://t.example/click");
    statistics.setClickBackgroundedApp();
    // Moves the stopped clock on by 2.5 seconds, which pcl reports in milliseconds as 2500.
    Clock::advance(2.5);
    const Dictionary parameters = make<AKRequestPrivate>()->parameters();
    EXPECT_EQ(parameters["pcl"].integerValue(), 2500);
    EXPECT_EQ(parameters["pclb"].integerValue(), 1);
    EXPECT_FALSE(parameters.contains("date"));
}

TEST_F(RequestParametersTest, TheInvalidRequestErrorShowsTheParametersWithoutConsumingThem) {
    AKSettings::shared().locationKey = Crypto::Key128{};
    AKStatistics::sharedStatistics().incrementClickCount();
    auto request = make<AKRequestPrivate>();
    request->setLocationWithDescription("Springfield");
    request->addKeyword("forum");

    // Building the error looks at the statistics without resetting them, so the click appears here
    // and again in the request sent afterwards. The identifier and the location are left out of
    // what the error shows, though both are in that request.
    const Error error = AKRequestError::errorWithCode(AKRequestError::InvalidRequest, request.get());
    const Value& shown = error.userInfo()[AKRequestError::ParametersKey];
    EXPECT_EQ(shown["kw"], Value(Array{Value("forum")}));
    EXPECT_EQ(shown["pcc"].integerValue(), 1);
    EXPECT_FALSE(shown.contains("isu"));
    EXPECT_FALSE(shown.contains("zloc"));
    // The parameters go with InvalidRequest; a NoFill error made from the same request has none.
    EXPECT_FALSE(AKRequestError::errorWithCode(AKRequestError::NoFill, request.get()).userInfo().contains("parameters"));

    const Dictionary sent = request->parameters();
    EXPECT_EQ(sent["pcc"].integerValue(), 1) << "the next request still reports the click";
    EXPECT_TRUE(sent.contains("isu"));
    EXPECT_TRUE(sent.contains("zloc"));
}

TEST_F(RequestParametersTest, VersionsAndNumbersAsTheRequestWritesThem) {
    // Whole numbers are written without a decimal point and fractions without trailing zeros, so
    // 320 is "320" and not "320.0".
    const std::pair<double, const char*> numbers[] = {{2, "2"}, {1.5, "1.5"}, {0, "0"}, {-0.25, "-0.25"}, {320, "320"}};
    for (const auto& [value, text] : numbers) EXPECT_EQ(AKNumberUtilities::stringWithFloat(value), text);

    int major = -1, minor = -1, bug = -1;
    // The system's own version is the yardstick, so the test holds wherever it runs: the same
    // version counts as at least itself, and one step higher does not.
    AKIdentifierUtilities::getOSMajor(&major, &minor, &bug);
    EXPECT_TRUE(AKIdentifierUtilities::isOSAtLeastMajor(major, minor, bug));
    EXPECT_FALSE(AKIdentifierUtilities::isOSAtLeastMajor(major, minor, bug + 1));
    EXPECT_TRUE(AKRequestPrivate::deviceAtLeastMinimumOSMajorVersion(major, minor));
    EXPECT_FALSE(AKRequestPrivate::deviceAtLeastMinimumOSMajorVersion(major + 1, 0));
}

} // namespace
} // namespace zd
