/*
 * Checks a registry that maps a class name and a colon-separated selector to a callable, so that
 * objects can be made and methods called from names and loosely typed arguments. The parameter
 * types of each registered callable decide which arguments it accepts; create and perform convert
 * the arguments, then run the callable. A refusal gives a null result and fills in the Error
 * passed by the caller. The cases cover both successful conversions and each kind of refusal, and
 * every test builds its own registry, so no registrations carry over.
 */
#include "platform/foundation/ClassRegistry.h"

#include <gtest/gtest.h>

using namespace zd;

namespace {

// Keeps what an initialiser was handed, so a test can read the converted arguments back. This one
// type stands behind several registered names: the name looked up is only a key and need not match
// the C++ class.
class Screen : public Object {
public:
    std::string forumID;
    std::int64_t page = 0;
    Dictionary query;
    Ref<Object> target;
};

// Each colon in a selector stands for one parameter of its callable, so "init" takes none and
// "initWithForumID:page:query:" takes three.
ClassRegistry makeRegistry() {
    ClassRegistry registry;
    registry.registerInitializer("ForumTableViewController", "init", [] { return make<Screen>(); });
    registry.registerInitializer("ForumTableViewController", "initWithForumID:", [](std::string forumID) {
        auto screen = make<Screen>();
        screen->forumID = forumID;
        return screen;
    });
    // The kinds follow from the parameter types in order: std::string gives String, std::int64_t
    // gives Integer and Dictionary gives Value. A Dictionary is thus not told apart from other
    // values by its kind alone.
    registry.registerInitializer("ForumTableViewController", "initWithForumID:page:query:",
                                 [](std::string forumID, std::int64_t page, Dictionary query) {
                                     auto screen = make<Screen>();
                                     screen->forumID = forumID;
                                     screen->page = page;
                                     screen->query = std::move(query);
                                     return screen;
                                 });
    // A Ref<Object> parameter takes an object argument, not a Value; passing a Value here is
    // refused as the wrong kind.
    registry.registerInitializer("PostViewController", "initWithTarget:", [](Ref<Object> target) {
        auto screen = make<Screen>();
        screen->target = target;
        return screen;
    });
    return registry;
}

} // namespace

TEST(ClassRegistry, MakesObjectsByNameConvertingArguments) {
    ClassRegistry registry = makeRegistry();
    // create returns a general object reference, so the result is cast before its fields are read.
    // The assertion ends the test before a null result could be dereferenced.
    auto plain = cast<Screen>(registry.create("ForumTableViewController", "init"));
    ASSERT_TRUE(plain);

    auto byId = cast<Screen>(registry.create("ForumTableViewController", "initWithForumID:", {Value(12)}));
    ASSERT_TRUE(byId);
    EXPECT_EQ(byId->forumID, "12") << "a number read as the string the initialiser takes";

    // Conversion works towards the parameter: the page arrives as the text "3" and is stored as
    // the integer 3, while the dictionary passes through with its entries intact.
    auto full = cast<Screen>(registry.create("ForumTableViewController", "initWithForumID:page:query:",
                                             {Value("7"), Value("3"), Value(Dictionary{{"q", "x"}})}));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->page, 3);
    EXPECT_EQ(full->query["q"], Value("x"));

    auto target = make<Object>();
    auto withTarget = cast<Screen>(registry.create("PostViewController", "initWithTarget:", {target}));
    ASSERT_TRUE(withTarget);
    EXPECT_EQ(withTarget->target, target);

    EXPECT_TRUE(registry.hasInitializer("ForumTableViewController", "initWithForumID:"));
    EXPECT_EQ(*registry.argumentKinds("ForumTableViewController", "initWithForumID:page:query:"),
              (std::vector{ClassRegistry::ArgumentKind::String, ClassRegistry::ArgumentKind::Integer,
                           ClassRegistry::ArgumentKind::Value}));
}

