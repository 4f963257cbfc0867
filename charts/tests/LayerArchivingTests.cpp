/*
 * Archives chart layers and reads them back, checking that values, shared objects and back-links
 * survive. Some tests edit the archive between the two steps, which works because it is plain
 * data: a list of records under "$objects" that name one another by index through "$ref". Those
 * edits create cycles, wrong classes, unusual read orders and extreme depth. The tests then check
 * that the reader refuses the archive with a reason, or recovers without disturbing objects that
 * are shared. WatchedClass adds a check that refused objects are released.
 */
#include "charts/CHAxis.h"
#include "charts/CHAxisSet.h"
#include "charts/CHColor.h"
#include "charts/CHFill.h"
#include "charts/CHLineStyle.h"
#include "charts/CHPlot.h"
#include "charts/CHPlotArea.h"
#include "charts/CHPlotAreaFrame.h"
#include "charts/CHPlotGroup.h"
#include "charts/CHPlotRange.h"
#include "charts/CHPlotSpaceAnnotation.h"
#include "charts/CHShadow.h"
#include "charts/CHTextLayer.h"
#include "charts/CHTextStyle.h"
#include "charts/CHUtilities.h"
#include "charts/CHXYGraph.h"
#include "charts/CHXYPlotSpace.h"
#include "charts/tests/ChartTestSupport.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zd {
namespace {

// Writes to an in-memory value and reads it straight back. A failed read is recorded with the
// reader's reason but does not stop the test, so callers assert on the result before using it.
template <typename T> Ref<T> roundTrip(const Ref<Object>& root) {
    std::string error;
    Ref<Object> decoded = NSKeyedUnarchiver::unarchiveObjectWithValue(NSKeyedArchiver::archivedValueWithRootObject(root), &error);
    EXPECT_TRUE(decoded) << error;
    return cast<T>(decoded);
}

TEST(LayerArchiving, AGraphComesBackWhole) {
    test::FixedMeasure measure;
    auto graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 300, 260), CHScaleKind::Linear, CHScaleKind::Logarithmic);
    // The padding differs from the graph's usual 20, so a value lost in the archive would show up
    // as the default.
    graph->setPaddingLeft(7);
    auto border = CHMutableLineStyle::lineStyle();
    border->setLineWidth(3);
    graph->setBorderLineStyle(border);
    graph->setFill(CHFill::fillWithColor(CHColor::redColor()));
    graph->setTitle(std::string("Votes"));
    graph->setTopDownLayerOrder({3});
    auto plot = make<CHPlot>();
    plot->setIdentifier("pie");
    graph->addPlot(plot);
    auto space = cast<CHXYPlotSpace>(graph->defaultPlotSpace());
    space->setXRange(make<CHPlotRange>(CHDecimalFromInteger(2), CHDecimalFromInteger(8)));
    space->setGlobalYRange(make<CHPlotRange>(CHDecimalFromInteger(0), CHDecimalFromInteger(10)));
    space->setAllowsUserInteraction(true);
    // Layout runs before archiving so that the frames compared later are settled ones.
    graph->layoutIfNeeded();

    auto copy = roundTrip<CHXYGraph>(graph);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->bounds(), graph->bounds());
    EXPECT_EQ(copy->paddingLeft(), 7);
    EXPECT_EQ(copy->yScaleType(), CHScaleKind::Logarithmic);
    ASSERT_TRUE(copy->borderLineStyle());
    EXPECT_EQ(copy->borderLineStyle()->lineWidth(), 3);
    EXPECT_TRUE(copy->fill());

    Ref<CHPlotAreaFrame> frame = copy->plotAreaFrame();
    ASSERT_TRUE(frame);
    // Links are compared with the copy, not the original: the decoded tree must point into itself.
    EXPECT_EQ(frame->superlayer(), copy.get());
    EXPECT_EQ(frame->graph(), copy) << "the back-link is kept with the graph in the archive";
    EXPECT_EQ(frame->frame(), graph->plotAreaFrame()->frame());
    ASSERT_TRUE(frame->plotArea());
    EXPECT_EQ(frame->plotArea()->topDownLayerOrder(), std::vector<int>{3});
    ASSERT_TRUE(copy->axisSet());
    EXPECT_EQ(copy->axisSet()->axes().size(), 2u);

    ASSERT_EQ(copy->allPlots().size(), 1u);
    Ref<CHPlot> plotCopy = copy->allPlots()[0];
    EXPECT_EQ(plotCopy->identifier(), Value("pie"));
    EXPECT_EQ(plotCopy->superlayer(), frame->plotGroup().get());
    EXPECT_EQ(plotCopy->graph(), copy);

    auto spaceCopy = cast<CHXYPlotSpace>(copy->defaultPlotSpace());
    ASSERT_TRUE(spaceCopy);
    // The plot and the graph both refer to this space. Reading it once per reference would give
    // equal but separate spaces, and changing one would no longer affect the other.
    EXPECT_EQ(plotCopy->plotSpace(), spaceCopy) << "shared objects stay shared";
    EXPECT_EQ(spaceCopy->graph(), copy);
    EXPECT_TRUE(spaceCopy->xRange()->isEqualToRange(space->xRange().get()));
    EXPECT_TRUE(spaceCopy->globalYRange()->isEqualToRange(space->globalYRange().get()));
    EXPECT_TRUE(spaceCopy->allowsUserInteraction());

    ASSERT_TRUE(copy->titleAnnotation());
    auto title = cast<CHTextLayer>(copy->titleAnnotation()->contentLayer());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Votes");
    EXPECT_EQ(title->superlayer(), copy.get());
    EXPECT_EQ(copy->titleAnnotation()->anchorLayer(), frame);
    // The title is held both as a property and in the annotation list; a count of one shows that
    // decoding did not add it twice.
    EXPECT_EQ(copy->annotations().size(), 1u);

    // The decoded graph still hears its plot space.
    Ref<CHAxis> x = copy->axisSet()->axes()[0];
    // Relabelling first clears the flag, so the check at the end can be met just by the range
    // change.
    x->relabel();
    spaceCopy->setXRange(make<CHPlotRange>(CHDecimalFromInteger(0), CHDecimalFromInteger(1)));
    EXPECT_TRUE(x->needsRelabel());
}

