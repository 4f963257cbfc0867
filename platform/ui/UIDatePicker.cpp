/*
 * Shows a date or a count-down length on picker wheels and reads it back when one is turned. The
 * mode gives a list of parts, and a wheel's component number is its index in that list; the nested
 * Wheels object answers the picker's questions from it. showDate goes from the stored value to
 * rows and wheelsChanged from rows to the stored value, so the two must use the same row
 * arithmetic. The year wheel's rows count from firstYear, so a change of limits has to reload the
 * picker before rows are selected.
 */
#include "platform/ui/UIDatePicker.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/UIPickerView.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

namespace zd {

namespace {

// The year wheel's ends when no minimum or maximum date sets them.
constexpr long kFirstYear = 1970;
constexpr long kLastYear = 2100;
// The width the wheels are laid out for: a phone's.
constexpr CGFloat kPhoneWidth = 320;
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

enum class Part { Month, Day, Year, Hour, Minute };

// The order here is the order of the wheels from the first component on.
std::vector<Part> partsFor(UIDatePickerMode mode) {
    switch (mode) {
    case UIDatePickerModeTime: return {Part::Hour, Part::Minute};
    case UIDatePickerModeDate: return {Part::Month, Part::Day, Part::Year};
    case UIDatePickerModeDateAndTime: return {Part::Month, Part::Day, Part::Year, Part::Hour, Part::Minute};
    case UIDatePickerModeCountDownTimer: return {Part::Hour, Part::Minute};
    }
    return {};
}

std::tm localParts(Date date) {
    // Floor, not truncation, keeps times before 1970 in the right second: -0.5 becomes -1, where a
    // plain cast would give 0.
    std::time_t t = std::time_t(std::floor(date.seconds));
    std::tm parts{};
    localtime_r(&t, &parts);
    return parts;
}

Date fromLocal(std::tm parts) {
    // A negative value makes mktime work out whether daylight saving applies on that date, instead
    // of keeping the flag of the date the parts came from.
    parts.tm_isdst = -1;
    return Date{double(std::mktime(&parts))};
}

long yearOf(Date date) { return long(localParts(date).tm_year) + 1900; }

// The month counts from 0, as tm_mon does, so 1 is February. 2000 is a leap year by the 400 rule;
// 1900 is not.
int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 1 && leap ? 29 : days[month];
}

} // namespace

// The wheels' data source and delegate.
struct UIDatePicker::Wheels : Object, UIPickerViewDataSource, UIPickerViewDelegate {
    explicit Wheels(UIDatePicker* owner) : owner(owner) {}
    // Not owning; the date picker's destructor sets it to null, and the callbacks that use it
    // check it first.
    UIDatePicker* owner;
    std::vector<Part> parts;

