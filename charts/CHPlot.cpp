/*
 * Loads records from a data source, keeps them as one typed buffer per field, and works out
 * ranges, labels and view points from those buffers. A change of source just sets a flag; drawing
 * or asking for a field's range then reloads through reloadDataInIndexRange, and values enter the
 * cache through cacheNumbers. Label changes likewise record a range and a flag, and relabel does
 * the work at the next layout. All buffers share one sample type, double or decimal, and the
 * drawing helpers choose their arithmetic by it. The cache must be filled before relabel runs, as
 * labels are cut to the cached count.
 */
#include "charts/CHPlot.h"

#include "charts/CHAnnotation.h"
#include "charts/CHCoderExtensions.h"
#include "charts/CHExceptions.h"
#include "charts/CHFill.h"
#include "charts/CHGraph.h"
#include "charts/CHLineStyle.h"
#include "charts/CHMutableNumericData.h"
#include "charts/CHNumberFormatter.h"
#include "charts/CHPlotArea.h"
#include "charts/CHPlotAreaFrame.h"
#include "charts/CHPlotRange.h"
#include "charts/CHPlotSpace.h"
#include "charts/CHPlotSpaceAnnotation.h"
#include "charts/CHShadow.h"
#include "charts/CHTextLayer.h"
#include "charts/CHTextStyle.h"
#include "charts/CHUtilities.h"
#include "charts/CHXYPlotSpace.h"
#include "charts/detail/CHCoding.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/CGContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace zd {

namespace {

// Initialising the constant registers the class for archiving by name; the constructor mentions it
// without further effect.
const bool registered = detail::registerChartClass<CHPlot>("CHPlot");

bool sameType(const CHNumericDataType& a, const CHNumericDataType& b) { return CHDataTypeEqualToDataType(a, b); }

} // namespace

CHPlot::CHPlot(CGRect frame) : CHAnnotationHostLayer(frame) {
    (void)registered;
    // Records outside the visible range can still be drawn, as the far ends of lines that enter
    // it, so what falls outside the bounds is clipped.
    setMasksToBounds(true);
    // View points depend on the layer's size, so a resize needs a new drawing and not the old one
    // stretched.
    setNeedsDisplayOnBoundsChange(true);
}

CHPlot::~CHPlot() = default;

// --- Data source, identity, plot space -----------------------------------------------

void CHPlot::setDataSource(const Ref<CHPlotDataSource>& dataSource) {
    // The source is held weakly: the caller must keep it alive, and one that has gone counts as
    // null in this comparison.
    if (dataSource == dataSource_.lock()) return;
    dataSource_ = dataSource;
    setDataNeedsReloading();
}

void CHPlot::setTitle(std::optional<std::string> title) {
    if (title == title_) return;
    title_ = std::move(title);
    // titleForLegendEntryAtIndex answers with this title, so a legend showing the plot has to
    // measure its entries again.
    NotificationCenter::defaultCenter().post(CHLegendNeedsLayoutForPlotNotification, self<CHPlot>());
}

void CHPlot::setPlotSpace(const Ref<CHPlotSpace>& plotSpace) {
    if (plotSpace == plotSpace_) return;
    plotSpace_ = plotSpace;
    setNeedsDisplay();
}

Ref<CHPlotArea> CHPlot::plotArea() const {
    // The area is reached through the graph and its frame. A plot that is in no graph, or whose
    // graph has no frame, gets null, which viewMapping allows for.
    Ref<CHGraph> g = graph();
    Ref<CHPlotAreaFrame> frame = g ? g->plotAreaFrame() : nullptr;
    return frame ? frame->plotArea() : nullptr;
}

std::size_t CHPlot::recordCountFromDataSource() {
    Ref<CHPlotDataSource> source = dataSource();
    // Without a source there are zero records, so a reload then leaves an empty cache.
    return source ? source->numberOfRecordsForPlot(*this) : 0;
}

// --- Loading -------------------------------------------------------------------------

void CHPlot::setDataNeedsReloading(bool needs) {
    if (needs == dataNeedsReloading_) return;
    dataNeedsReloading_ = needs;
    // Drawing is what fetches the data, so raising the flag asks for a redraw. Lowering it asks
    // for nothing.
    if (needs) setNeedsDisplay();
}

void CHPlot::reloadData() {
    // Emptying the cache first drops fields that the new load does not fill. The call below is
    // virtual, so a subclass receives the full range and can fetch its own fields.
    cachedData_.clear();
    cachedDataCount_ = 0;
    reloadDataInIndexRange({0, recordCountFromDataSource()});
}

void CHPlot::reloadDataIfNeeded() {
    if (dataNeedsReloading_) reloadData();
}

// The base version fetches no values; it lowers the reload flag and marks the labels. The range is
// checked against the source's present count, so the source must already hold the records when
// this is called.
void CHPlot::reloadDataInIndexRange(CHIndexRange range) {
    CHParameterAssertText(range.end() <= recordCountFromDataSource(),
                          "NSMaxRange(indexRange) <= [self.dataSource numberOfRecordsForPlot:self]");
    dataNeedsReloading_ = false;
    relabelIndexRange(range);
}

