// The plot base: which question a data source is asked, the numeric cache
// (precision, inserts and deletes, misuse), the data extent and the labels.
#include "charts/CHAnnotation.h"
#include "charts/CHExceptions.h"
#include "charts/CHMutableNumericData.h"
#include "charts/CHNumberFormatter.h"
#include "charts/CHPlot.h"
#include "charts/CHPlotRange.h"
#include "charts/CHTextLayer.h"
#include "charts/CHTextStyle.h"
#include "charts/CHTimeFormatter.h"
#include "charts/CHUtilities.h"
#include "charts/CHXYGraph.h"
#include "charts/tests/ChartTestSupport.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zd {
namespace {

// Stands for a record without a value, both in the sources' data and in what the cache gives back.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Whole numbers as integers, as a JSON reply carries votes; NaN as none.
Value number(double value) {
    // NaN has to be caught first: it compares unequal to its own floor, so it would otherwise
    // reach the last line and be returned as a double instead of an empty value.
    if (std::isnan(value)) return {};
    if (value == std::floor(value)) return static_cast<long long>(value);
    return value;
}

// A source of one series that answers the questions its mask names and
// writes down which it was asked.
class Series : public CHPlotDataSource {
public:
    // By default the source answers only the one value per record question, the last one tried in
    // the table of the first test.
    explicit Series(std::vector<double> values, unsigned mask = NumberForRecord) : values(std::move(values)), mask(mask) {}

    // The mask is a set of bits, one per question. The plot consults it to choose which of the
    // methods below to call, so a method whose bit is missing should leave no entry in the log.
    unsigned answers() const override { return mask; }
    std::size_t numberOfRecordsForPlot(CHPlot&) override { return values.size(); }
    CHPlotNumbers dataForPlot(CHPlot&, std::size_t, CHIndexRange range) override {
        asked.push_back("data");
        return CHNumericData::numericDataWithArray(slice(range), CHPlot::doubleDataType());
    }
    std::span<const double> doublesForPlot(CHPlot&, std::size_t, CHIndexRange range) override {
        asked.push_back("doubles");
        // The check comes before the subtraction because both are unsigned: a shortBy larger than
        // the range would wrap round to a huge length. With 3 records and shortBy 1 the span holds
        // 2. The span points into values, so it is good only until that vector changes.
        std::size_t length = shortBy > range.length ? 0 : range.length - shortBy;
        return std::span<const double>(values).subspan(range.location, length);
    }
    Array numbersForPlot(CHPlot&, std::size_t, CHIndexRange range) override {
        asked.push_back("numbers");
        return slice(range);
    }
    // Asked once for each record, so a reload of three records leaves three entries in the log,
    // where a range question leaves one.
    double doubleForPlot(CHPlot&, std::size_t, std::size_t index) override {
        asked.push_back("double");
        return values[index];
    }
    // A missing value is given as an empty value in either mode. The decimal mode exists to make
    // the cache hold decimals, so that the decimal paths of the plot are run too.
    Value numberForPlot(CHPlot&, std::size_t, std::size_t index) override {
        asked.push_back("number");
        if (std::isnan(values[index])) return {};
        return asDecimals ? CHDecimalNumber(CHDecimalFromDouble(values[index])) : number(values[index]);
    }

    // The end is exclusive and nothing is checked against the number of values, so the range must
    // lie within them.
    Array slice(CHIndexRange range) const {
        Array numbers;
        for (std::size_t i = range.location; i < range.end(); ++i) numbers.push_back(number(values[i]));
        return numbers;
    }