    long numberOfComponentsInPickerView(UIPickerView&) override { return long(parts.size()); }
    long pickerViewNumberOfRowsInComponent(UIPickerView&, long component) override {
        if (!owner) return 0;
        switch (parts[size_t(component)]) {
        case Part::Month: return 12;
        // 31 rows whatever the month; wheelsChanged brings a day the month lacks back to its last
        // one.
        case Part::Day: return 31;
        case Part::Year: return owner->lastYear() - owner->firstYear() + 1;
        case Part::Hour: return 24;
        // An interval of 15 gives 4 rows: 00, 15, 30 and 45. The interval divides 60, so no
        // remainder is lost.
        case Part::Minute: return 60 / owner->minuteInterval_;
        }
        return 0;
    }
    std::string pickerViewTitleForRowForComponent(UIPickerView&, long row, long component) override {
        if (!owner) return {};
        switch (parts[size_t(component)]) {
        case Part::Month: return kMonths[row];
        case Part::Day: return std::to_string(row + 1);
        case Part::Year: return std::to_string(owner->firstYear() + row);
        case Part::Hour:
            return owner->mode_ == UIDatePickerModeCountDownTimer ? std::to_string(row) + " hours" : std::to_string(row);
        case Part::Minute: {
            long minute = row * owner->minuteInterval_;
            std::string text = (minute < 10 ? "0" : "") + std::to_string(minute);
            return owner->mode_ == UIDatePickerModeCountDownTimer ? text + " min" : text;
        }
        }
        return {};
    }
    // The month's and the year's names take their own widths; the numbers
    // share what a phone's picker leaves them. A wider picker (a tablet's,
    // or a phone's turned) keeps them so, centred, rather than stretching a
    // day of two digits across the screen.
    std::optional<CGFloat> pickerViewWidthForComponent(UIPickerView& picker, long component) override {
        if (std::optional<CGFloat> own = namedWidth(parts[size_t(component)])) return own;
        CGFloat named = 0;
        long sharing = 0;
        for (Part part : parts) {
            if (std::optional<CGFloat> own = namedWidth(part)) named += *own;
            else ++sharing;
        }
        // With all five wheels, month and year take 90 + 70 = 160, and day, hour and minute each
        // get a third of the remaining room. The division is only reached for a part without its
        // own width, so at least one wheel is sharing.
        const CGFloat width = std::min(picker.bounds().size.width, kPhoneWidth);
        return std::max<CGFloat>(0, UIPickerView::wheelRoom(width, long(parts.size())) - named) / CGFloat(sharing);
    }
    std::optional<CGFloat> namedWidth(Part part) const {
        switch (part) {
        // The month wheel narrows when time wheels stand beside the date.
        case Part::Month: return parts.size() > 3 ? 90 : 130;
        case Part::Year: return 70;
        default: return std::nullopt;
        }
    }
    void pickerViewDidSelectRowInComponent(UIPickerView&, long, long) override {
        if (owner) owner->wheelsChanged();
    }
};

UIDatePicker::UIDatePicker() : UIDatePicker(CGRectMake(0, 0, 320, UIPickerView::kHeight)) {}

UIDatePicker::UIDatePicker(CGRect frame)
    : UIControl(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, UIPickerView::kHeight)),
      date_(Clock::now()), picker_(make<UIPickerView>(bounds())), wheels_(make<Wheels>(this)) {
    picker_->setShowsSelectionIndicator(true);
    addSubview(picker_);
    setDatePickerMode(mode_);
}

// The wheels object may outlive this one if another reference holds it, so its way back is cut
// here.
UIDatePicker::~UIDatePicker() { wheels_->owner = nullptr; }

void UIDatePicker::setFrame(CGRect frame) {
    UIControl::setFrame(
        CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, UIPickerView::heightFor(frame.size.height)));
}

void UIDatePicker::layoutSubviews() { picker_->setFrame(bounds()); }

void UIDatePicker::setDatePickerMode(UIDatePickerMode mode) {
    mode_ = mode;
    // The parts must be in place before the picker gets its source and before showDate, as both go
    // by them. The picker holds only weak references; wheels_ keeps the object alive.
    wheels_->parts = partsFor(mode);
    picker_->setDataSource(Weak<UIPickerViewDataSource>(std::static_pointer_cast<UIPickerViewDataSource>(wheels_)));
    picker_->setDelegate(Weak<UIPickerViewDelegate>(std::static_pointer_cast<UIPickerViewDelegate>(wheels_)));
    showDate(false);
}

void UIDatePicker::setMinuteInterval(long interval) {
    // 7 and 45 are refused and the old interval stays; an even division keeps rows and minutes
    // convertible both ways.
    if (interval < 1 || interval > 30 || 60 % interval != 0) return;
    minuteInterval_ = interval;
    picker_->reloadAllComponents();
    showDate(false);
}

// The year wheel offers the years between the limits and no others: a
// year it shows is one that can be chosen.
long UIDatePicker::firstYear() const {
    if (minimum_) return yearOf(*minimum_);
    // A maximum in 1950 with no minimum pulls the first year down to 1950, so the wheel isn't left
    // without rows.
    return maximum_ ? std::min(kFirstYear, yearOf(*maximum_)) : kFirstYear;
}