// Opens a gap in each buffer, then reloads from index to the end. The source must contain the new
// records before the call. With 5 records and 2 inserted at 3, old samples 3 and 4 move to 5 and
// 6, and records 3 to 6 are reloaded.
void CHPlot::insertDataAtIndex(std::size_t index, std::size_t numberOfRecords) {
    CHParameterAssertText(index <= cachedDataCount_, "index <= self.cachedDataCount");
    for (auto& [field, buffer] : cachedData_) {
        std::size_t sampleBytes = buffer->sampleBytes();
        // The length is read before the buffer grows, since the tail to move is measured in old
        // bytes.
        std::size_t oldLength = buffer->length();
        std::size_t samples = buffer->numberOfSamples();
        buffer->setShape({samples + numberOfRecords});
        // The pointer is taken after setShape, because resizing may move the storage.
        std::uint8_t* bytes = buffer->mutableBytes();
        // A buffer shorter than index has no tail: from then equals the old length and zero bytes
        // move.
        std::size_t from = std::min(index * sampleBytes, oldLength);
        // Source and target overlap whenever the tail is longer than the gap, hence memmove. For 5
        // doubles and 2 inserted at 3, the 16 bytes from 24 go to 40.
        std::memmove(bytes + from + numberOfRecords * sampleBytes, bytes + from, oldLength - from);
    }
    cachedDataCount_ += numberOfRecords;
    reloadDataInIndexRange({index, cachedDataCount_ - index});
}

// Closes the gap within the cache and fetches nothing from the source. Deleting {1, 2} from 6
// records slides samples 3 to 5 down to 1 to 3, leaves 4 records and marks labels {1, 3}; relabel
// later removes the surplus ones.
void CHPlot::deleteDataInIndexRange(CHIndexRange range) {
    CHParameterAssertText(range.end() <= cachedDataCount_, "NSMaxRange(indexRange) <= self.cachedDataCount");
    for (auto& [field, buffer] : cachedData_) {
        std::size_t sampleBytes = buffer->sampleBytes();
        std::size_t samples = buffer->numberOfSamples();
        // Both ends are clamped to this buffer's own samples, so a field holding fewer than the
        // cached count loses just what it has.
        std::size_t start = std::min(range.location, samples), end = std::min(range.end(), samples);
        std::uint8_t* bytes = buffer->mutableBytes();
        std::memmove(bytes + start * sampleBytes, bytes + end * sampleBytes, (samples - end) * sampleBytes);
        // The shape shrinks after the move, while the tail is still part of the buffer.
        buffer->setShape({samples - (end - start)});
    }
    cachedDataCount_ -= range.length;
    relabelIndexRange({range.location, cachedDataCount_ - range.location});
    setNeedsDisplay();
}

CHPlotNumbers CHPlot::numbersFromDataSourceForField(std::size_t field, CHIndexRange range) {
    // The questions are tried from whole-range answers down to single records, and the first one
    // the source answers wins. A source that offers both a block of doubles and single numbers is
    // therefore asked for the block.
    Ref<CHPlotDataSource> source = dataSource();
    if (!source) return Value(Array{});
    if (source->answersQuestion(CHPlotDataSource::DataForRange)) return source->dataForPlot(*this, field, range);
    if (source->answersQuestion(CHPlotDataSource::DoublesForRange)) {
        std::span<const double> doubles = source->doublesForPlot(*this, field, range);
        // Reading past what the source gave would read its memory, not its numbers.
        if (doubles.size() < range.length)
            CHRaise(CHExceptionName, "Data source gave fewer doubles than the record range holds");
        // The span refers to the source's own memory, so its doubles are copied. Extra doubles
        // beyond the range are ignored.
        Data bytes(range.length * sizeof(double));
        // An empty range skips memcpy, which must not be given null pointers even for zero bytes.
        if (!bytes.empty()) std::memcpy(bytes.data(), doubles.data(), bytes.size());
        return Value(std::move(bytes));
    }
    if (source->answersQuestion(CHPlotDataSource::NumbersForRange)) return Value(source->numbersForPlot(*this, field, range));
    if (source->answersQuestion(CHPlotDataSource::DoubleForRecord)) {
        Data bytes(range.length * sizeof(double));
        // The source is asked by record index, while the bytes start at 0: for range {10, 3},
        // records 10, 11 and 12 go to offsets 0, 8 and 16.
        for (std::size_t i = 0; i < range.length; ++i) {
            double value = source->doubleForPlot(*this, field, range.location + i);
            std::memcpy(bytes.data() + i * sizeof(double), &value, sizeof value);
        }
        return Value(std::move(bytes));
    }
    Array numbers;
    numbers.reserve(range.length);
    // If the source answers none of the questions, each record becomes a decimal zero, so the
    // array still has one entry per record.
    bool perRecord = source->answersQuestion(CHPlotDataSource::NumberForRecord);
    for (std::size_t i = 0; i < range.length; ++i)
        numbers.push_back(perRecord ? source->numberForPlot(*this, field, range.location + i)
                                    : CHDecimalNumber(NSDecimalZero()));
    return Value(std::move(numbers));
}

// --- The cache -----------------------------------------------------------------------

CHNumericDataType CHPlot::doubleDataType() {
    // Samples are read back with a plain memcpy, so they have to be in the machine's own byte
    // order.
    return CHDataType(CHFloatingPointDataType, sizeof(double), CFByteOrderGetCurrent);
}

CHNumericDataType CHPlot::decimalDataType() {
    return CHDataType(CHDecimalDataType, sizeof(NSDecimal), CFByteOrderGetCurrent);
}

