/*
 * Tests single patterns below the level of the map. Text is compiled into literal and wildcard
 * parts, a parsed URL is matched against them, and the values found are converted into arguments
 * for an initialiser; generator patterns go the other way, from an object's properties to a URL.
 * The order is fixed: set the URL and selector, compile, then match or create. Compiling with a
 * class also settles the selector, so the tests register their classes first.
 */
#include "lattice/navigator/LTParsedURL.h"
#include "lattice/navigator/LTURLGeneratorPattern.h"
#include "lattice/navigator/LTURLNavigatorPattern.h"
#include "lattice/navigator/tests/ScreenFixtures.h"

#include <gtest/gtest.h>

using namespace zd;
using zd::test::Screen;

namespace {

// setURL and setSelector come before compile, which picks a selector when none was given and ties
// the wildcards to its parameters. The defaults leave the target empty, which is enough for tests
// of matching and specificity.
Ref<LTURLNavigatorPattern> compiled(const std::string& text, LTURLTarget target = {},
                                    LTNavigationMode mode = LTNavigationMode::Create, std::string selector = {}) {
    auto pattern = make<LTURLNavigatorPattern>(std::move(target), mode);
    pattern->setURL(text);
    pattern->setSelector(std::move(selector));
    pattern->compile();
    return pattern;
}

// Creates without calling matchURL, so the caller has to pass a URL that fits the pattern. Null
// can mean that the URL did not parse, that nothing was created, or that the object is no T.
template <typename T = Screen>
Ref<T> open(const LTURLNavigatorPattern& pattern, const std::string& URL, const Dictionary* query = nullptr) {
    std::optional<LTParsedURL> parsed = LTParsedURL::parse(URL);
    if (!parsed) return nullptr;
    return cast<T>(pattern.createObjectFromURL(*parsed, query));
}

} // namespace

