/*
 * Checks the helpers that send a message, given as a member pointer, to one object or to each
 * element of a list. Listener records what it was told in a string, so a test can read off who was
 * reached and in what order. The lists mix in plain Objects, which cannot answer Listener's
 * members, to show that they are passed over or yield an empty result. Further cases cover lists
 * that change during the walk, weak links, searches in records and the adding of non-empty
 * strings.
 */
#include "lattice/core/LTCollectionAdditions.h"
#include "lattice/core/LTObjectAdditions.h"

#include <gtest/gtest.h>

#include <string>

using namespace zd;

namespace {

class Listener : public Object {
public:
    std::string heard;
    // Not owned. When set, hear() takes this listener out of that list, which changes the list
    // while perform() is working through it.
    std::vector<Ref<Object>>* listToLeave = nullptr;

    void hear(std::string what) {
        heard += what;
        if (listToLeave) std::erase(*listToLeave, self());
    }
    void hearThree(std::string a, int b, char c) { heard += a + std::to_string(b) + c; }
    bool isNamed(const std::string& name) { return heard == name; }
    Ref<Object> buddy() { return buddy_; }
    // Joins its arguments as digits, so an argument lost or out of order would show in the result.
    std::string seven(int a, int b, int c, int d, int e, int f, int g) {
        return std::to_string(a) + std::to_string(b) + std::to_string(c) + std::to_string(d) + std::to_string(e) +
               std::to_string(f) + std::to_string(g);
    }
    void nothing(int) {}

    Ref<Object> buddy_;
};

// Adds nothing; it exists so that a search by class can tell a subclass from its base.
class Loud : public Listener {};

} // namespace

TEST(CollectionAdditions, PerformReachesOnlyElementsThatAnswerAndSurvivesRemoval) {
    auto first = make<Listener>();
    auto second = make<Loud>();
    std::vector<Ref<Object>> list{first, make<Object>(), second};
    // The first listener leaves the list while being told; the copy taken
    // at the start still reaches the second.
    first->listToLeave = &list;
    perform(list, &Listener::hear, std::string("hi"));
    EXPECT_EQ(first->heard, "hi");
    EXPECT_EQ(second->heard, "hi");
    // Three elements less the first listener, which removed itself.
    EXPECT_EQ(list.size(), 2u);

    perform(list, &Listener::hearThree, std::string("a"), 1, 'c');
    // The text is added to the earlier "hi": "a", then 1 as "1", then 'c'. The plain Object still
    // in the list is skipped.
    EXPECT_EQ(second->heard, "hia1c");
}

TEST(CollectionAdditions, PerformOverWeakLinksSkipsElementsThatAreGone) {
    auto kept = make<Listener>();
    std::vector<Weak<Object>> links{kept};
    {
        // The list holds only a weak link, so this listener dies at the end of the block and
        // leaves an expired link behind.
        auto gone = make<Listener>();
        links.push_back(gone);
    }
    perform(links, &Listener::hear, std::string("x"));
    EXPECT_EQ(kept->heard, "x");
}

namespace {

// Grows the list it stands in while that list is being walked, but only once `list` is set.
class Joiner : public Listener {
public:
    std::vector<Ref<Joiner>>* list = nullptr;
    void bringAFriend() {
        if (list) list->push_back(make<Joiner>());
    }
};

} // namespace

TEST(CollectionAdditions, WalkingAListThatChangesIsAnError) {
    std::vector<Ref<Listener>> list{make<Listener>(), make<Listener>()};
    makeObjectsPerformSelector(list, &Listener::hearThree, std::string("b"), 2, 'd');
    EXPECT_EQ(list[0]->heard, "b2d");
    EXPECT_EQ(list[1]->heard, "b2d");

    // An element that adds to the list being walked would otherwise leave
    // the walk reading freed memory.
    std::vector<Ref<Joiner>> joiners{make<Joiner>(), make<Joiner>()};
    // Only the first joiner gets the list, so the change happens at the first element, with
    // another still to visit.
    joiners[0]->list = &joiners;
    EXPECT_THROW(makeObjectsPerformSelector(joiners, &Joiner::bringAFriend), std::logic_error);
}