// Turns each accepted form into a new buffer of doubles or decimals, the two types that the cached
// readers accept. Null numeric data and other kinds of value raise, so cacheNumbers sorts out the
// null cases before calling.
Ref<CHMutableNumericData> CHPlot::numericDataForNumbers(const CHPlotNumbers& numbers) const {
    if (auto* typed = std::get_if<Ref<CHNumericData>>(&numbers); typed && *typed) {
        // Working on a copy keeps the conversion, and later writes to the cache, away from the
        // source's object.
        Ref<CHMutableNumericData> copy = (*typed)->mutableCopy();
        // Decimals keep their type and other types become doubles, so a buffer of integers or
        // floats is converted here.
        if (!sameType(copy->dataType(), decimalDataType())) copy->setDataType(doubleDataType());
        return copy;
    }
    if (auto* value = std::get_if<Value>(&numbers)) {
        if (value->isData()) {
            Data bytes = value->data();
            // Raw bytes are taken as doubles, and an incomplete last one is cut off: 20 bytes
            // become 16, which is two samples.
            bytes.resize(bytes.size() - bytes.size() % sizeof(double));
            return CHMutableNumericData::numericDataWithData(std::move(bytes), doubleDataType());
        }
        if (value->isArray()) {
            const Array& array = value->array();
            // The first element decides the type of the whole array. An empty array counts as
            // doubles.
            CHNumericDataType type = !array.empty() && array.front().isDecimal() ? decimalDataType() : doubleDataType();
            return CHMutableNumericData::numericDataWithData(CHNumericData::dataFromArray(array, type), type);
        }
    }
    CHRaise(CHExceptionName, "Unsupported number array format");
}

// Brings all cached fields to one type, on which doublePrecisionCache relies when it looks at one
// buffer. A fixed precision wins; under Automatic the type passed in does. If doubles are cached
// for one field and decimals arrive for another, the doubles become decimals.
void CHPlot::settleCacheType(const CHNumericDataType& type, CHMutableNumericData* extra) {
    CHNumericDataType target = cachePrecision_ == Decimal  ? decimalDataType()
                               : cachePrecision_ == Double ? doubleDataType()
                                                           : type;
    for (auto& [field, buffer] : cachedData_) buffer->setDataType(target);
    // Under Automatic the target is the type of the incoming data itself, so extra needs no
    // conversion.
    if (extra && cachePrecision_ != Automatic) extra->setDataType(target);
}

// Replaces the whole field. The record count follows the field cached last, so the fields of a
// plot should be cached with equal lengths. Null or empty numbers remove the field and set the
// count to 0.
void CHPlot::cacheNumbers(const CHPlotNumbers& numbers, std::size_t field) {
    bool none = std::holds_alternative<std::monostate>(numbers) ||
                (std::holds_alternative<Ref<CHNumericData>>(numbers) && !std::get<Ref<CHNumericData>>(numbers));
    if (none) {
        cachedData_.erase(field);
        cachedDataCount_ = 0;
    } else {
        Ref<CHMutableNumericData> buffer = numericDataForNumbers(numbers);
        std::size_t samples = buffer->numberOfSamples();
        if (samples > 0) cachedData_[field] = buffer;
        else cachedData_.erase(field);
        cachedDataCount_ = samples;
        // A buffer with samples is already in the cache here and is converted along with the
        // others, so no extra is passed.
        settleCacheType(buffer->dataType(), nullptr);
    }
    setNeedsRelabel();
    setNeedsDisplay();
}

// Overwrites part of a field, starting at recordIndex, and keeps the rest. Null or empty numbers
// leave the cache as it was and just ask for a redraw.
void CHPlot::cacheNumbers(const CHPlotNumbers& numbers, std::size_t field, std::size_t recordIndex) {
    bool none = std::holds_alternative<std::monostate>(numbers) ||
                (std::holds_alternative<Ref<CHNumericData>>(numbers) && !std::get<Ref<CHNumericData>>(numbers));
    if (none) {
        setNeedsDisplay();
        return;
    }
    Ref<CHMutableNumericData> incoming = numericDataForNumbers(numbers);
    std::size_t samples = incoming->numberOfSamples();
    if (samples == 0) {
        setNeedsDisplay();
        return;
    }
    // Types are settled before bytes are copied: the offset and the memcpy below hold only if both
    // buffers have the same sample size.
    settleCacheType(incoming->dataType(), incoming.get());

    // Looking up a new field inserts a null entry, so this must follow settleCacheType, which uses
    // each buffer in the map without a null test. The reference lets the next line fill the entry
    // in place.
    Ref<CHMutableNumericData>& buffer = cachedData_[field];
    if (!buffer) buffer = CHMutableNumericData::numericDataWithData({}, incoming->dataType());
    // The field is sized to the source's count and not to the batch, so one batch of a larger load
    // already makes room for the others.
    std::size_t records = recordCountFromDataSource();
    buffer->setShape({records});
    cachedDataCount_ = records;

    std::size_t sampleBytes = buffer->sampleBytes();
    std::size_t offset = recordIndex * sampleBytes;
    if (offset < buffer->length()) {
        // Samples beyond the last record are dropped. With 10 records, 4 doubles written at 8 have
        // offset 64 of 80 bytes, so 16 bytes, two samples, are copied.
        std::size_t length = std::min(incoming->length(), buffer->length() - offset);
        std::memcpy(buffer->mutableBytes() + offset, incoming->bytes(), length);
    }
    relabelIndexRange({recordIndex, samples});
    setNeedsDisplay();
}

// Hands out the cache's own buffer, so writing to it changes the plot's data. Null means the field
// is not cached.
Ref<CHMutableNumericData> CHPlot::cachedNumbersForField(std::size_t field) const {
    auto it = cachedData_.find(field);
    return it == cachedData_.end() ? nullptr : it->second;
}