TEST(ClassRegistry, ReportsWhatCannotBeMade) {
    ClassRegistry registry = makeRegistry();
    struct Case {
        std::string className, selector;
        std::vector<ClassRegistry::Argument> arguments;
        int code;
    };
    // Each row gets one step further than a simpler mistake would: an unknown class, a known class
    // with an unknown selector, too few arguments, then the right count with the wrong kind. A
    // number can be read as a string, but a list or an object cannot.
    const Case cases[] = {
        {"NoSuchController", "init", {}, ClassRegistry::UnknownClass},
        {"ForumTableViewController", "initWithThreadID:", {Value("1")}, ClassRegistry::UnknownInitializer},
        {"ForumTableViewController", "initWithForumID:", {}, ClassRegistry::WrongArgumentCount},
        {"ForumTableViewController", "initWithForumID:", {Value(Array{Value(1)})}, ClassRegistry::WrongArgumentKind},
        {"ForumTableViewController", "initWithForumID:", {make<Object>()}, ClassRegistry::WrongArgumentKind},
        {"PostViewController", "initWithTarget:", {Value("not an object")}, ClassRegistry::WrongArgumentKind},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className + " " + c.selector);
        // Starts with an empty domain and code 0, so the checks below pass only if create filled
        // the error in.
        Error error("", 0);
        EXPECT_EQ(registry.create(c.className, c.selector, c.arguments, &error), nullptr);
        EXPECT_EQ(error.domain(), ClassRegistry::ErrorDomain);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_FALSE(error.localizedDescription().empty());
    }
    // The selector has two colons but the callable one parameter. The mismatch throws at
    // registration, so it cannot wait to surface in a later create.
    EXPECT_THROW(registry.registerInitializer("X", "initWithA:b:", [](std::string) { return make<Object>(); }),
                 std::logic_error);
}

TEST(ClassRegistry, RefusesArgumentsTheParameterCannotHold) {
    // Kinds read from the parameters must not turn a wrong argument into a
    // different screen: an id beyond int, or a list where a dictionary goes.
    ClassRegistry registry;
    // The narrow int parameter matters: the registry has to check the range before converting,
    // since the callable itself only ever sees an int.
    registry.registerInitializer("ThreadTableViewController", "initWithThreadID:", [](int threadID) {
        auto screen = make<Screen>();
        screen->page = threadID;
        return screen;
    });
    registry.registerInitializer("SearchController", "initWithQuery:", [](Dictionary query) {
        auto screen = make<Screen>();
        screen->query = std::move(query);
        return screen;
    });
    registry.registerInitializer("ListController", "initWithItems:", [](Array items) {
        auto screen = make<Screen>();
        screen->page = static_cast<std::int64_t>(items.size());
        return screen;
    });
    struct Case {
        std::string className, selector;
        ClassRegistry::Argument argument;
    };
    // Cut to 32 bits, 4294967297 would become 1 and -3000000000 would become 1294967296, both
    // plausible thread numbers. The other rows have kinds that suit Value in general but not the
    // container the parameter asks for.
    const Case refused[] = {
        {"ThreadTableViewController", "initWithThreadID:", Value("4294967297")},
        {"ThreadTableViewController", "initWithThreadID:", Value(static_cast<long long>(-3000000000LL))},
        {"SearchController", "initWithQuery:", Value(Array{Value(1)})},
        {"SearchController", "initWithQuery:", Value("q=x")},
        {"ListController", "initWithItems:", Value(Dictionary{{"a", 1}})},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.className);
        Error error("", 0);
        EXPECT_EQ(registry.create(c.className, c.selector, {c.argument}, &error), nullptr);
        EXPECT_EQ(error.code(), ClassRegistry::WrongArgumentKind);
        // The message counts arguments from 1, so the first and only argument is named "Argument
        // 1".
        EXPECT_NE(error.localizedDescription().find("Argument 1"), std::string::npos) << error.localizedDescription();
    }
    // The largest int is still accepted, even as text, so the upper limit is inclusive.
    auto fits = cast<Screen>(registry.create("ThreadTableViewController", "initWithThreadID:", {Value("2147483647")}));
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->page, 2147483647);
    EXPECT_TRUE(registry.create("SearchController", "initWithQuery:", {Value()})) << "nothing reads as empty";
    EXPECT_TRUE(registry.create("ListController", "initWithItems:", {Value(Array{Value(1)})}));
}

