// CHPlotDataSource: where a plot's numbers come from.
//
// Only the record count is required. Every other question has an empty
// default, and a source says which of them it answers through answers(),
// a mask of CHPlotDataSource::Answer; the plot asks the first answered
// question of its fetch order (a whole range at once, then a record at a
// time) and no other. Fields and record indices are the plot type's own
// numbers. The plot never owns its source.
//
//   class Votes : public CHPlotDataSource {
//       unsigned answers() const override { return NumberForRecord; }
//       std::size_t numberOfRecordsForPlot(CHPlot&) override { return votes.size(); }
//       Value numberForPlot(CHPlot&, std::size_t, std::size_t index) override { return votes[index]; }
//   };
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <variant>

namespace zd {

class CHLayer;
class CHNumericData;
class CHPlot;

// A run of records: the first index and how many.
struct CHIndexRange {
    std::size_t location = 0;
    std::size_t length = 0;
    std::size_t end() const { return location + length; }
    friend bool operator==(const CHIndexRange&, const CHIndexRange&) = default;
};

// The values of one field for a range, as a source may give them: nothing,
// a typed buffer, or a Value holding raw bytes of host-order doubles
// (Data) or an array of numbers. Any other Value is the source's error.
using CHPlotNumbers = std::variant<std::monostate, Ref<CHNumericData>, Value>;

class CHPlotDataSource {
public:
    // The optional questions, in the order the plot tries them.
    enum Answer : unsigned {
        DataForRange = 1u << 0,
        DoublesForRange = 1u << 1,
        NumbersForRange = 1u << 2,
        DoubleForRecord = 1u << 3,
        NumberForRecord = 1u << 4,
        DataLabels = 1u << 5,
    };

    virtual ~CHPlotDataSource() = default;

    // The Answer bits of the questions this source answers (plot types add
    // their own bits above these).
    virtual unsigned answers() const { return 0; }

    virtual std::size_t numberOfRecordsForPlot(CHPlot& plot) = 0;

    virtual CHPlotNumbers dataForPlot(CHPlot& /*plot*/, std::size_t /*field*/, CHIndexRange /*range*/) { return {}; }
    // The doubles come with their count; fewer than the range holds is the
    // source's error.
    virtual std::span<const double> doublesForPlot(CHPlot& /*plot*/, std::size_t /*field*/, CHIndexRange /*range*/) {
        return {};
    }
    virtual Array numbersForPlot(CHPlot& /*plot*/, std::size_t /*field*/, CHIndexRange /*range*/) { return {}; }
    virtual double doubleForPlot(CHPlot& /*plot*/, std::size_t /*field*/, std::size_t /*index*/) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // The null Value is no number.
    virtual Value numberForPlot(CHPlot& /*plot*/, std::size_t /*field*/, std::size_t /*index*/) { return {}; }
    // nullopt: the default label; a null layer: no label for this record.
    virtual std::optional<Ref<CHLayer>> dataLabelForPlot(CHPlot& /*plot*/, std::size_t /*index*/) {
        return std::nullopt;
    }

    bool answersQuestion(unsigned answer) const { return (answers() & answer) != 0; }
};

} // namespace zd