Array CHPlot::cachedSampleArrayForField(std::size_t field) const {
    Ref<CHMutableNumericData> data = cachedNumbersForField(field);
    return data ? data->sampleArray() : Array{};
}

Value CHPlot::cachedNumberForField(std::size_t field, std::size_t index) const {
    Ref<CHMutableNumericData> buffer = cachedNumbersForField(field);
    return buffer ? buffer->sampleValue(index) : Value();
}

// An uncached field and an index without a sample both read as NaN, the same as a missing value,
// so callers need one test. Decimals are converted; a buffer of another type raises.
double CHPlot::cachedDoubleForField(std::size_t field, std::size_t index) const {
    Ref<CHMutableNumericData> buffer = cachedNumbersForField(field);
    if (!buffer) return std::numeric_limits<double>::quiet_NaN();
    const void* sample = buffer->samplePointer(index);
    if (sameType(buffer->dataType(), doubleDataType())) {
        double value = std::numeric_limits<double>::quiet_NaN();
        if (sample) std::memcpy(&value, sample, sizeof value);
        return value;
    }
    if (sameType(buffer->dataType(), decimalDataType())) {
        if (!sample) return std::numeric_limits<double>::quiet_NaN();
        NSDecimal value;
        std::memcpy(&value, sample, sizeof value);
        return CHDecimalDoubleValue(value);
    }
    CHRaise(CHExceptionName, "Unsupported data type format");
}

NSDecimal CHPlot::cachedDecimalForField(std::size_t field, std::size_t index) const {
    Ref<CHMutableNumericData> buffer = cachedNumbersForField(field);
    if (!buffer) return CHDecimalNaN();
    const void* sample = buffer->samplePointer(index);
    if (sameType(buffer->dataType(), decimalDataType())) {
        NSDecimal value = CHDecimalNaN();
        if (sample) std::memcpy(&value, sample, sizeof value);
        return value;
    }
    if (sameType(buffer->dataType(), doubleDataType())) {
        if (!sample) return CHDecimalNaN();
        double value;
        std::memcpy(&value, sample, sizeof value);
        // NaN is mapped explicitly so that a missing double stays missing as a decimal, and
        // NSDecimalIsNotANumber finds it.
        return std::isnan(value) ? CHDecimalNaN() : CHDecimalFromDouble(value);
    }
    CHRaise(CHExceptionName, "Unsupported data type format");
}

void CHPlot::setCachedDataType(const CHNumericDataType& type) {
    for (auto& [field, buffer] : cachedData_) buffer->setDataType(type);
}

void CHPlot::setCachePrecision(int precision) {
    if (precision == cachePrecision_) return;
    // Checked first, so a refused value never becomes the plot's precision.
    if (precision != Automatic && precision != Double && precision != Decimal)
        CHRaise(NSInvalidArgumentException, "Invalid cache precision");
    cachePrecision_ = precision;
    // Switching to Automatic converts nothing: the buffers keep their type until the next numbers
    // are cached.
    if (precision == Decimal) setCachedDataType(decimalDataType());
    else if (precision == Double) setCachedDataType(doubleDataType());
}

bool CHPlot::doublePrecisionCache() const {
    if (cachePrecision_ == Double) return true;
    // An empty cache under Automatic answers false, so callers then take the decimal path.
    if (cachePrecision_ != Automatic || cachedData_.empty()) return false;
    return sameType(cachedData_.begin()->second->dataType(), doubleDataType());
}

// --- Extents -------------------------------------------------------------------------

Ref<CHPlotRange> CHPlot::plotRangeForField(std::size_t field) {
    // Ranges may be asked for before the first drawing, so pending data is loaded here too.
    if (dataNeedsReloading_) reloadData();
    Ref<CHMutableNumericData> buffer = cachedNumbersForField(field);
    if (!buffer || buffer->numberOfSamples() == 0) return nullptr;
    std::size_t samples = buffer->numberOfSamples();
    if (sameType(buffer->dataType(), doubleDataType())) {
        // Starting from the opposite infinities lets the first number replace both limits.
        double low = std::numeric_limits<double>::infinity(), high = -std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < samples; ++i) {
            double value = cachedDoubleForField(field, i);
            if (std::isnan(value)) continue;
            low = std::min(low, value);
            high = std::max(high, value);
        }
        // Also true when no number was found, as low is then still above high. Values 2, NaN and 5
        // give location 2 and length 3, while 4 and 4 have no extent and give null.
        if (!(high > low)) return nullptr;
        return CHPlotRange::plotRangeWithLocation(CHDecimalFromDouble(low), CHDecimalFromDouble(high - low));
    }
    if (sameType(buffer->dataType(), decimalDataType())) {
        // Decimals start from empty optionals, and the first number that is not NaN sets both.
        std::optional<NSDecimal> low, high;
        for (std::size_t i = 0; i < samples; ++i) {
            NSDecimal value = cachedDecimalForField(field, i);
            if (NSDecimalIsNotANumber(value)) continue;
            if (!low || CHDecimalLessThan(value, *low)) low = value;
            if (!high || CHDecimalGreaterThan(value, *high)) high = value;
        }
        if (!low || !CHDecimalGreaterThan(*high, *low)) return nullptr;
        return CHPlotRange::plotRangeWithLocation(*low, CHDecimalSubtract(*high, *low));
    }
    return nullptr;
}