// The index in "$objects" of the first record of a class.
size_t recordOf(const Value& archive, std::string_view className) {
    const Array& objects = archive["$objects"].array();
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i]["$class"].string() == className) return i;
    // Index 0 is returned after the failure is recorded. It is a usable index, so the caller runs
    // on, but the test is already marked as failed.
    ADD_FAILURE() << "no " << className << " in the archive";
    return 0;
}

TEST(LayerArchiving, ALayerInsideItsOwnSublayerIsRefused) {
    auto outer = make<CHLayer>(CGRectMake(0, 0, 10, 10));
    auto inner = make<CHLayer>(CGRectMake(0, 0, 5, 5));
    outer->addSublayer(inner);
    // The nesting is broken in the archived data, not in the live layers, so that the reader is
    // what has to detect it.
    Value archive = NSKeyedArchiver::archivedValueWithRootObject(outer);
    // The inner layer now lists the outer one, its own ancestor, as a sublayer.
    Array& objects = archive.mutableDictionary()["$objects"].mutableArray();
    size_t root = size_t(archive["$top"]["root"]["$ref"].integerValue());
    // Both records have the same class, so the root's index is what tells them apart. After the
    // edit the references run outer, inner, outer, and a reader that simply followed them would
    // never finish.
    for (size_t i = 0; i < objects.size(); ++i)
        if (i != root && objects[i]["$class"].string() == "CHLayer")
            objects[i].mutableDictionary()["keys"].mutableDictionary().set("CALayer.sublayers", Dictionary{{"$refs", Array{Dictionary{{"$ref", int64_t(root)}}}}});
    std::string error;
    EXPECT_FALSE(NSKeyedUnarchiver::unarchiveObjectWithValue(archive, &error));
    EXPECT_FALSE(error.empty());
}

// An archive of `depth` plain layers, each the only sublayer of the one
// before, written out directly: archiving a built chain would take as deep
// a stack as reading it.
Value layerChain(size_t depth) {
    Array objects;
    objects.reserve(depth);
    for (size_t i = 0; i < depth; ++i) {
        Array sublayers;
        // Each record points at the next index and the last has an empty list. A depth of 3 gives
        // 0 to 1, 1 to 2, and 2 with no sublayers.
        if (i + 1 < depth) sublayers.push_back(Dictionary{{"$ref", int64_t(i + 1)}});
        objects.push_back(Dictionary{{"$class", "CHLayer"},
                                     {"keys", Dictionary{{"CALayer.sublayers", Dictionary{{"$refs", sublayers}}}}}});
    }
    return Dictionary{{"$archiver", "NSKeyedArchiver"},
                      {"$version", 1},
                      {"$top", Dictionary{{"root", Dictionary{{"$ref", int64_t(0)}}}}},
                      {"$objects", objects}};
}