    std::vector<double> values;
    unsigned mask;
    // The questions in the order they came. It grows over the life of the source, so a test that
    // counts the calls of one step clears it first.
    std::vector<std::string> asked;
    std::size_t shortBy = 0;
    bool asDecimals = false;
};

// The simplest plot type: field 0 along x, fetched for every reloaded range.
class SeriesPlot : public CHPlot {
public:
    // The base class does its part first, then the fetched numbers go into field 0. Passing the
    // start of the range writes them at their own record indexes, so reloading records 1 to 3
    // leaves record 0 as it was.
    void reloadDataInIndexRange(CHIndexRange range) override {
        CHPlot::reloadDataInIndexRange(range);
        cacheNumbers(numbersFromDataSourceForField(0, range), 0, range.location);
    }
    std::size_t numberOfFields() const override { return 1; }
    // No field belongs to y, which is why the extent along y is missing in the tests below.
    std::vector<std::size_t> fieldIdentifiersForCoordinate(CHPlotCoordinate c) const override {
        return c == CHPlotCoordinate::X ? std::vector<std::size_t>{0} : std::vector<std::size_t>{};
    }
};

// Reads through the double accessor whatever format the cache has, so decimal and floating point
// caches can be compared with the same expected values.
std::vector<double> cached(const CHPlot& plot, std::size_t field = 0) {
    std::vector<double> values;
    for (std::size_t i = 0; i < plot.cachedDataCount(); ++i) values.push_back(plot.cachedDoubleForField(field, i));
    return values;
}

// Turns an exception into text so that its name and reason can be compared together. Only
// CHException is caught; any other kind leaves the function and fails the test.
std::string reasonOf(const std::function<void()>& misuse) {
    try {
        misuse();
    } catch (const CHException& e) {
        return e.name() + ": " + e.reason();
    }
    return "(nothing raised)";
}

TEST(Plot, TheFirstQuestionASourceAnswersIsTheOnlyOneAsked) {
    using A = CHPlotDataSource::Answer;
    struct Case {
        unsigned mask;
        std::string asked;
        bool decimal;
    } cases[] = {
        {A::DataForRange | A::DoublesForRange | A::NumberForRecord, "data", false},
        {A::DoublesForRange | A::NumberForRecord, "doubles", false},
        {A::NumbersForRange | A::DoubleForRecord, "numbers", false},
        {A::DoubleForRecord | A::NumberForRecord, "double double double", false},
        {A::NumberForRecord, "number number number", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        auto source = std::make_shared<Series>(std::vector<double>{1, 2, 4}, c.mask);
        auto plot = make<SeriesPlot>();
        plot->setDataSource(source);
        // Setting a source only marks the plot as stale. Nothing is fetched until the reload on
        // the next line.
        EXPECT_TRUE(plot->dataNeedsReloading());
        plot->reloadDataIfNeeded();
        std::string asked;
        for (const std::string& question : source->asked) asked += (asked.empty() ? "" : " ") + question;
        EXPECT_EQ(asked, c.asked);
        // Each kind of answer has to end up as the same cached numbers. The integers that come
        // from the array and single number questions are stored as doubles as well.
        EXPECT_EQ(cached(*plot), (std::vector<double>{1, 2, 4}));
        EXPECT_TRUE(plot->doublePrecisionCache());
    }

    // A source that answers no value question gives the decimal zero.
    auto silent = std::make_shared<Series>(std::vector<double>{7, 8}, 0);
    // The source still reports two records, so the cache gets two entries even though no value was
    // ever asked for.
    auto plot = make<SeriesPlot>();
    plot->setDataSource(silent);
    plot->reloadData();
    EXPECT_TRUE(silent->asked.empty());
    EXPECT_FALSE(plot->doublePrecisionCache());
    EXPECT_EQ(cached(*plot), (std::vector<double>{0, 0}));
}

TEST(Plot, SourcesThatGiveTooLittleOrTheWrongKindAreRefused) {
    auto source = std::make_shared<Series>(std::vector<double>{1, 2, 3}, CHPlotDataSource::DoublesForRange);
    // The source claims three records but gives a span of two. Without a check on the length, the
    // copy into the cache would read past the end of the span.
    source->shortBy = 1;
    auto plot = make<SeriesPlot>();
    plot->setDataSource(source);
    EXPECT_EQ(reasonOf([&] { plot->reloadData(); }),
              "CHException: Data source gave fewer doubles than the record range holds");
    EXPECT_EQ(plot->cachedDataCount(), 0u) << "nothing read past what the source gave";

    // A dictionary is a valid Value but not a list of numbers, so it is refused rather than cached
    // as something empty.
    EXPECT_EQ(reasonOf([&] { plot->cacheNumbers(Value(Dictionary{{"votes", 4}}), 0); }),
              "CHException: Unsupported number array format");
}

TEST(Plot, ANumberSourceThatGivesNoneCachesNaNAndThatRecordGetsNoLabel) {
    auto graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 200, 200));
    auto source = std::make_shared<Series>(std::vector<double>{3, NaN, 5});
    auto plot = make<SeriesPlot>();
    graph->addPlot(plot);
    plot->setDataSource(source);
    plot->setLabelTextStyle(CHTextStyle::textStyle());
    plot->reloadData();
    plot->relabel();