Ref<CHPlotRange> CHPlot::plotRangeForCoordinate(CHPlotCoordinate coordinate) {
    Ref<CHPlotRange> result;
    for (std::size_t field : fieldIdentifiersForCoordinate(coordinate)) {
        Ref<CHPlotRange> range = plotRangeForField(field);
        if (!range) continue;
        // The first range is copied because unionPlotRange changes the object it is called on.
        // Fields spanning 1 to 4 and 3 to 9 give 1 to 9.
        if (!result) result = range->copy();
        else result->unionPlotRange(range.get());
    }
    return result;
}

// --- Labels --------------------------------------------------------------------------

void CHPlot::setNeedsRelabel(bool needs) {
    if (needs == needsRelabel_) return;
    needsRelabel_ = needs;
    // relabel runs from layoutSublayers, so asking for layout is what gets the labels made.
    if (needs) setNeedsLayout();
}

void CHPlot::setNeedsRelabel() {
    // The range is taken from the count at this moment, so cacheNumbers updates the count before
    // calling.
    labelIndexRange_ = {0, cachedDataCount_};
    setNeedsRelabel(true);
}

void CHPlot::relabelIndexRange(CHIndexRange range) {
    // One range is kept, and a new one replaces it even when a relabel is already pending.
    labelIndexRange_ = range;
    setNeedsRelabel(true);
}

void CHPlot::relabel() {
    if (!needsRelabel_) return;
    // The flag is lowered before the work, so a request made while labels are being built survives
    // for the next layout.
    needsRelabel_ = false;

    Ref<CHPlotDataSource> source = dataSource();
    // Default labels need both a style and a formatter, whereas labels from the source need
    // neither.
    bool defaultLabels = labelTextStyle_ && labelFormatter_;
    bool customLabels = source && source->answersQuestion(CHPlotDataSource::DataLabels);
    // With no kind of label left, the annotations are removed and the list is reset, so labels
    // switched on later start from an empty one.
    if (!defaultLabels && !customLabels) {
        if (labelAnnotations_)
            for (const Ref<CHAnnotation>& label : *labelAnnotations_)
                if (label) removeAnnotation(label);
        labelAnnotations_.reset();
        return;
    }
    if (!labelAnnotations_) {
        labelAnnotations_.emplace();
        labelAnnotations_->reserve(cachedDataCount_);
    }
    std::vector<Ref<CHAnnotation>>& labels = *labelAnnotations_;
    // Counted before the loop adds labels: indices below it reuse an annotation and the others
    // create one. A label's place in the list serves as its record index, here and in
    // repositionAllLabelAnnotations.
    const std::size_t existing = labels.size();
    for (std::size_t index = labelIndexRange_.location; index < labelIndexRange_.end(); ++index) {
        Ref<CHLayer> content;
        // A record without a number still gets an annotation, with null content, so the labels
        // after it keep their places. Values 3, NaN and 5 give three annotations, the second one
        // blank.
        if (!std::isnan(cachedDoubleForField(labelField_, index))) {
            std::optional<Ref<CHLayer>> custom;
            if (customLabels) custom = source->dataLabelForPlot(*this, index);
            // The outer optional tells two answers apart: an empty one falls back to the default
            // label, while one that holds a null layer leaves this record unlabelled.
            if (custom) {
                content = *custom;
            } else if (defaultLabels) {
                NSDecimal value = cachedDecimalForField(labelField_, index);
                content = make<CHTextLayer>(labelFormatter_->stringForObjectValue(value), labelTextStyle_);
            }
        }
        if (content) content->setShadow(labelShadow_);

        Ref<CHAnnotation> label;
        if (index < existing) {
            label = labels[index];
        } else {
            // A label is pinned to the plot's space; without one there is nowhere to put it.
            if (!plotSpace_) continue;
            label = make<CHPlotSpaceAnnotation>(plotSpace_, std::vector<NSDecimal>{});
            labels.push_back(label);
            addAnnotation(label);
        }
        label->setContentLayer(content);
        label->setRotation(labelRotation_);
        positionLabelAnnotation(*label, index);
        // The anchor is computed from the label's rotation and displacement, so it comes after the
        // rotation is set and the plot has positioned the label.
        updateContentAnchorForLabel(*label);
    }
    // Cuts labels left over from deleted records, last first: 6 labels for 4 records lose the last
    // two.
    while (labels.size() > cachedDataCount_) {
        Ref<CHAnnotation> last = labels.back();
        labels.pop_back();
        auto held = annotations();
        // The label may have left the layer by another way, so it is removed only if the layer
        // still holds it.
        if (last && std::find(held.begin(), held.end(), last) != held.end()) removeAnnotation(last);
    }
}

// Chooses the point of the content that is pinned, so that the label lies on the side its
// displacement points to. The angle is turned by half a circle to face back to the record, and the
// rotation is subtracted to express it in the content's own axes.
void CHPlot::updateContentAnchorForLabel(CHAnnotation& label) {
    CGPoint displacement = label.displacement();
    // A zero displacement has no direction, so the label is treated as sitting straight above.
    if (displacement.x == 0 && displacement.y == 0) displacement = {0, 1};
    double angle = std::atan2(displacement.y, displacement.x) + M_PI - label.rotation();
    double co = std::cos(angle), si = std::sin(angle);
    double x, y;
    // Projects the direction onto the edge of a square from -1 to 1: the larger component becomes
    // 1 or -1 and the other is scaled by the same factor. The divisor is the larger of the two, so
    // it is not zero.
    if (std::fabs(co) > std::fabs(si)) {
        x = co >= 0 ? 1 : -1;
        y = si / std::fabs(co);
    } else {
        x = co / std::fabs(si);
        y = si >= 0 ? 1 : -1;
    }
    // Maps -1..1 to 0..1. A displacement of {0, 5} without rotation gives x about 0 and y = -1,
    // hence anchor (0.5, 0), the middle of the bottom edge.
    label.setContentAnchorPoint(CGPointMake((x + 1) / 2, (y + 1) / 2));
}