// Follows the first sublayer at each step and counts the root as level 1; a null root gives 0. A
// loop is used so that measuring a deep chain costs no stack.
size_t chainDepth(const Ref<CALayer>& root) {
    size_t depth = 0;
    for (Ref<CALayer> layer = root; layer; layer = layer->sublayers().empty() ? nullptr : layer->sublayers()[0]) ++depth;
    return depth;
}

// Every object read inside another is a level of the reader's stack: a
// damaged or hostile file as deep as the stack would crash every start that
// reads it, so a chain past any the program stores is refused with a reason.
TEST(LayerArchiving, AChainDeeperThanAnyStoredChartIsRefusedWithAReason) {
    std::string error;
    // The limit itself must still be accepted, and the whole chain must be there, not a shortened
    // one.
    auto deepest = cast<CALayer>(NSKeyedUnarchiver::unarchiveObjectWithValue(layerChain(NSKeyedUnarchiver::MaximumDepth), &error));
    ASSERT_TRUE(deepest) << error;
    EXPECT_EQ(chainDepth(deepest), NSKeyedUnarchiver::MaximumDepth);

    // One level past the limit pins down the exact boundary. The far deeper chain shows that
    // reading stops at the limit instead of descending to the end first.
    for (size_t depth : {NSKeyedUnarchiver::MaximumDepth + 1, size_t(200000)}) {
        SCOPED_TRACE(depth);
        // Cleared on each round so that the message compared below comes from this read and not
        // from the one before.
        error.clear();
        EXPECT_FALSE(NSKeyedUnarchiver::unarchiveObjectWithValue(layerChain(depth), &error));
        EXPECT_EQ(error, "objects nested too deeply");
    }
}

TEST(LayerArchiving, AnObjectOfTheWrongClassLeavesSharedObjectsWhereTheyAre) {
    auto graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 200, 200));
    Value archive = NSKeyedArchiver::archivedValueWithRootObject(graph);
    // A second plot area frame sharing the graph's plot area, where the graph
    // expects a shadow: it must be refused without taking the plot area.
    Array& objects = archive.mutableDictionary()["$objects"].mutableArray();
    size_t frame = recordOf(archive, "CHPlotAreaFrame");
    // The copied record keeps the same references, so two frames now name one plot area.
    objects.push_back(objects[frame]);
    size_t root = size_t(archive["$top"]["root"]["$ref"].integerValue());
    // The copy was appended last, so its index is the size minus one.
    objects[root].mutableDictionary()["keys"].mutableDictionary().set("CHLayer.shadow", Dictionary{{"$ref", int64_t(objects.size() - 1)}});

    // The first pass reads the edited archive and the second reads one written from the first
    // result. Passing both shows that the recovered graph is sound in memory and can be saved
    // again.
    for (int pass = 0; pass < 2; ++pass) {
        std::string error;
        auto copy = cast<CHXYGraph>(NSKeyedUnarchiver::unarchiveObjectWithValue(archive, &error));
        ASSERT_TRUE(copy) << error;
        // A value of the wrong class counts as no shadow, and the rest of the graph is still read.
        EXPECT_FALSE(copy->shadow());
        ASSERT_TRUE(copy->plotAreaFrame() && copy->plotAreaFrame()->plotArea());
        // Merely reading the second frame could have moved the shared plot area under it, since a
        // layer has one superlayer. It must still sit in the graph's own frame.
        EXPECT_EQ(copy->plotAreaFrame()->plotArea()->superlayer(), copy->plotAreaFrame().get()) << "pass " << pass;
        archive = NSKeyedArchiver::archivedValueWithRootObject(copy);
    }
}