TEST(URLPattern, PartsAreLiteralsOrWildcardsAndScoreSpecificity) {
    struct Case {
        const char* text;
        bool wildcard;
        const char* name;
    };
    // Only text with both parentheses is a wildcard; a lone "(" or "x)" stays a literal with its
    // punctuation. A colon at the end is dropped from the name, except in "(:)", where it is the
    // whole name.
    const Case cases[] = {
        {"home", false, "home"},
        {"(initWithThreadID:)", true, "initWithThreadID"},
        {"(initWithThreadID)", true, "initWithThreadID"},
        {"(x)", true, "x"},
        {"(:)", true, ":"},
        {"()", true, ""},
        {"(", false, "("},
        {"x)", false, "x)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new pattern for each case, because parseText adds the score of its part to the pattern
        // and the check below expects exactly 1 or 2.
        LTURLPattern pattern;
        Ref<LTURLPatternText> part = pattern.parseText(c.text);
        auto wildcard = cast<LTURLWildcard>(part);
        // Stops here on the wrong kind of part, as the next line would then read a name through a
        // failed cast.
        ASSERT_EQ(wildcard != nullptr, c.wildcard);
        EXPECT_EQ(wildcard ? wildcard->name() : cast<LTURLLiteral>(part)->name(), c.name);
        EXPECT_EQ(pattern.specificity(), c.wildcard ? 1 : 2);
    }

    // The literal a counts 2 and (x) counts 1. In the five-point pattern below, (p) and (f) add 1
    // each and the query key page adds nothing.
    EXPECT_EQ(compiled("zd://a/(x)")->specificity(), 3);
    EXPECT_EQ(compiled("zd://a/b")->specificity(), 4);
    EXPECT_EQ(compiled("zd://a/(x)?page=(p)#(f)")->specificity(), 5);
    // The more specific pattern compares as less, so an ascending sort puts it first.
    EXPECT_EQ(compiled("zd://a/b")->compareSpecificity(*compiled("zd://a/(x)")), std::weak_ordering::less);
    // The place of a wildcard does not count: 2 + 1 and 1 + 2 are equivalent.
    EXPECT_EQ(compiled("zd://a/(x)")->compareSpecificity(*compiled("zd://(y)/b")), std::weak_ordering::equivalent);
}

TEST(URLPattern, MatchesSchemeHostAndPathButNeverTheQuery) {
    struct Case {
        const char* pattern;
        const char* URL;
        bool matches;
    };
    const Case cases[] = {
        {"zd://home", "zd://home", true},
        {"zd://home", "zd://home/", true},
        {"zd://home", "zd://home/x", false},
        {"zd://home", "zd://home#f", false},
        {"zd://home", "zd://Home", false},
        {"zd://home", "http://home", false},
        {"zd://home", "zd:home", false},
        {"zd://home", "zd://home?x=1", true},
        {"zd://a/(x)", "zd://a/b", true},
        {"zd://a/(x)", "zd://a", false},
        {"zd://a/(x)", "zd://a/b/c", false},
        {"zd://a/(x)", "zd://a//b/", true},
        {"zd://a/b", "zd://a/%62", true},
        {"zd://a#(f)", "zd://a#edit", true},
        {"zd://a#(f)", "zd://a#", true},
        {"zd://a#(f)", "zd://a", false},
        {"zd://a#edit", "zd://a#view", false},
        {"zd://PMs/(initWithPMID:)", "zd://PMs/3", true},
        {"zd://poll-17/(initWithThreadID:)", "zd://poll-17/4", true},
        {"zd://poll-17/(initWithThreadID:)", "zd://poll-18/4", false},
        {"not a pattern", "zd://home", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.URL);
        std::optional<LTParsedURL> URL = LTParsedURL::parse(c.URL);
        ASSERT_TRUE(URL);
        EXPECT_EQ(compiled(c.pattern)->matchURL(*URL), c.matches);
    }
    EXPECT_FALSE(LTParsedURL::parse("zd://a/%zz")) << "an escape that does not decode names nothing";
    // C3 is proper hexadecimal but only the first byte of a two-byte UTF-8 character, so the URL
    // as a whole is refused.
    EXPECT_FALSE(LTParsedURL::parse("zd://a/%C3"));
}

TEST(URLPattern, SelectorComesFromTheWildcardsWhenTheClassAnswersIt) {
    test::registerScreen("DeduceOne", "initWithThreadID:");
    test::registerScreen("DeduceQuery", "initWithThreadID:query:");
    // Goes to the registry directly and offers init alone, so this class answers neither a
    // wildcard's selector nor the default one.
    ClassRegistry::shared().registerInitializer("DeduceNothing", "init", [] { return make<Screen>("x", "init"); });

    struct Case {
        const char* pattern;
        const char* className;
        const char* selector;
        int argumentCount;
    };
    const Case cases[] = {
        {"zd://t/(initWithThreadID:)", "DeduceOne", "initWithThreadID:", 1},
        {"zd://t/(initWithThreadID:)", "DeduceQuery", "initWithThreadID:query:", 2},
        {"zd://t", "DeduceOne", "initWithNavigatorURL:query:", 2},
        {"zd://t", "DeduceNothing", "", 0},
        {"zd://t/(initWithThreadID:)", "DeduceNothing", "", 0},
        {"zd://t/()", "DeduceOne", "initWithNavigatorURL:query:", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.className);
        Ref<LTURLNavigatorPattern> pattern = compiled(c.pattern, c.className);
        EXPECT_EQ(pattern->selector(), c.selector);
        EXPECT_EQ(pattern->argumentCount(), c.argumentCount);
    }

    // A wildcard that names no parameter takes no value.
    Ref<LTURLNavigatorPattern> pattern = compiled("zd://t/(other)", "DeduceOne", LTNavigationMode::Create,
                                                  "initWithThreadID:");
    // path()[0] is the host t, so the wildcard is at index 1. Its name is not part of
    // initWithThreadID:, so the 5 is matched but handed to no parameter.
    EXPECT_EQ(cast<LTURLWildcard>(pattern->path()[1])->argIndex(), LTURLWildcard::NotFound);
    Ref<Screen> screen = open(*pattern, "zd://t/5");
    ASSERT_TRUE(screen);
    // The screen is made all the same, with null for the argument that got no value.
    EXPECT_TRUE(screen->arguments.at(0).isNull());
    // Without an initialiser of its own the class is made plainly.
    EXPECT_EQ(open(*compiled("zd://t/(initWithThreadID:)", "DeduceNothing"), "zd://t/5")->selector, "init");
}

namespace {

// Keeps its argument after the conversion from text, so that a test can compare the result.
class TypedScreen : public Object {
public:
    Value value;
};

// The lambda's parameter type T decides how the text of a URL is converted. All the initialisers
// belong to the one class TypedScreen and are told apart by selector.
template <typename T> void registerTyped(const std::string& selector) {
    ClassRegistry::shared().registerInitializer("TypedScreen", selector, [](T argument) {
        auto screen = make<TypedScreen>();
        screen->value = Value(argument);
        return screen;
    });
}

} // namespace

TEST(URLPattern, TypesPathTextByTheParameterAndRefusesWhatDoesNotFit) {
    registerTyped<int>("initWithInt:");
    registerTyped<std::int64_t>("initWithLong:");
    registerTyped<double>("initWithDouble:");
    registerTyped<bool>("initWithFlag:");
    registerTyped<std::string>("initWithName:");

    struct Case {
        const char* URL;
        Value expected; // null: nothing is created
    };
    // The whole text has to fit the type, and nothing is cut off or wrapped: 2147483647 passes and
    // 2147483648 is refused, as are 12abc and %2012, which decodes to a space and 12. Decoding
    // comes first, so %31%32 is 12. For doubles, nan, inf and the overflowing 1e999 are refused.
    // Flags take words in either case or a digit, but not "maybe".
    const Case cases[] = {
        {"zd://int/123", Value(123)},
        {"zd://int/-5", Value(-5)},
        {"zd://int/+7", Value(7)},
        {"zd://int/007", Value(7)},
        {"zd://int/%31%32", Value(12)},
        {"zd://int/2147483647", Value(2147483647)},
        {"zd://int/2147483648", Value()},
        {"zd://int/-2147483649", Value()},
        {"zd://int/12abc", Value()},
        {"zd://int/7--1", Value()},
        {"zd://int/%2012", Value()},
        {"zd://int/1.5", Value()},
        {"zd://long/9223372036854775807", Value(9223372036854775807LL)},
        {"zd://long/9223372036854775808", Value()},
        {"zd://double/1e3", Value(1000.0)},
        {"zd://double/-0.25", Value(-0.25)},
        {"zd://double/nan", Value()},
        {"zd://double/inf", Value()},
        {"zd://double/1e999", Value()},
        {"zd://flag/yes", Value(true)},
        {"zd://flag/FALSE", Value(false)},
        {"zd://flag/1", Value(true)},
        {"zd://flag/maybe", Value()},
        {"zd://name/caf%C3%A9", Value("café")},
        {"zd://name/7--1", Value("7--1")},
        {"zd://name/a%2Fb", Value("a/b")},
    };
    auto intPattern = compiled("zd://int/(initWithInt:)", "TypedScreen");
    auto longPattern = compiled("zd://long/(initWithLong:)", "TypedScreen");
    auto doublePattern = compiled("zd://double/(initWithDouble:)", "TypedScreen");
    auto flagPattern = compiled("zd://flag/(initWithFlag:)", "TypedScreen");
    // A path is split before it is decoded, so a%2Fb stays one part for this wildcard and arrives
    // as "a/b".
    auto namePattern = compiled("zd://name/(initWithName:)", "TypedScreen");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.URL);
        std::optional<LTParsedURL> URL = LTParsedURL::parse(c.URL);
        ASSERT_TRUE(URL);
        const LTURLNavigatorPattern* pattern = nullptr;
        // The hosts differ, so a URL fits one candidate at most. The raw pointer outlives the
        // loop's list because the five variables above own the patterns.
        for (const auto& candidate : {intPattern, longPattern, doublePattern, flagPattern, namePattern})
            if (candidate->matchURL(*URL)) pattern = candidate.get();
        ASSERT_NE(pattern, nullptr);
        auto screen = cast<TypedScreen>(pattern->createObjectFromURL(*URL, nullptr));
        if (c.expected.isNull()) {
            // The message is evaluated only if the check fails, and then screen is not null.
            EXPECT_EQ(screen, nullptr) << screen->value.description();
        } else {
            ASSERT_TRUE(screen);
            EXPECT_EQ(screen->value, c.expected);
        }
    }

    // Empty values come from the query and the fragment: text takes them,
    // numbers refuse them.
    auto empty = open<TypedScreen>(*compiled("zd://q?n=(initWithName:)", "TypedScreen"), "zd://q?n=");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->value, Value(""));
    EXPECT_EQ(open<TypedScreen>(*compiled("zd://q?n=(initWithInt:)", "TypedScreen"), "zd://q?n="), nullptr);
    // The URL has a fragment, though an empty one, so there is a value to convert, and an empty
    // text is no int.
    EXPECT_EQ(open<TypedScreen>(*compiled("zd://q#(initWithInt:)", "TypedScreen"), "zd://q#"), nullptr);
}