void CHPlot::repositionAllLabelAnnotations() {
    if (!labelAnnotations_) return;
    // Iterates over a copy, so a positionLabelAnnotation override that changes the list does not
    // upset the loop.
    std::vector<Ref<CHAnnotation>> labels = *labelAnnotations_;
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (labels[i]) positionLabelAnnotation(*labels[i], i);
}

void CHPlot::setLabelOffset(CGFloat offset) {
    if (offset == labelOffset_) return;
    labelOffset_ = offset;
    // An offset moves labels without changing their text, so they are repositioned and not
    // rebuilt.
    repositionAllLabelAnnotations();
}

void CHPlot::setLabelRotation(CGFloat rotation) {
    if (rotation == labelRotation_) return;
    labelRotation_ = rotation;
    if (!labelAnnotations_) return;
    for (const Ref<CHAnnotation>& label : *labelAnnotations_) {
        if (!label) continue;
        label->setRotation(rotation);
        // The anchor depends on the rotation, so it has to be worked out again for each label.
        updateContentAnchorForLabel(*label);
    }
}

void CHPlot::setLabelTextStyle(const Ref<CHTextStyle>& style) {
    if (style == labelTextStyle_) return;
    // The plot keeps a copy, and the test above compares against that copy, not against the object
    // passed in earlier.
    labelTextStyle_ = style ? style->copy() : nullptr;
    // relabel makes default labels only if it also has a formatter, so a style alone brings one
    // along. It shows one fraction digit: 3 reads as 3.0.
    if (labelTextStyle_ && !labelFormatter_) {
        auto formatter = make<CHNumberFormatter>();
        formatter->setMinimumIntegerDigits(1);
        formatter->setMaximumFractionDigits(1);
        formatter->setMinimumFractionDigits(1);
        // Going through the setter also marks the formatter as changed, a state that is archived
        // with the plot.
        setLabelFormatter(formatter);
    }
    setNeedsRelabel();
}

void CHPlot::setLabelFormatter(const Ref<CHNumberFormatter>& formatter) {
    if (formatter == labelFormatter_) return;
    labelFormatter_ = formatter;
    labelFormatterChanged_ = true;
    setNeedsRelabel();
}

void CHPlot::setLabelShadow(const Ref<CHShadow>& shadow) {
    if (shadow == labelShadow_) return;
    labelShadow_ = shadow;
    // Existing content layers take the shadow directly, and relabel gives it to later ones, so no
    // rebuild is needed.
    if (!labelAnnotations_) return;
    for (const Ref<CHAnnotation>& label : *labelAnnotations_)
        if (label && label->contentLayer()) label->contentLayer()->setShadow(shadow);
}

void CHPlot::setAlignsPointsToPixels(bool aligns) {
    if (aligns == alignsPointsToPixels_) return;
    alignsPointsToPixels_ = aligns;
    setNeedsDisplay();
}

// --- Legend --------------------------------------------------------------------------

std::optional<std::string> CHPlot::titleForLegendEntryAtIndex(std::size_t) {
    // The title comes first, then the identifier if it is a string. The index is ignored, as the
    // base plot gives the same answer for each entry.
    if (title_) return title_;
    if (identifier_.isString()) return std::string(identifier_.string());
    return std::nullopt;
}

void CHPlot::addSwatchPath(CGContext& context, CGRect rect, CGFloat cornerRadius) {
    context.beginPath();
    if (cornerRadius > 0) {
        // Half the shorter side is the largest radius that fits: a 20 by 10 swatch with radius 8
        // is drawn with 5.
        CGFloat radius = std::min({cornerRadius, rect.size.width / 2, rect.size.height / 2});
        AddRoundedRectPath(context, rect, radius);
    } else {
        context.addRect(rect);
    }
}

void CHPlot::drawSwatchForLegend(const CHLegendSwatchStyle& legend, std::size_t, CGRect rect, CGContext& context) {
    if (!legend.fill && !legend.borderLineStyle) return;
    if (legend.fill) {
        addSwatchPath(context, rect, legend.cornerRadius);
        legend.fill->fillPathInContext(context);
    }
    if (legend.borderLineStyle) {
        legend.borderLineStyle->setLineStyleInContext(context);
        // Filling uses up the context's current path, so the outline is added again before
        // stroking.
        addSwatchPath(context, rect, legend.cornerRadius);
        context.strokePath();
    }
}

// --- Layer ---------------------------------------------------------------------------

void CHPlot::drawInContext(CGContext& context) {
    // Drawing reads the cache, so pending data is loaded before the base class draws.
    reloadDataIfNeeded();
    CHAnnotationHostLayer::drawInContext(context);
}

void CHPlot::layoutSublayers() {
    // Labels are made first, so that new annotations take part in the same layout pass.
    relabel();
    CHAnnotationHostLayer::layoutSublayers();
}

// Names the two label properties whose change calls for a redraw; other keys get false.
bool CHPlot::needsDisplayForKey(std::string_view key) { return key == "labelOffset" || key == "labelRotation"; }