// Keeps a weak link to every object of a class an archive makes, for as
// long as it lives.
class WatchedClass {
public:
    // Swaps the class's factory for one that calls the original and notes each result by weak
    // link, so watching does not keep objects alive. The name must be declared before the factory,
    // because the factory is looked up with it. The new factory captures this object's address, so
    // a watcher must stay where it was built.
    explicit WatchedClass(std::string name) : name_(std::move(name)), factory_(NSCoder::factoryForClass(name_)) {
        sample_ = NSCoder::sampleOfClass(name_);
        NSCoder::registerClass(name_, [this](NSCoder& coder) {
            Ref<Object> made = factory_(coder);
            made_.push_back(made);
            return made;
        }, [sample = sample_] { return sample; });
    }
    // Puts the original factory back, because the registry would otherwise keep calling into a
    // destroyed watcher and later tests would use it.
    ~WatchedClass() { NSCoder::registerClass(name_, factory_, [sample = sample_] { return sample; }); }
    // Counts the recorded objects that something still owns, including any whose decoding was
    // given up halfway.
    size_t alive() const {
        return size_t(std::count_if(made_.begin(), made_.end(), [](const Weak<Object>& made) { return !made.expired(); }));
    }

private:
    std::string name_;
    NSCoder::Factory factory_;
    Ref<Object> sample_;
    std::vector<Weak<Object>> made_;
};

// A graph whose plot area frame lists the graph among its own sublayers
// cannot be: it is refused, and what was read of it is let go.
TEST(LayerArchiving, AGraphInsideItsOwnFrameIsRefusedAndLetGo) {
    auto graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 200, 200));
    Value archive = NSKeyedArchiver::archivedValueWithRootObject(graph);
    Array& objects = archive.mutableDictionary()["$objects"].mutableArray();
    const int64_t root = archive["$top"]["root"]["$ref"].integerValue();
    const size_t frame = recordOf(archive, "CHPlotAreaFrame");
    // The graph's own sublayer list is emptied and the frame's list is made to name the graph,
    // which turns the containment upside down.
    objects[size_t(root)].mutableDictionary()["keys"].mutableDictionary().set("CALayer.sublayers", Dictionary{{"$refs", Array{}}});
    objects[frame].mutableDictionary()["keys"].mutableDictionary().set("CALayer.sublayers",
                                            Dictionary{{"$refs", Array{Dictionary{{"$ref", root}}}}});
    // The watchers have to be registered before the read, since they see just the objects made
    // while they are in place.
    WatchedClass graphs("CHXYGraph"), frames("CHPlotAreaFrame");
    std::string error;
    EXPECT_FALSE(NSKeyedUnarchiver::unarchiveObjectWithValue(archive, &error));
    EXPECT_FALSE(error.empty());
    // A graph and a frame that held each other strongly would still be alive here, although the
    // read returned nothing.
    EXPECT_EQ(graphs.alive(), 0u);
    EXPECT_EQ(frames.alive(), 0u);
}

// Whether the plot area or its axis set is read first, every axis of the
// set comes out linked to the plot area, and reads back so.
TEST(LayerArchiving, AxesLinkToTheirPlotAreaWhicheverIsReadFirst) {
    auto graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 200, 200));
    Value archive = NSKeyedArchiver::archivedValueWithRootObject(graph);
    Array& objects = archive.mutableDictionary()["$objects"].mutableArray();
    // The graph lists the axis set first among its sublayers, so the set is
    // read before the plot area; its second axis does not name the plot area.
    const size_t root = size_t(archive["$top"]["root"]["$ref"].integerValue());
    Array& sublayers = objects[root].mutableDictionary()["keys"].mutableDictionary()["CALayer.sublayers"].mutableDictionary()["$refs"].mutableArray();
    // Sublayers are read in list order, so putting the axis set in front makes it come before the
    // frame that leads to the plot area.
    sublayers.insert(sublayers.begin(), Dictionary{{"$ref", int64_t(recordOf(archive, "CHXYAxisSet"))}});
    size_t axes = 0;
    // The counter advances on axis records alone, so the key is removed from the second axis and
    // the first keeps its link. The assertion below also confirms that there were exactly two.
    for (Value& object : objects)
        if (object["$class"].string() == "CHXYAxis" && ++axes == 2) object.mutableDictionary()["keys"].mutableDictionary().erase("CHAxis.plotArea");
    ASSERT_EQ(axes, 2u);

    std::string error;
    auto copy = cast<CHXYGraph>(NSKeyedUnarchiver::unarchiveObjectWithValue(archive, &error));
    ASSERT_TRUE(copy) << error;
    ASSERT_TRUE(copy->plotAreaFrame() && copy->plotAreaFrame()->plotArea() && copy->axisSet());
    ASSERT_EQ(copy->axisSet()->axes().size(), 2u);
    // The axis that lost its key must be linked as well, so the link has to be restored from the
    // set's membership in the plot area.
    for (const Ref<CHAxis>& axis : copy->axisSet()->axes())
        EXPECT_EQ(axis->plotArea(), copy->plotAreaFrame()->plotArea());

    const Value first = NSKeyedArchiver::archivedValueWithRootObject(copy);
    Ref<Object> again = NSKeyedUnarchiver::unarchiveObjectWithValue(first, &error);
    ASSERT_TRUE(again) << error;
    // The comparison is between two archives written after decoding, not with the edited one.
    // Equal values show that a further save and load changes nothing.
    EXPECT_EQ(NSKeyedArchiver::archivedValueWithRootObject(again), first);
}