namespace {

// Offers three shapes of method to register: one returning nothing, one returning an object, and a
// const one with two parameters.
class ThreadScreen : public Object {
public:
    void refresh() { ++refreshes; }
    // Returning the receiver itself lets the test compare the result of perform with the object it
    // passed in.
    Ref<Object> showLikes(int postID) {
        likedPost = postID;
        return self();
    }
    void jump(std::string text, bool animated) const { (void)text, (void)animated; }
    int refreshes = 0;
    int likedPost = 0;
};

class OtherScreen : public Object {};

} // namespace

TEST(ClassRegistry, CallsRegisteredMethodsOnTheirReceivers) {
    ClassRegistry registry;
    // The receiver type comes from the member pointer, ThreadScreen here, and not from the
    // registered class name.
    registry.registerMethod("ThreadTableViewController", "refresh", &ThreadScreen::refresh);
    registry.registerMethod("ThreadTableViewController", "otherLikesClicked:", &ThreadScreen::showLikes);
    registry.registerMethod("ThreadTableViewController", "jumpTo:animated:", &ThreadScreen::jump);
    auto screen = make<ThreadScreen>();

    // A method that returns nothing also gives null, so null alone does not mean failure; a caller
    // has to look at the error to tell the two apart.
    EXPECT_EQ(registry.perform(screen, "ThreadTableViewController", "refresh"), nullptr);
    EXPECT_EQ(screen->refreshes, 1);
    EXPECT_EQ(registry.perform(screen, "ThreadTableViewController", "otherLikesClicked:", {Value("42")}), screen);
    EXPECT_EQ(screen->likedPost, 42);
    EXPECT_TRUE(registry.hasMethod("ThreadTableViewController", "jumpTo:animated:"));
    EXPECT_EQ(registry.methodArgumentKinds("ThreadTableViewController", "jumpTo:animated:"),
              (std::vector{ClassRegistry::ArgumentKind::String, ClassRegistry::ArgumentKind::Bool}));
    EXPECT_FALSE(registry.hasInitializer("ThreadTableViewController", "refresh")) << "methods are not initialisers";

    struct Case {
        Ref<Object> receiver;
        const char* selector;
        std::vector<ClassRegistry::Argument> arguments;
        ClassRegistry::ErrorCode code;
    };
    // A null receiver is reported just like one of an unrelated type. The last row has the right
    // count, but 9999999999 does not fit the int parameter.
    const Case refused[] = {
        {screen, "dealloc", {}, ClassRegistry::UnknownMethod},
        {make<OtherScreen>(), "refresh", {}, ClassRegistry::WrongReceiver},
        {nullptr, "refresh", {}, ClassRegistry::WrongReceiver},
        {screen, "otherLikesClicked:", {}, ClassRegistry::WrongArgumentCount},
        {screen, "otherLikesClicked:", {Value("9999999999")}, ClassRegistry::WrongArgumentKind},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.selector);
        Error error("", 0);
        EXPECT_EQ(registry.perform(c.receiver, "ThreadTableViewController", c.selector, c.arguments, &error), nullptr);
        EXPECT_EQ(error.code(), c.code) << error.localizedDescription();
    }
    // Both values are unchanged since the successful calls, which shows that no refused call
    // reached its method.
    EXPECT_EQ(screen->refreshes, 1);
    EXPECT_EQ(screen->likedPost, 42);
}