TEST(CollectionAdditions, SearchesFindTheFirstMatch) {
    auto plain = make<Listener>();
    auto loud = make<Loud>(), louder = make<Loud>();
    plain->heard = "plain";
    loud->heard = "loud";
    std::vector<Ref<Object>> list{make<Object>(), plain, loud, louder};
    EXPECT_EQ(objectWithClass<Loud>(list), loud);
    EXPECT_EQ(objectWithClass<Listener>(list), plain); // a subclass counts, but order decides
    EXPECT_TRUE(containsObject(list, std::string("loud"), &Listener::isNamed));
    // `louder` has heard nothing and the plain Object cannot be asked, so no element matches.
    EXPECT_FALSE(containsObject(list, std::string("quiet"), &Listener::isNamed));

    Array records{Value(Dictionary{{"id", 1}, {"name", "a"}}), Value("not a record"),
                  Value(Dictionary{{"id", 2}, {"name", "b"}}), Value(Dictionary{{"id", 2}, {"name", "c"}})};
    ASSERT_NE(objectWithValue(records, Value(2), "id"), nullptr);
    // Two records have the id 2; the earlier one, "b", is found, and the string between the
    // records does not disturb the search.
    EXPECT_EQ((*objectWithValue(records, Value(2), "id"))["name"].string(), "b");
    EXPECT_EQ(objectWithValue(records, Value(3), "id"), nullptr);
    // Looking for a null value does not match records that lack the key.
    EXPECT_EQ(objectWithValue(records, Value(), "missing"), nullptr);
}

TEST(CollectionAdditions, MappingKeepsOneResultPerElement) {
    auto withBuddy = make<Listener>(), alone = make<Listener>();
    withBuddy->buddy_ = make<Object>();
    std::vector<Ref<Object>> list{withBuddy, alone, make<Object>()};
    std::vector<Ref<Object>> buddies = arrayByPerformingSelector(list, &Listener::buddy);
    ASSERT_EQ(buddies.size(), 3u);
    EXPECT_EQ(buddies[0], withBuddy->buddy_);
    // `alone` answers with its null buddy, while the plain Object below cannot answer at all; both
    // leave a null in their place, so results line up with elements.
    EXPECT_EQ(buddies[1], nullptr);
    EXPECT_EQ(buddies[2], nullptr);
}

TEST(CollectionAdditions, OnlyStringsWithTextAreAdded) {
    Array list;
    Dictionary dictionary;
    for (const Value& value : {Value("a"), Value(""), Value(), Value(3)}) {
        addNonEmptyString(list, value);
        // The key is built from the sizes before the call: "a" goes in under "k1", and the later
        // values are offered under "k2". A wrongly accepted one would therefore raise the
        // dictionary's size to 2 instead of replacing "a".
        setNonEmptyString(dictionary, value, "k" + std::to_string(list.size() + dictionary.size()));
    }
    EXPECT_EQ(list, (Array{Value("a")}));
    EXPECT_EQ(dictionary.size(), 1u);
}

TEST(ObjectAdditions, MessagesWithManyArgumentsReachOnlyReceiversThatAnswer) {
    // Declared as Ref<Object> so that the class must be found at run time.
    Ref<Object> listener = make<Listener>();
    EXPECT_EQ(performSelector(listener, &Listener::seven, 1, 2, 3, 4, 5, 6, 7), "1234567");
    EXPECT_TRUE(performSelector(listener, &Listener::nothing, 1));
    Ref<Object> stranger = make<Object>();
    EXPECT_EQ(performSelector(stranger, &Listener::seven, 1, 2, 3, 4, 5, 6, 7), std::nullopt);
    EXPECT_FALSE(performSelector(stranger, &Listener::nothing, 1));
    // A null receiver is answered like one of the wrong class, with false.
    EXPECT_FALSE(performSelector(Ref<Object>(), &Listener::nothing, 1));
}
