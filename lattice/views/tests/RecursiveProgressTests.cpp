// Nested progress ranges: a chain maps a report into its slices, values
// pass unclamped, and a child whose parent is gone reports nothing.
#include "lattice/views/LTRecursiveProgress.h"

#include <gtest/gtest.h>

#include <vector>

namespace zd {
namespace {

class Recorder : public LTRecursiveProgressDelegate {
public:
    void didSetProgress(float progress) override { values.push_back(progress); }
    std::vector<float> values;
};

TEST(RecursiveProgressTest, NestedSlicesMapIntoTheRootsRange) {
    struct Case {
        float first, last;     // the child's slice of the root
        float innerFirst, innerLast; // the grandchild's slice of the child
        float reported;
        float delivered;
    };
    const Case cases[] = {
        {0.5f, 1.0f, 0.0f, 0.5f, 1.0f, 0.75f},
        {0.5f, 1.0f, 0.0f, 0.5f, 0.0f, 0.5f},
        {0.0f, 0.5f, 0.5f, 1.0f, 0.5f, 0.375f},
        {0.5f, 1.0f, 0.0f, 0.5f, 2.0f, 1.0f},  // past the end: not clamped
        {0.0f, 1.0f, 0.0f, 1.0f, -1.0f, -1.0f}, // below the start either
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported);
        auto recorder = std::make_shared<Recorder>();
        Ref<LTRecursiveProgress> root = LTRecursiveProgress::progressWithDelegate(recorder);
        Ref<LTRecursiveProgress> child = LTRecursiveProgress::progressWithParent(root, c.first, c.last);
        Ref<LTRecursiveProgress> grandchild =
            LTRecursiveProgress::progressWithParent(child, c.innerFirst, c.innerLast);
        grandchild->setPercent(c.reported);
        ASSERT_EQ(recorder->values.size(), 1u);
        EXPECT_FLOAT_EQ(recorder->values[0], c.delivered);
        EXPECT_EQ(grandchild->percent(), 0);
    }
}

TEST(RecursiveProgressTest, ARootReportsItsOwnValue) {
    auto recorder = std::make_shared<Recorder>();
    Ref<LTRecursiveProgress> root = LTRecursiveProgress::progressWithDelegate(recorder);
    EXPECT_EQ(root->firstPercent(), 0);
    EXPECT_EQ(root->lastPercent(), 1);
    root->setPercent(0.3f);
    root->setPercent(1.5f);
    EXPECT_EQ(recorder->values, (std::vector<float>{0.3f, 1.5f}));
}

TEST(RecursiveProgressTest, AChildOutlivingItsParentReportsNothing) {
    auto recorder = std::make_shared<Recorder>();
    Ref<LTRecursiveProgress> root = LTRecursiveProgress::progressWithDelegate(recorder);
    Ref<LTRecursiveProgress> child = LTRecursiveProgress::progressWithParent(root, 0, 0.5f);
    Weak<LTRecursiveProgress> watched = root;
    root.reset();
    EXPECT_TRUE(watched.expired()); // the child did not keep it
    child->setPercent(1);
    EXPECT_TRUE(recorder->values.empty());
    // Nor does a root whose delegate has gone.
    Ref<LTRecursiveProgress> orphanRoot = LTRecursiveProgress::progressWithDelegate(std::make_shared<Recorder>());
    orphanRoot->setPercent(0.5f);
}

} // namespace
} // namespace zd
