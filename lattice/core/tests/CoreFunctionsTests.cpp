/*
 * Checks the core helper functions one by one: what counts as text, how errors, integers and
 * rectangles are turned into results, which pseudo URLs and resource paths are accepted, and that
 * the non-retaining collections hold weak references. The helpers are called directly and compared
 * with literal results or with the platform's own locale and folders. The locale test works
 * through the standard user defaults and the integer test through LC_ALL, both shared by the whole
 * process, so the state they leave behind can reach other tests.
 */
#include "lattice/core/LTCoreFunctions.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace zd;

TEST(CoreFunctions, OnlyAStringWithTextHasAnyText) {
    EXPECT_TRUE(LTIsStringWithAnyText(Value("a")));
    EXPECT_TRUE(LTIsStringWithAnyText(Value(" ")));
    EXPECT_FALSE(LTIsStringWithAnyText(Value("")));
    EXPECT_FALSE(LTIsStringWithAnyText(Value()));
    EXPECT_FALSE(LTIsStringWithAnyText(Value(5)));
    EXPECT_FALSE(LTIsStringWithAnyText(Value(Array{Value("a")})));
}

TEST(CoreFunctions, NetworkErrorsAreDescribedByCodeWithinTheUrlDomainOnly) {
    struct Case {
        const char* domain;
        std::int64_t code;
        const char* text;
    };
    // The last case pairs the timeout code with a foreign domain: the same number means something
    // else there, so only the general "Error" comes back.
    const Case cases[] = {
        {NSURLErrorDomain, NSURLErrorTimedOut, "Connection Timed Out"},
        {NSURLErrorDomain, NSURLErrorNotConnectedToInternet, "No Internet Connection"},
        {NSURLErrorDomain, NSURLErrorCannotFindHost, "Connection Error"},
        {"NKHTTPRequestErrorDomain", NSURLErrorTimedOut, "Error"},
    };
    for (const Case& c : cases) EXPECT_EQ(LTDescriptionForError(Error(c.domain, c.code)), c.text) << c.code;
}

TEST(CoreFunctions, TextsWithoutTranslationAnswerTheirKey) {
    EXPECT_EQ(LTLocalizedString("Loading...", "shown while a page loads"), "Loading...");
}

TEST(CoreFunctions, TheLocaleComesFromTheLanguageListWhenThereIsOne) {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject(Value(Array{Value("fr_CA"), Value("en")}), "AppleLanguages");
    EXPECT_EQ(LTCurrentLocale(), "fr_CA");
    // An empty list has no first entry to take, so it falls back to the system locale just as a
    // missing key does.
    defaults.setObject(Value(Array{}), "AppleLanguages");
    EXPECT_EQ(LTCurrentLocale(), Locale::currentIdentifier());
    defaults.removeObjectForKey("AppleLanguages");
    EXPECT_EQ(LTCurrentLocale(), Locale::currentIdentifier());
}

TEST(CoreFunctions, IntegersAreGroupedForTheLocale) {
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    EXPECT_EQ(LTFormatInteger(0), "0");
    EXPECT_EQ(LTFormatInteger(1234567), "1,234,567");
    // The smallest 32-bit integer has no positive counterpart in that width, so a formatter that
    // negates first would overflow. It is written as a subtraction because 2147483648 does not fit
    // an int.
    EXPECT_EQ(LTFormatInteger(-2147483647 - 1), "-2,147,483,648");
}

TEST(CoreFunctions, PseudoUrlSchemesAreCaseSensitive) {
    EXPECT_TRUE(LTIsBundleURL("bundle://Smilies.bundle/smile.png"));
    EXPECT_FALSE(LTIsBundleURL("Bundle://Smilies.bundle/smile.png"));
    EXPECT_FALSE(LTIsBundleURL("documents://avatar.png"));
    EXPECT_TRUE(LTIsDocumentsURL("documents://avatar.png"));
    EXPECT_FALSE(LTIsDocumentsURL("DOCUMENTS://avatar.png"));
}

TEST(CoreFunctions, ResourcePathsStayInsideTheirFolder) {
    const std::string bundle = Bundle::main().resourcePath();
    const std::string documents = Paths::documentsDirectory();
    EXPECT_EQ(LTPathForBundleResource("Smilies.bundle/smile.png"), bundle + "/Smilies.bundle/smile.png");
    EXPECT_EQ(LTPathForDocumentsResource("avatars/1.png"), documents + "/avatars/1.png");
    // Names that merely contain dots are ordinary names.
    EXPECT_EQ(LTPathForBundleResource("a..b/...png"), bundle + "/a..b/...png");
    // Escapes are looked through when a path is checked, but an accepted path comes back as
    // written, with "%20" left in place.
    EXPECT_EQ(LTPathForDocumentsResource("my%20photo.png"), documents + "/my%20photo.png");

    // Escaped separators and dots count like plain ones: "%2F" is a slash, "%5c" a backslash,
    // "%2e" a dot. Even "a/..", which only leads back to the folder itself, is refused.
    const char* escapes[] = {
        "../secret",          "Smilies.bundle/../../secret", "..",
        "/etc/passwd",        "a%2F..%2F..%2Fsecret",        "%2e%2e/secret",
        "%2E%2E%2fsecret",    "a%5c..%5csecret",             "a/..",
        "a\\..\\secret%2f",   "%2Fetc/passwd",
    };
    for (const char* path : escapes) {
        EXPECT_EQ(LTPathForBundleResource(path), "") << path;
        EXPECT_EQ(LTPathForDocumentsResource(path), "") << path;
    }
    // The length of 10 is given because a plain C string would end at the NUL and test only "a".
    EXPECT_EQ(LTPathForBundleResource(std::string_view("a\0/../../b", 10)), "");
}

TEST(CoreFunctions, RectanglesShrinkByInsetsAndContraction) {
    EXPECT_EQ(LTRectInset(CGRectMake(0, 0, 100, 50), UIEdgeInsetsMake(5, 5, 5, 5)), CGRectMake(5, 5, 90, 40));
    // Insets run top, left, bottom, right: x is 10+2, y is 20+1, the width 100-2-4 and the height
    // 50-1-3.
    EXPECT_EQ(LTRectInset(CGRectMake(10, 20, 100, 50), UIEdgeInsetsMake(1, 2, 3, 4)), CGRectMake(12, 21, 94, 46));
    EXPECT_EQ(LTRectContract(CGRectMake(10, 20, 100, 50), 30, 5), CGRectMake(10, 20, 70, 45));
}

TEST(CoreFunctions, NonRetainingCollectionsDoNotKeepTheirElements) {
    auto array = LTCreateNonRetainingArray();
    auto dictionary = LTCreateNonRetainingDictionary();
    Ref<Object> element = make<Object>();
    array.push_back(element);
    dictionary["key"] = element;
    EXPECT_EQ(array[0].lock(), element);
    // This drops the last strong reference, since the one lock() returned above ended with its
    // statement.
    element.reset();
    EXPECT_EQ(array[0].lock(), nullptr);
    EXPECT_EQ(dictionary["key"].lock(), nullptr);
}