    ASSERT_TRUE(plot->labelAnnotations());
    const auto& labels = *plot->labelAnnotations();
    ASSERT_EQ(labels.size(), 3u);
    // A label without a text layer and one whose layer has no text both read as "(none)", so the
    // test accepts either form for a missing record.
    auto text = [&](std::size_t i) {
        auto layer = cast<CHTextLayer>(labels[i]->contentLayer());
        return layer && layer->text() ? *layer->text() : std::string("(none)");
    };
    EXPECT_EQ(text(0), "3.0") << "a text style without a formatter shows one decimal place";
    EXPECT_EQ(text(1), "(none)");
    EXPECT_EQ(text(2), "5.0");
    // The gap stays in the cache as NaN at its own index, so records 0 and 2 keep their places.
    EXPECT_TRUE(std::isnan(plot->cachedDoubleForField(0, 1)));

    // Deleting records shrinks the labels to the new count at the next relabel.
    source->values = {3};
    // The range is a start and a length: records 1 and 2 go and one stays. The source is shortened
    // before the plot is told, so whatever the plot asks for after the deletion is already the new
    // state.
    plot->deleteDataInIndexRange({1, 2});
    plot->relabel();
    EXPECT_EQ(plot->labelAnnotations()->size(), 1u);
    // The surplus labels must also leave the plot's own annotations; dropping them from the label
    // list alone would leave them on the plot.
    EXPECT_EQ(plot->annotations().size(), 1u);
}

TEST(Plot, AnEmptyFetchLeavesTheFieldOutOfTheCache) {
    auto plot = make<SeriesPlot>();
    plot->cacheNumbers(Value(Array{1, 2}), 0);
    ASSERT_EQ(plot->cachedDataCount(), 2u);
    // An empty array replaces what was cached before, and a field without numbers is removed
    // instead of being kept at length 0. The record count drops to 0 with it.
    plot->cacheNumbers(Value(Array{}), 0);
    EXPECT_FALSE(plot->cachedNumbersForField(0));
    EXPECT_EQ(plot->cachedDataCount(), 0u);

    plot->cacheNumbers(Value(Array{1, 2}), 0);
    // The same rule for numbers that are null instead of an empty list.
    plot->cacheNumbers(CHPlotNumbers{}, 0);
    EXPECT_FALSE(plot->cachedNumbersForField(0));
    EXPECT_EQ(plot->cachedDataCount(), 0u);
    // Reading a field that isn't cached gives NaN in both number formats and doesn't throw, so
    // callers can treat it like a missing record.
    EXPECT_TRUE(std::isnan(plot->cachedDoubleForField(0, 0)));
    EXPECT_TRUE(NSDecimalIsNotANumber(plot->cachedDecimalForField(0, 0)));
}

