// The field kinds of the suite as pure text rules: input masks, how a typed
// text becomes the stored value, how a stored value is shown, and which
// message a stored value that breaks the kind's rule earns.
//
// The data module's handlers (dm_radical.h) put these rules on fields; they
// are kept apart so that every date order can be checked without a dataset.
// `dateKind` is the user's date order 1..5 (date_utils.h) and `separator`
// the user's date separator.
#ifndef PEVF_DATA_FIELD_KINDS_H_
#define PEVF_DATA_FIELD_KINDS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pevf::fieldkind {

// The digits of the year in a mask: "9999" for orders 1..3, "99" for 4,
// "999" for 5, empty for anything else.
std::string YearMaskPart(int dateKind);

std::string DateEditMask(int dateKind, std::string_view separator);
std::string TimeEditMask();
std::string DayEditMask();
std::string MonthEditMask();
std::string MonthDayEditMask(std::string_view separator);
std::string YearMonthEditMask(int dateKind, std::string_view separator);
std::string YearEditMask(int dateKind);
std::string DurationEditMask();
std::string PercentEditMask();

// A typed date for a text field: "YYYYMMDD", or empty when the text gives
// no date.
std::string DateInputToText(std::string_view text, int dateKind, std::string_view separator);

// Time "HHMM": shown with ":" after the hours; a typed "  :  " stores empty.
std::string TimeToDisplay(std::string_view stored);
std::string TimeFromInput(std::string_view text);
// Null when the stored time is valid (empty, or four characters of hours
// 0..23 and minutes 0..59); else the message code. A pair that is no number
// raises EConvertError.
std::optional<std::string> TimeError(std::string_view stored);

// Day and month: the typed number padded to two digits; empty stays empty.
std::string TwoDigitsFromInput(std::string_view text);
std::optional<std::string> DayError(std::string_view stored);
std::optional<std::string> MonthError(std::string_view stored);

// Month-day "MMDD": shown month first, day first for order 3.
std::string MonthDayToDisplay(std::string_view stored, int dateKind, std::string_view separator);
std::string MonthDayFromInput(std::string_view text, int dateKind, std::string_view separator);
// `year` is the four-digit year the month-day is checked in.
std::optional<std::string> MonthDayError(std::string_view stored, std::string_view year);

// Year-month "YYYYMM" and year "YYYY" in the user's order and era.
std::string YearToDisplay(int year, int dateKind);
std::string YearMonthToDisplay(std::string_view stored, int dateKind, std::string_view separator);
std::string YearMonthFromInput(std::string_view text, int dateKind, std::string_view separator);
std::optional<std::string> YearMonthError(std::string_view stored);
std::string YearFromInput(std::string_view text, int dateKind);

// Durations as whole seconds, typed "hhhh:mm:ss": the seconds, or null when
// the text is no duration (message "100187").
std::optional<int64_t> DurationFromInput(std::string_view text);

// Percentages stored as fractions: 0.155 is shown "15.50%" and typed
// "15.5%"; a text that is no number gives 0.
std::string PercentToDisplay(double fraction);
double PercentFromInput(std::string_view text);

// Display and edit formats of number fields with `decimals` places.
std::string NumberDisplayFormat(int decimals);
std::string NumberEditFormat();

}  // namespace pevf::fieldkind

#endif  // PEVF_DATA_FIELD_KINDS_H_
