// UIDatePicker: picks a date, a time of day, both, or a count-down length
// on picker wheels.
//
// The wheels show the date in local time: month, day and year; hour and
// minute (in steps of minuteInterval); all five; or hours and minutes of a
// count-down. Turning a wheel sets the date (kept between minimumDate and
// maximumDate, the wheels turning back when it strays) and sends
// ValueChanged; setDate changes it without sending. The year wheel runs
// from the minimum date's year to the maximum's (1970 and 2100 where none
// is set). The wheels are as wide as on a phone's picker, and stand
// centred in a wider one (a tablet's keys' place, a phone turned).
#pragma once

#include "platform/foundation/Value.h"
#include "platform/ui/UIControl.h"

#include <optional>

namespace zd {

class UIPickerView;

enum UIDatePickerMode : int {
    UIDatePickerModeTime,
    UIDatePickerModeDate,
    UIDatePickerModeDateAndTime,
    UIDatePickerModeCountDownTimer,
};

class UIDatePicker : public UIControl {
public:
    UIDatePicker();
    explicit UIDatePicker(CGRect frame);
    ~UIDatePicker() override;

    UIDatePickerMode datePickerMode() const { return mode_; }
    void setDatePickerMode(UIDatePickerMode mode);
    Date date() const { return date_; }
    void setDate(Date date) { setDate(date, false); }
    void setDate(Date date, bool animated);
    std::optional<Date> minimumDate() const { return minimum_; }
    void setMinimumDate(std::optional<Date> date);
    std::optional<Date> maximumDate() const { return maximum_; }
    void setMaximumDate(std::optional<Date> date);
    // The year wheel's first and last years.
    long firstYear() const;
    long lastYear() const;
    // Between 1 and 30, dividing 60; other values are ignored.
    long minuteInterval() const { return minuteInterval_; }
    void setMinuteInterval(long interval);
    // Seconds, for the count-down mode.
    double countDownDuration() const { return countDown_; }
    void setCountDownDuration(double seconds);

    const Ref<UIPickerView>& pickerView() const { return picker_; }

    void setFrame(CGRect frame) override;
    void layoutSubviews() override;

private:
    struct Wheels;
    void showDate(bool animated);
    void wheelsChanged();
    Date clamped(Date date) const;

    UIDatePickerMode mode_ = UIDatePickerModeDateAndTime;
    Date date_;
    std::optional<Date> minimum_;
    std::optional<Date> maximum_;
    long minuteInterval_ = 1;
    double countDown_ = 0;
    Ref<UIPickerView> picker_;
    Ref<Wheels> wheels_;
};

} // namespace zd