TEST(Plot, CachePrecisionConvertsTheCacheAndRefusesUnknownValues) {
    struct Case {
        int precision;
        CHDataTypeFormat format; // of field 0 afterwards
        bool doublePrecision;
    } cases[] = {
        {0, CHDecimalDataType, false}, // automatic: the cache stays as it came
        {1, CHFloatingPointDataType, true},
        {2, CHDecimalDataType, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.precision);
        auto plot = make<SeriesPlot>();
        // The numbers come in as decimals, so a precision of 1 has to convert a cache that is
        // already filled, while 0 and 2 can leave it alone.
        plot->cacheNumbers(Value(Array{CHDecimalNumber(CHDecimalFromInteger(2)), CHDecimalNumber(CHDecimalFromInteger(5))}), 0);
        plot->setCachePrecision(c.precision);
        EXPECT_EQ(plot->cachedNumbersForField(0)->dataTypeFormat(), c.format);
        EXPECT_EQ(plot->doublePrecisionCache(), c.doublePrecision);
        EXPECT_EQ(cached(*plot), (std::vector<double>{2, 5}));
        // New numbers follow the precision, not their own kind.
        plot->cacheNumbers(Value(Array{3}), 1);
        // The new number went to field 1, yet field 0 is checked: all fields share one format.
        // With the automatic precision, an integer stored in field 1 turns the decimals of field 0
        // into floating point too. Only precision 2 keeps them decimal.
        EXPECT_EQ(plot->cachedNumbersForField(0)->dataTypeFormat(),
                  c.precision == 2 ? CHDecimalDataType : CHFloatingPointDataType);
    }

    auto plot = make<SeriesPlot>();
    // A valid value other than the default is set first, so that the last check can tell an
    // untouched setting from one that was reset.
    plot->setCachePrecision(2);
    EXPECT_EQ(reasonOf([&] { plot->setCachePrecision(3); }), "NSInvalidArgumentException: Invalid cache precision");
    EXPECT_EQ(plot->cachePrecision(), 2) << "a refused precision is never stored";
}

TEST(Plot, InsertsAndDeletesShiftTheCacheAndFetchOnlyFromTheChange) {
    auto source = std::make_shared<Series>(std::vector<double>{1, 2, 3});
    auto plot = make<SeriesPlot>();
    plot->setDataSource(source);
    plot->reloadData();
    ASSERT_EQ(cached(*plot), (std::vector<double>{1, 2, 3}));

    source->values = {1, 9, 2, 3};
    source->asked.clear();
    // The arguments are the index and the number of records. The old records 1 and 2 move up to 2
    // and 3, and the plot then asks for records 1, 2 and 3, which makes three questions. Record 0
    // is not asked for again.
    plot->insertDataAtIndex(1, 1);
    EXPECT_EQ(cached(*plot), (std::vector<double>{1, 9, 2, 3}));
    EXPECT_EQ(source->asked.size(), 3u) << "records 1 to the end";

    source->values = {2, 3};
    // Start 0, length 2: the records holding 1 and 9 go, and 2 and 3 move down to indexes 0 and 1.
    plot->deleteDataInIndexRange({0, 2});
    EXPECT_EQ(cached(*plot), (std::vector<double>{2, 3}));
    EXPECT_EQ(plot->labelIndexRange(), (CHIndexRange{0, 2}));

    // Ranges past the count are misuse, refused before anything changes.
    EXPECT_NE(reasonOf([&] { plot->insertDataAtIndex(3, 1); }), "(nothing raised)");
    // With two records left, start 1 and length 2 would end at 3. The reload below fails in the
    // same way, and the insert above names an index beyond the end, which is 2.
    EXPECT_NE(reasonOf([&] { plot->deleteDataInIndexRange({1, 2}); }), "(nothing raised)");
    EXPECT_NE(reasonOf([&] { plot->reloadDataInIndexRange({0, 3}); }), "(nothing raised)");
    EXPECT_EQ(cached(*plot), (std::vector<double>{2, 3}));
    EXPECT_EQ(plot->cachedDataCount(), 2u);
}