TEST(URLPattern, UnnamedQueryPairsReachOnlyAnUnfilledLastParameter) {
    test::registerScreen("QueryThread", "initWithThreadID:query:");
    test::registerScreen("PlainThread", "initWithThreadID:");
    test::registerScreen("QueryPhoto", "initWithQuery:");
    // Plays the part of the query that an action brings along. It shares the key title with the
    // first URL, which shows whose value wins.
    Dictionary given{{"title", "From the action"}, {"page", "2"}};

    // The wildcard fills the first parameter with 5 and leaves query: free, so that one gets the
    // merged pairs: page from given, search from the URL, and title from the URL, which wins over
    // given.
    Ref<Screen> thread = open(*compiled("zd://t/(initWithThreadID:)", "QueryThread"),
                              "zd://t/5?title=From%20the%20URL&search=x", &given);
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread->arguments.at(0), Value("5"));
    EXPECT_EQ(thread->arguments.at(1),
              Value(Dictionary{{"title", "From the URL"}, {"page", "2"}, {"search", "x"}}));

    // The only parameter is also the last and already holds the 5, so search=x and the given pairs
    // are dropped and the screen is still made.
    Ref<Screen> plain = open(*compiled("zd://t/(initWithThreadID:)", "PlainThread"), "zd://t/5?search=x", &given);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->arguments, std::vector<Value>{Value("5")});

    // Named query values fill their own parameter.
    Ref<Screen> named = open(*compiled("zd://t?id=(initWithThreadID:)", "QueryThread"), "zd://t?id=9&x=1");
    ASSERT_TRUE(named);
    // The pattern uses up id for the first parameter, so only x is left for the dictionary.
    EXPECT_EQ(named->arguments, (std::vector<Value>{Value("9"), Value(Dictionary{{"x", "1"}})}));

    // Without wildcards the URL parameter stays empty and the query is merged.
    Ref<Screen> home = open(*compiled("zd://home", "QueryThread"), "zd://home?a=1", &given);
    ASSERT_TRUE(home);
    EXPECT_EQ(home->selector, "initWithNavigatorURL:query:");
    EXPECT_TRUE(home->arguments.at(0).isNull());
    EXPECT_EQ(home->arguments.at(1), Value(Dictionary{{"title", "From the action"}, {"page", "2"}, {"a", "1"}}));
    // With no pairs from either side the last argument is null and not an empty dictionary.
    Ref<Screen> bare = open(*compiled("zd://home", "QueryThread"), "zd://home");
    EXPECT_TRUE(bare->arguments.at(1).isNull());

    // The single parameter is the last one and no wildcard fills it, so it takes the merged pairs.
    // The selector is given because there is no wildcard to take it from.
    Ref<Screen> photo = open(*compiled("zd://photoView", "QueryPhoto", LTNavigationMode::Create, "initWithQuery:"),
                             "zd://photoView?index=3", &given);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->arguments.at(0), Value(Dictionary{{"title", "From the action"}, {"page", "2"}, {"index", "3"}}));
}