// --- Archiving -----------------------------------------------------------------------

void CHPlot::encodeWithCoder(NSCoder& coder) const {
    CHAnnotationHostLayer::encodeWithCoder(coder);
    // The plot does not own its source, so the source is stored conditionally: it is kept if
    // something else in the archive encodes it. One that is not an Object supporting NSCoding is
    // left out.
    if (auto archivable = std::dynamic_pointer_cast<Object>(dataSource_.lock()))
        if (dynamic_cast<NSCoding*>(archivable.get())) coder.encodeConditionalObject(archivable, "CHPlot.dataSource");
    coder.encodeValue(identifier_, "CHPlot.identifier");
    // An absent key stands for no title, which decoding tells apart from an empty one.
    if (title_) coder.encodeValue(*title_, "CHPlot.title");
    coder.encodeObject(plotSpace_, "CHPlot.plotSpace");
    coder.encodeInteger(cachePrecision_, "CHPlot.cachePrecision");
    coder.encodeBool(needsRelabel_, "CHPlot.needsRelabel");
    encodeCGFloat(coder, labelOffset_, "CHPlot.labelOffset");
    encodeCGFloat(coder, labelRotation_, "CHPlot.labelRotation");
    coder.encodeInteger(static_cast<std::int64_t>(labelField_), "CHPlot.labelField");
    coder.encodeObject(labelTextStyle_, "CHPlot.labelTextStyle");
    coder.encodeObject(labelShadow_, "CHPlot.labelShadow");
    coder.encodeObject(labelFormatter_, "CHPlot.labelFormatter");
    coder.encodeBool(labelFormatterChanged_, "CHPlot.labelFormatterChanged");
    // The range is stored as a pair, location then length, and decodeProperties reads it in that
    // order.
    coder.encodeValue(Array{Value(static_cast<unsigned long long>(labelIndexRange_.location)),
                            Value(static_cast<unsigned long long>(labelIndexRange_.length))},
                      "CHPlot.labelIndexRange");
    if (labelAnnotations_) coder.encodeObjects(detail::objectList(*labelAnnotations_), "CHPlot.labelAnnotations");
    coder.encodeBool(alignsPointsToPixels_, "CHPlot.alignsPointsToPixels");
}

void CHPlot::decodeProperties(NSCoder& coder) {
    CHAnnotationHostLayer::decodeProperties(coder);
    if (coder.containsValueForKey("CHPlot.dataSource"))
        dataSource_ = std::dynamic_pointer_cast<CHPlotDataSource>(coder.decodeObject("CHPlot.dataSource"));
    identifier_ = coder.decodeValue("CHPlot.identifier");
    if (coder.containsValueForKey("CHPlot.title")) title_ = coder.decodeValue("CHPlot.title").stringValue();
    plotSpace_ = coder.decodeObjectOfClass<CHPlotSpace>("CHPlot.plotSpace");
    cachePrecision_ = static_cast<int>(coder.decodeInteger("CHPlot.cachePrecision"));
    // An archived number outside the known precisions falls back to Automatic, so the plot does
    // not start with a value that setCachePrecision would refuse.
    if (cachePrecision_ < Automatic || cachePrecision_ > Decimal) cachePrecision_ = Automatic;
    needsRelabel_ = coder.decodeBool("CHPlot.needsRelabel");
    labelOffset_ = decodeCGFloatForKey(coder, "CHPlot.labelOffset");
    labelRotation_ = decodeCGFloatForKey(coder, "CHPlot.labelRotation");
    // Negative numbers become 0 before the cast, which would otherwise turn -1 into a huge field
    // number.
    labelField_ = static_cast<std::size_t>(std::max<std::int64_t>(0, coder.decodeInteger("CHPlot.labelField")));
    labelTextStyle_ = coder.decodeObjectOfClass<CHTextStyle>("CHPlot.labelTextStyle");
    labelShadow_ = coder.decodeObjectOfClass<CHShadow>("CHPlot.labelShadow");
    labelFormatter_ = coder.decodeObjectOfClass<CHNumberFormatter>("CHPlot.labelFormatter");
    labelFormatterChanged_ = coder.decodeBool("CHPlot.labelFormatterChanged");
    const Value range = coder.decodeValue("CHPlot.labelIndexRange");
    // Unless exactly two elements were read, the pending range is empty.
    labelIndexRange_ = range.size() == 2 ? CHIndexRange{static_cast<std::size_t>(range.at(0).integerValue()),
                                                        static_cast<std::size_t>(range.at(1).integerValue())}
                                         : CHIndexRange{};
    if (coder.containsValueForKey("CHPlot.labelAnnotations"))
        labelAnnotations_ = detail::decodeList<CHAnnotation>(coder, "CHPlot.labelAnnotations");
    // An archive without this key means true, so its presence is tested and not left to what
    // decodeBool gives for an absent one.
    alignsPointsToPixels_ = coder.containsValueForKey("CHPlot.alignsPointsToPixels")
                                ? coder.decodeBool("CHPlot.alignsPointsToPixels")
                                : true;
    // The cache is never archived: the decoded plot fetches its data anew.
    cachedData_.clear();
    cachedDataCount_ = 0;
    dataNeedsReloading_ = true;
}

// --- Records in an XY plot space --------------------------------------------------------