TEST(Plot, TheExtentSkipsNaNAndNeedsTwoDifferentValues) {
    // An empty range means the plot should give no extent at all. Equal values have a spread of 0,
    // which would make a range of zero length, so they count as no extent just like a series of
    // only NaN.
    struct Case {
        const char* name;
        std::vector<double> values;
        bool decimal;
        std::optional<std::pair<double, double>> range; // location, length
    } cases[] = {
        {"spread", {1, 5, 3}, false, std::pair{1.0, 4.0}},
        {"spread, decimals", {1, 5, 3}, true, std::pair{1.0, 4.0}},
        {"a NaN among them", {NaN, 4, 1}, false, std::pair{1.0, 3.0}},
        {"a NaN among decimals", {4, NaN, 1}, true, std::pair{1.0, 3.0}},
        {"all equal", {2, 2, 2}, false, std::nullopt},
        {"all equal, decimals", {2, 2}, true, std::nullopt},
        {"only NaN", {NaN, NaN}, false, std::nullopt},
        {"none", {}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = std::make_shared<Series>(c.values);
        source->asDecimals = c.decimal;
        auto plot = make<SeriesPlot>();
        plot->setDataSource(source);
        // No reload is called before this, so asking for the extent has to fetch the data by
        // itself. For 1, 5 and 3 the smallest value is 1 and the spread 5 - 1 = 4.
        Ref<CHPlotRange> range = plot->plotRangeForCoordinate(CHPlotCoordinate::X);
        EXPECT_FALSE(plot->plotRangeForCoordinate(CHPlotCoordinate::Y));
        // This has to be fatal: the lines below use both the range and the expected pair, and
        // going on after a mismatch could read an empty optional.
        ASSERT_EQ(range != nullptr, c.range.has_value());
        if (!range) continue;
        EXPECT_DOUBLE_EQ(range->locationDouble(), c.range->first);
        EXPECT_DOUBLE_EQ(range->lengthDouble(), c.range->second);
    }
}

TEST(Plot, ALabelsContentSitsBeyondItsPoint) {
    // Anchors are fractions of the label's own size, (0, 0) being its lower left corner. The
    // anchor lies on the side facing the point, so the content extends away from it. For a
    // displacement of (10, 10) that is the lower left corner.
    struct Case {
        CGPoint displacement;
        CGFloat rotation;
        CGPoint anchor;
    } cases[] = {
        {{10, 0}, 0, {0, 0.5}},   // right of the point: the left edge meets it
        {{-10, 0}, 0, {1, 0.5}},
        {{0, 10}, 0, {0.5, 0}},   // above (y points up): the bottom edge
        {{0, -10}, 0, {0.5, 1}},
        {{0, 0}, 0, {0.5, 0}},    // no displacement counts as above
        {{10, 10}, 0, {0, 0}},
        {{10, 0}, M_PI_2, {0.5, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CHStringFromPoint(c.displacement));
        CHAnnotation label;
        label.setDisplacement(c.displacement);
        // The anchor belongs to the unrotated content, so the direction back to the point has to
        // be turned back by the rotation. For a label to the right, that direction is (-1, 0);
        // turned back by a quarter turn it is (0, 1), the top edge, hence (0.5, 1).
        label.setRotation(c.rotation);
        CHPlot::updateContentAnchorForLabel(label);
        // The sine and cosine of a quarter turn aren't exact in floating point, so the anchors are
        // compared with a tolerance.
        EXPECT_NEAR(label.contentAnchorPoint().x, c.anchor.x, 1e-9);
        EXPECT_NEAR(label.contentAnchorPoint().y, c.anchor.y, 1e-9);
    }
}

TEST(Plot, ArchivingKeepsTheSettingsAndDropsTheCache) {
    test::FixedMeasure measure;
    auto graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 200, 200));
    auto plot = make<SeriesPlot>();
    graph->addPlot(plot);
    plot->setIdentifier("series");
    plot->setTitle(std::string("Votes"));
    // The values set here are meant to differ from a fresh plot's, so that a setting lost in the
    // archive shows up as a mismatch.
    plot->setCachePrecision(2);
    plot->setLabelOffset(4);
    plot->setLabelField(0);
    plot->setAlignsPointsToPixels(false);
    plot->cacheNumbers(Value(Array{1, 2}), 0);

    std::string error;
    // The graph is archived, not the plot alone, so this also covers the way the graph stores its
    // plots and restores them.
    auto copy = cast<CHXYGraph>(NSKeyedUnarchiver::unarchiveObjectWithValue(
        NSKeyedArchiver::archivedValueWithRootObject(graph), &error));
    ASSERT_TRUE(copy) << error;
    ASSERT_EQ(copy->allPlots().size(), 1u);
    Ref<CHPlot> decoded = copy->allPlots()[0];
    EXPECT_EQ(decoded->identifier(), Value("series"));
    EXPECT_EQ(decoded->title(), std::optional<std::string>("Votes"));
    EXPECT_EQ(decoded->cachePrecision(), 2);
    EXPECT_EQ(decoded->labelOffset(), 4);
    EXPECT_FALSE(decoded->alignsPointsToPixels());
    // Cached numbers can be fetched again from a source, so the copy starts without any and asks
    // for a reload.
    EXPECT_EQ(decoded->cachedDataCount(), 0u);
    EXPECT_TRUE(decoded->dataNeedsReloading());
}