namespace {

// Its ID is 12 against 7 for Post, so a generated URL shows which of the two objects was read.
class Author : public Object {
public:
    std::int64_t userID() const { return 12; }
};

class Post : public Object {
public:
    int userID() const { return 7; }
    std::string name() const { return "x"; }
    double score() const { return 1.5; }
    bool sticky() const { return true; }
    // Makes a new Author at each call, and the returned reference is what keeps it alive while its
    // properties are read.
    Ref<Author> author() const { return make<Author>(); }
};

} // namespace

TEST(URLPattern, GeneratorPatternsBuildURLsFromExportedProperties) {
    // Author needs its own export, because the second step of (author.userID) looks for userID on
    // the author.
    LTURLExports::shared().exportClass<Author>("GeneratedAuthor").property("userID", &Author::userID);
    LTURLExports::shared()
        .exportClass<Post>("GeneratedPost")
        .property("userID", &Post::userID)
        .property("name", &Post::name)
        .property("score", &Post::score)
        .property("sticky", &Post::sticky)
        .property("author", &Post::author);
    // The type follows from the exported method's return type: an int is Integer and a string is
    // Object. A name that was not exported gives None.
    EXPECT_EQ(LTURLArgumentTypeForProperty("GeneratedPost", "userID"), LTURLArgumentType::Integer);
    EXPECT_EQ(LTURLArgumentTypeForProperty("GeneratedPost", "name"), LTURLArgumentType::Object);
    EXPECT_EQ(LTURLArgumentTypeForProperty("GeneratedPost", "missing"), LTURLArgumentType::None);

    struct Case {
        const char* pattern;
        const char* expected;
    };
    // A dotted name is followed step by step, from the post to its author and then to 12. Doubles
    // are written with six decimals and true as 1. A missing property leaves its place empty but
    // keeps the slash before it.
    const Case cases[] = {
        {"zd://user/(userID)/(name)", "zd://user/7/x"},
        {"zd://post/(author.userID)", "zd://post/12"},
        {"zd://post?score=(score)&sticky=(sticky)", "zd://post?score=1.500000&sticky=1"},
        {"zd://post/(missing)", "zd://post/"},
    };
    auto post = make<Post>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // Takes the exported name, not the C++ one, since the properties are found under it.
        LTURLGeneratorPattern pattern("GeneratedPost");
        pattern.setURL(c.pattern);
        pattern.compile();
        EXPECT_EQ(pattern.generateURLFromObject(post), c.expected);
    }
}