CHPlot::RecordPositions CHPlot::recordPositions(std::size_t xField, std::size_t yField, YComparison compareY) const {
    const std::size_t n = cachedDataCount();
    // Positions start as Inside, so without an XY plot space or a range nothing counts as out of
    // view.
    RecordPositions positions{std::vector<CHRangePosition>(n, CHRangePosition::Inside),
                              std::vector<CHRangePosition>(n, CHRangePosition::Inside), std::vector<bool>(n, false)};
    auto space = cast<CHXYPlotSpace>(plotSpace());
    Ref<CHPlotRange> xRange = space ? space->xRange() : nullptr;
    Ref<CHPlotRange> yRange = space ? space->yRange() : nullptr;
    const bool doubles = doublePrecisionCache();
    for (std::size_t i = 0; i < n; ++i) {
        CHRangePosition& xpos = positions.x[i];
        CHRangePosition& ypos = positions.y[i];
        if (doubles) {
            double x = cachedDoubleForField(xField, i), y = cachedDoubleForField(yField, i);
            // Missing records are flagged apart from their positions, because a position alone
            // does not show that a value was NaN.
            positions.missing[i] = std::isnan(x) || std::isnan(y);
            if (xRange) xpos = xRange->compareToDouble(x);
            // Unless asked for Always, y is compared just for records inside in x. For the others
            // y stays Inside, so it must not be read without x.
            if (yRange && (compareY == YComparison::Always || xpos == CHRangePosition::Inside))
                ypos = yRange->compareToDouble(y);
        } else {
            NSDecimal x = cachedDecimalForField(xField, i), y = cachedDecimalForField(yField, i);
            positions.missing[i] = NSDecimalIsNotANumber(x) || NSDecimalIsNotANumber(y);
            if (xRange) xpos = xRange->compareToDecimal(x);
            if (yRange && (compareY == YComparison::Always || xpos == CHRangePosition::Inside))
                ypos = yRange->compareToDecimal(y);
        }
    }
    return positions;
}

// Marks the records needed for drawing. Points need those in view; lines also need both ends of a
// segment whose ends lie in different positions. Take records left of, inside, inside and right of
// the x range: with visibleOnly the middle two are marked, otherwise all four.
std::vector<bool> CHPlot::recordsToDraw(const RecordPositions& positions, bool visibleOnly, bool ySegments) {
    const std::size_t n = positions.missing.size();
    std::vector<bool> drawn(n, false);
    if (n == 0) return drawn;
    const std::vector<CHRangePosition>& xpos = positions.x;
    const std::vector<CHRangePosition>& ypos = positions.y;
    const std::vector<bool>& missing = positions.missing;
    auto inside = [&](std::size_t i) {
        return xpos[i] == CHRangePosition::Inside && ypos[i] == CHRangePosition::Inside && !missing[i];
    };
    // Reads the record after i, so i must not be the last. With ySegments the y positions count
    // too, which calls for positions compared with YComparison::Always.
    auto crosses = [&](std::size_t i) {
        return xpos[i] != xpos[i + 1] || (ySegments && ypos[i] != ypos[i + 1]);
    };
    // The loop tests the later record of each pair for being inside, so the first one is tested
    // here.
    drawn[0] = inside(0);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // A missing record at either end breaks the line, so that pair has no segment to keep.
        if (!visibleOnly && !missing[i] && !missing[i + 1] && crosses(i)) {
            drawn[i] = true;
            drawn[i + 1] = true;
        } else if (inside(i + 1)) {
            drawn[i + 1] = true;
        }
    }
    return drawn;
}

// Gathers the space, the offset and the number type once, so a loop over records need not look
// them up each time. The result is a snapshot: take a new one after the plot's frame, space or
// cache type changes.
CHPlot::ViewMapping CHPlot::viewMapping() const {
    Ref<CHPlotArea> area = plotArea();
    // The plot area's points are measured from its own corner.
    CGPoint origin = area ? convertPointFromLayer(frame().origin, area.get()) : CGPointZero;
    return {plotSpace(), origin, doublePrecisionCache()};
}

CGPoint CHPlot::ViewMapping::operator()(double x, double y) const {
    // With a decimal cache, doubles are converted and sent through the decimal overload, so all
    // points of one mapping use the same arithmetic.
    if (!doubles) return (*this)(CHDecimalFromDouble(x), CHDecimalFromDouble(y));
    // Without a space a point maps to zero, and so to the origin alone.
    CGPoint view = space ? space->plotAreaViewPointForDoublePrecisionPlotPoint({x, y}) : CGPointZero;
    return CGPointMake(view.x + origin.x, view.y + origin.y);
}

CGPoint CHPlot::ViewMapping::operator()(const NSDecimal& x, const NSDecimal& y) const {
    CGPoint view = space ? space->plotAreaViewPointForPlotPoint({x, y}) : CGPointZero;
    return CGPointMake(view.x + origin.x, view.y + origin.y);
}

// A record with NaN in either field has no view point and gives an empty result. The mapping's
// flag selects the reader, so the mapping must have been taken while the cache had its present
// type.
std::optional<CGPoint> CHPlot::viewPointOfRecord(const ViewMapping& mapping, std::size_t index, std::size_t xField,
                                                 std::size_t yField) const {
    if (mapping.doubles) {
        double x = cachedDoubleForField(xField, index), y = cachedDoubleForField(yField, index);
        if (std::isnan(x) || std::isnan(y)) return std::nullopt;
        return mapping(x, y);
    }
    NSDecimal x = cachedDecimalForField(xField, index), y = cachedDecimalForField(yField, index);
    if (NSDecimalIsNotANumber(x) || NSDecimalIsNotANumber(y)) return std::nullopt;
    return mapping(x, y);
}

} // namespace zd