TEST(LayerArchiving, TextLayersKeepTheirSizeAndBackLinksNeedTheirTarget) {
    // Measuring gives one size while the layer is built and another, 1 × 1, before it is decoded.
    // If decoding measured the text again, the copy's bounds would shrink.
    CHTextLayer::setMeasurer([](std::string_view, const CHTextStyle&) { return CGSizeMake(40.2, 14.6); });
    auto text = make<CHTextLayer>("Yes");
    auto shadow = CHMutableShadow::shadow();
    shadow->setShadowOffset(CGSizeMake(1, 1));
    text->setShadow(shadow);
    CHTextLayer::setMeasurer([](std::string_view, const CHTextStyle&) { return CGSizeMake(1, 1); });
    auto copy = roundTrip<CHTextLayer>(text);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->text(), "Yes");
    EXPECT_EQ(copy->bounds().size, text->bounds().size) << "decoding does not measure";
    ASSERT_TRUE(copy->shadow());
    EXPECT_EQ(copy->shadow()->shadowOffset(), CGSizeMake(1, 1));
    // The measurer is shared by all text layers, so it is reset to keep the fake size out of later
    // tests.
    CHTextLayer::setMeasurer({});

    auto graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 100, 100));
    // The frame is archived as the root here, so its link to the graph has no record to point at
    // and comes back empty.
    auto frame = roundTrip<CHPlotAreaFrame>(graph->plotAreaFrame());
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->graph()) << "the graph was not in the archive";
}

TEST(LayerArchiving, PlotSpaceAnnotationsFollowTheirDecodedSpace) {
    auto graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 300, 260));
    graph->setAxisSet(nullptr);
    graph->layoutIfNeeded();
    auto space = graph->defaultPlotSpace();
    // With both ranges running from 0 to 1, the point (0.5, 0.5) is the centre of the plot area.
    auto annotation = make<CHPlotSpaceAnnotation>(space, std::vector<NSDecimal>{CHDecimalFromDouble(0.5), CHDecimalFromDouble(0.5)});
    annotation->setContentLayer(make<CHLayer>(CGRectMake(0, 0, 10, 10)));
    graph->addAnnotation(annotation);

    auto copy = roundTrip<CHXYGraph>(graph);
    ASSERT_TRUE(copy);
    copy->layoutIfNeeded();
    ASSERT_EQ(copy->annotations().size(), 1u);
    auto annotationCopy = cast<CHPlotSpaceAnnotation>(copy->annotations()[0]);
    ASSERT_TRUE(annotationCopy);
    // The annotation must be tied to the space the decoded graph uses, or later range changes
    // would not move it.
    EXPECT_EQ(annotationCopy->plotSpace(), copy->defaultPlotSpace());
    EXPECT_EQ(annotationCopy->annotationHostLayer(), copy);
    // Padding of 20 leaves a plot area of 260 × 220, so the centre is at 20 + 130 = 150 across and
    // 20 + 110 = 130 up.
    EXPECT_EQ(annotationCopy->contentLayer()->position(), CGPointMake(150, 130));
    // Doubling the x range puts 0.5 a quarter of the way along: 20 + 260 / 4 = 85, with y
    // unchanged. The position is read without another explicit layout call, so the content has to
    // follow the space by itself.
    cast<CHXYPlotSpace>(copy->defaultPlotSpace())->setXRange(make<CHPlotRange>(CHDecimalFromInteger(0), CHDecimalFromInteger(2)));
    EXPECT_EQ(annotationCopy->contentLayer()->position(), CGPointMake(85, 130));
}

} // namespace
} // namespace zd