TEST(Plot, ItsLabelFormatterComesBackFromTheArchive) {
    auto number = make<CHNumberFormatter>();
    number->setMaximumFractionDigits(2);
    number->setMinimumFractionDigits(2);
    number->setMinimumIntegerDigits(3);
    number->setDecimalSeparator(",");
    auto time = make<CHTimeFormatter>(DateFormatter("yyyy-MM-dd"));
    time->setReferenceDate(Date{0});
    // The formatter is held through the number formatter type, which lets both kinds run through
    // the same steps. The time formatter takes the number as seconds after its reference date.
    struct Case {
        const char* what;
        Ref<CHNumberFormatter> formatter;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {"digits and separator", number, 1.5, "001,50"},
        // Noon of the second day of 1970 falls on that day in any time zone.
        {"a time formatter's pattern and reference date", time, 1.5 * 86400, "1970-01-02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 200, 200));
        auto plot = make<SeriesPlot>();
        graph->addPlot(plot);
        plot->setLabelFormatter(c.formatter);
        // The text is checked before archiving, so a failure further down points to the archive
        // and not to the formatter. For 1.5 the three integer digits give 001 and the two fraction
        // digits give 50.
        ASSERT_EQ(c.formatter->stringForObjectValue(CHDecimalFromDouble(c.value)), c.text);

        std::string error;
        auto copy = cast<CHXYGraph>(NSKeyedUnarchiver::unarchiveObjectWithValue(
            NSKeyedArchiver::archivedValueWithRootObject(graph), &error));
        ASSERT_TRUE(copy) << error;
        ASSERT_EQ(copy->allPlots().size(), 1u);
        Ref<CHNumberFormatter> decoded = copy->allPlots()[0]->labelFormatter();
        ASSERT_TRUE(decoded) << "a plot without its formatter writes no labels";
        // Comparing the text checks the digits, the separator, the pattern and the reference date
        // at once, since losing one of them would change the output.
        EXPECT_EQ(decoded->stringForObjectValue(CHDecimalFromDouble(c.value)), c.text);
        // The decoded formatter must also be of the same kind: a time formatter restored as a
        // plain number formatter would write numbers in place of dates.
        EXPECT_EQ(cast<CHTimeFormatter>(decoded) != nullptr, cast<CHTimeFormatter>(c.formatter) != nullptr);
    }
}

} // namespace
} // namespace zd