long UIDatePicker::lastYear() const {
    // Never below firstYear, so the wheel has at least one row even if the limits are crossed.
    if (maximum_) return std::max(yearOf(*maximum_), firstYear());
    return minimum_ ? std::max(kLastYear, yearOf(*minimum_)) : kLastYear;
}

void UIDatePicker::setMinimumDate(std::optional<Date> date) {
    minimum_ = date;
    picker_->reloadAllComponents();
    // Setting the same date again clamps it to the new limit and selects the year row anew, since
    // the row offset may have moved.
    setDate(date_, false);
}

void UIDatePicker::setMaximumDate(std::optional<Date> date) {
    maximum_ = date;
    picker_->reloadAllComponents();
    setDate(date_, false);
}

void UIDatePicker::setCountDownDuration(double seconds) {
    // The top is 86340 seconds, 23 hours 59 minutes, the most the wheels can show.
    countDown_ = std::clamp(seconds, 0.0, 24 * 3600.0 - 60);
    showDate(false);
}

Date UIDatePicker::clamped(Date date) const {
    if (minimum_ && date < *minimum_) date = *minimum_;
    // Applied last, so the maximum wins if the limits are crossed.
    if (maximum_ && date > *maximum_) date = *maximum_;
    return date;
}

void UIDatePicker::setDate(Date date, bool animated) {
    date_ = clamped(date);
    showDate(animated);
}

void UIDatePicker::showDate(bool animated) {
    std::tm t = localParts(date_);
    if (mode_ == UIDatePickerModeCountDownTimer) {
        // The count-down borrows the hour and minute fields: 5400 seconds gives hour 1 and minute
        // 30.
        t = {};
        t.tm_hour = int(countDown_ / 3600);
        t.tm_min = int(std::fmod(countDown_, 3600) / 60);
    }
    const std::vector<Part>& parts = wheels_->parts;
    for (size_t i = 0; i < parts.size(); ++i) {
        long row = 0;
        switch (parts[i]) {
        case Part::Month: row = t.tm_mon; break;
        case Part::Day: row = t.tm_mday - 1; break;
        // A year outside the wheel shows as its nearest end, keeping the row in range; date_
        // itself isn't changed.
        case Part::Year: row = std::clamp<long>(t.tm_year + 1900, firstYear(), lastYear()) - firstYear(); break;
        case Part::Hour: row = t.tm_hour; break;
        // Rounds down to a step: minute 37 at interval 15 selects row 2, shown as 30, while date_
        // keeps 37 until a wheel is turned.
        case Part::Minute: row = t.tm_min / minuteInterval_; break;
        }
        picker_->selectRowInComponent(row, long(i), animated);
    }
}

void UIDatePicker::wheelsChanged() {
    Ref<UIDatePicker> keep = self<UIDatePicker>();
    const std::vector<Part>& parts = wheels_->parts;
    // Starts from the current date, so fields without a wheel keep their values: in time mode the
    // day stays as it was.
    std::tm t = localParts(date_);
    long hour = 0, minute = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        long row = picker_->selectedRowInComponent(long(i));
        switch (parts[i]) {
        case Part::Month: t.tm_mon = int(row); break;
        case Part::Day: t.tm_mday = int(row + 1); break;
        case Part::Year: t.tm_year = int(firstYear() + row - 1900); break;
        case Part::Hour: hour = row; t.tm_hour = int(row); break;
        case Part::Minute: minute = row * minuteInterval_; t.tm_min = int(minute); break;
        }
    }
    if (mode_ == UIDatePickerModeCountDownTimer) {
        countDown_ = double(hour * 3600 + minute * 60);
    } else {
        // A day past the month's end (31 February) is the month's last day.
        t.tm_mday = std::min(t.tm_mday, daysInMonth(t.tm_year + 1900, t.tm_mon));
        // The day has to be cut to the month's length before this, because mktime would carry 31
        // February over into March.
        Date wanted = fromLocal(t);
        date_ = clamped(wanted);
        // Wheels that went past the allowed dates, or to a day the month
        // lacks, turn back.
        showDate(true);
    }
    sendActionsForControlEvents(UIControlEventValueChanged);
}

} // namespace zd
