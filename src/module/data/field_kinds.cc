/*
 * Holds each field kind's rules as plain text functions: edit masks built from the date order and
 * separator, parsers that turn a typed text into the stored form (YYYYMMDD, HHMM, MMDD, YYYYMM,
 * YYYY, seconds or a fraction), formatters back to display, and checks that answer a message code
 * or null. The private helpers at the top do the shared parsing: Number trims and reads an
 * integer, Pad zero-pads a part, Around splits at the first separator, and IntOr clamps a number
 * or falls back. No state is kept, so the functions may be called in any order.
 */
#include "module/data/field_kinds.h"

#include <algorithm>
#include <cstdio>

#include "module/config/date_utils.h"
#include "module/config/text_utils.h"
#include "platform/rtl/strutils.h"

namespace pevf::fieldkind {
namespace {

// The years of the Republic of China count from 1912.
constexpr int kEraOffset = 1911;

// Orders 2 and 3 put the year last; every other order, unknown ones included, puts it first.
bool YearFirst(int dateKind) { return dateKind != 2 && dateKind != 3; }

// A typed part read as a number; null when it is none.
std::optional<int64_t> Number(std::string_view part) { return pellor::TryStrToInt64(pellor::Trim(part)); }

// The typed part as a number padded to `width` digits; a part that is no
// number stays as typed, padded, so that the kind's check can name it.
std::string Pad(std::string_view part, int width) {
  // A numeric part is rewritten from its value, so " 7" at width 2 becomes "07".
  std::optional<int64_t> n = Number(part);
  if (n) return IntToZeroStr(width, *n);
  return PadLeft(pellor::Trim(part), width, '0');
}

// The text around the first separator; without one, all of it is first.
std::pair<std::string, std::string> Around(std::string_view text, std::string_view separator) {
  // An empty separator cannot split, so the whole text is the first part.
  if (separator.empty()) return {std::string(text), std::string()};
  size_t at = text.find(separator);
  if (at == std::string_view::npos) return {std::string(text), std::string()};
  // Only the first separator splits: "12:30:45" around ":" gives "12" and "30:45".
  return {std::string(text.substr(0, at)), std::string(text.substr(at + separator.size()))};
}

bool Blank(std::string_view text) { return pellor::Trim(text).empty(); }

int IntOr(std::string_view text, int fallback) {
  std::optional<int64_t> n = Number(text);
  // Clamping to ±100000 keeps a huge typed number inside int before the callers' range checks; any
  // non-number gives `fallback`.
  return n ? static_cast<int>(std::clamp<int64_t>(*n, -100000, 100000)) : fallback;
}

}  // namespace

std::string YearMaskPart(int dateKind) {
  switch (dateKind) {
    case 1:
    case 2:
    case 3: return "9999";
    case 4: return "99";
    case 5: return "999";
    default: return "";
  }
}

std::string DateEditMask(int dateKind, std::string_view separator) {
  const std::string s(separator);
  const std::string year = YearMaskPart(dateKind);
  // Example: order 1 with "/" gives "9999/99/99;1; "; every mask in this file ends in the same
  // ";1; " tail.
  if (YearFirst(dateKind)) return year + s + "99" + s + "99;1; ";
  // Orders 2 and 3 put the year last: order 2 with "-" gives "99-99-9999;1; ".
  return "99" + s + "99" + s + year + ";1; ";
}

std::string TimeEditMask() { return "99:99;1; "; }
std::string DayEditMask() { return "99;1; "; }
std::string MonthEditMask() { return "99;1; "; }
std::string MonthDayEditMask(std::string_view separator) { return "99" + std::string(separator) + "99;1; "; }

std::string YearMonthEditMask(int dateKind, std::string_view separator) {
  const std::string s(separator);
  const std::string year = YearMaskPart(dateKind);
  if (YearFirst(dateKind)) return year + s + "99;1; ";
  return "99" + s + year + ";1; ";
}

std::string YearEditMask(int dateKind) { return YearMaskPart(dateKind) + ";1; "; }
std::string DurationEditMask() { return "9999:99:99;1; "; }
std::string PercentEditMask() { return "###.##%;1; "; }

std::string DateInputToText(std::string_view text, int dateKind, std::string_view separator) {
  std::string date8 = DisplayToDate8(text, dateKind, separator);
  // A "0" answer from DisplayToDate8 becomes empty, so the text field stores nothing.
  return date8 == "0" ? std::string() : date8;
}

std::string TimeToDisplay(std::string_view stored) {
  // Fewer than two characters cannot hold the hours and are shown unchanged; "0930" shows as
  // "09:30".
  if (stored.size() < 2) return std::string(stored);
  return std::string(stored.substr(0, 2)) + ":" + std::string(stored.substr(2));
}

std::string TimeFromInput(std::string_view text) {
  // The untouched mask and a blank text both store empty, which TimeError accepts.
  if (text == "  :  " || Blank(text)) return std::string();
  auto [hours, minutes] = Around(text, ":");
  // Example: " 9:5" splits into " 9" and "5" and stores "0905".
  return Pad(hours, 2) + Pad(minutes, 2);
}

std::optional<std::string> TimeError(std::string_view stored) {
  if (stored.empty()) return std::nullopt;
  // Any length but four fails before the pairs are read.
  if (stored.size() != 4) return "100187";
  // A pair that is no number is a conversion error of its own, as typing
  // letters into a time always was.
  const int hours = pellor::StrToInt(stored.substr(0, 2));
  const int minutes = pellor::StrToInt(stored.substr(2, 2));
  // Both bounds are checked: "2400" and "1260" fail, "2359" passes.
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return "100187";
  return std::nullopt;
}

std::string TwoDigitsFromInput(std::string_view text) {
  if (Blank(text)) return std::string();
  return Pad(text, 2);
}

std::optional<std::string> DayError(std::string_view stored) {
  if (Blank(stored)) return std::nullopt;
  // A non-number falls back to -1 and so fails with the same code as an out-of-range day.
  const int day = IntOr(stored, -1);
  if (day < 1 || day > 31) return "000005";
  return std::nullopt;
}

std::optional<std::string> MonthError(std::string_view stored) {
  if (Blank(stored)) return std::nullopt;
  const int month = IntOr(stored, -1);
  if (month < 1 || month > 12) return "100002";
  return std::nullopt;
}

std::string MonthDayToDisplay(std::string_view stored, int dateKind, std::string_view separator) {
  if (stored.empty()) return std::string();
  // "0315" gives month "03" and day "15"; a value shorter than four characters yields a short or
  // empty day.
  const std::string month(stored.substr(0, std::min<size_t>(2, stored.size())));
  const std::string day(stored.size() > 2 ? stored.substr(2) : std::string_view());
  const std::string s(separator);
  // Order 3 shows day first: "0315" with "/" shows "15/03".
  return dateKind == 3 ? day + s + month : month + s + day;
}

std::string MonthDayFromInput(std::string_view text, int dateKind, std::string_view separator) {
  // The bare mask, such as "  /  ", counts as blank and stores empty.
  if (text == "  " + std::string(separator) + "  " || Blank(text)) return std::string();
  auto [first, second] = Around(text, separator);
  // Order 3 is typed day first, so the parts swap back to month-then-day storage.
  if (dateKind == 3) return Pad(second, 2) + Pad(first, 2);
  return Pad(first, 2) + Pad(second, 2);
}

std::optional<std::string> MonthDayError(std::string_view stored, std::string_view year) {
  // The month-day is checked within `year`, so whether "0229" passes depends on the year given;
  // any total length but eight fails.
  const std::string date = std::string(year) + std::string(stored);
  if (date.size() != 8 || !IsValidDate8(date)) return "000005";
  return std::nullopt;
}

std::string YearToDisplay(int year, int dateKind) {
  // Zero or a negative year means no year and shows empty.
  if (year <= 0) return std::string();
  switch (dateKind) {
    // Orders 4 and 5 show the era year: 2024 shows "113", and order 5 pads to three digits, so
    // 1920 shows "009".
    case 4: return pellor::IntToStr(year - kEraOffset);
    case 5: return IntToZeroStr(3, year - kEraOffset);
    default: return IntToZeroStr(4, year);
  }
}

std::string YearMonthToDisplay(std::string_view stored, int dateKind, std::string_view separator) {
  // Example: "202403" gives year 2024 and month 3; a short or unreadable value gives 0, which the
  // next line turns into empty text.
  const int year = IntOr(stored.substr(0, std::min<size_t>(4, stored.size())), 0);
  const int month = stored.size() > 4 ? IntOr(stored.substr(4), 0) : 0;
  if (year <= 0 || month <= 0) return std::string();
  const std::string s(separator);
  const std::string mm = IntToZeroStr(2, month);
  // Orders 2 and 3 show month first with the full four-digit year, never the era year.
  if (dateKind == 2 || dateKind == 3) return mm + s + IntToZeroStr(4, year);
  return YearToDisplay(year, dateKind) + s + mm;
}

std::string YearMonthFromInput(std::string_view text, int dateKind, std::string_view separator) {
  auto [first, second] = Around(text, separator);
  // A missing or non-positive part stores nothing.
  const int a = IntOr(first, 0);
  const int b = IntOr(second, 0);
  if (a <= 0 || b <= 0) return std::string();
  switch (dateKind) {
    case 2:
    // Order 2 typed "03/2024" stores "202403"; orders 4 and 5 add the era offset, so "113/03"
    // stores "202403".
    case 3: return IntToZeroStr(4, b) + IntToZeroStr(2, a);
    case 4:
    case 5: return IntToZeroStr(4, a + kEraOffset) + IntToZeroStr(2, b);
    default: return IntToZeroStr(4, a) + IntToZeroStr(2, b);
  }
}

std::optional<std::string> YearMonthError(std::string_view stored) {
  // The year is checked before the month, so a short value or a year outside 1753..9999 earns the
  // year code even when the month is wrong too.
  if (stored.size() < 6) return "200820";
  const int year = IntOr(stored.substr(0, 4), 0);
  if (year < 1753 || year > 9999) return "200820";
  const int month = IntOr(stored.substr(4, 2), 0);
  if (month < 1 || month > 12) return "100002";
  return std::nullopt;
}

std::string YearFromInput(std::string_view text, int dateKind) {
  std::optional<int64_t> n = Number(text);
  // Text that is no number stores empty, and so does an unknown order through the default case.
  if (!n) return std::string();
  switch (dateKind) {
    case 1:
    case 2:
    case 3: return IntToZeroStr(4, *n);
    case 4:
    // Era years are shifted back: "113" stores "2024".
    case 5: return IntToZeroStr(4, *n + kEraOffset);
    default: return std::string();
  }
}

std::optional<int64_t> DurationFromInput(std::string_view text) {
  // A lone "0" is accepted as zero seconds without the hhhh:mm:ss form.
  if (pellor::Trim(text) == "0") return 0;
  std::string rest(text);
  const std::string hours = SplitFirst(rest, ":");
  const std::string minutes = SplitFirst(rest, ":");
  const std::string seconds = rest;
  const std::string duration = Pad(hours, 4) + ":" + Pad(minutes, 2) + ":" + Pad(seconds, 2);
  // The padded text is ten characters only when hours fit four digits and minutes and seconds fit
  // two; any longer part fails here.
  if (duration.size() != 10) return std::nullopt;
  const std::optional<int64_t> m = Number(minutes);
  const std::optional<int64_t> s = Number(seconds);
  // Minutes and seconds must each be 0..59; the hours need only be a number.
  if (!Number(hours) || !m || !s || *m < 0 || *m > 59 || *s < 0 || *s > 59) return std::nullopt;
  // The checked text goes through AddDurations with a zero duration, and the first member of its
  // result is returned as the seconds.
  return AddDurations(duration, "0000:00:00", 1).first;
}

std::string PercentToDisplay(double fraction) {
  char buffer[64];
  // snprintf writes at most 64 bytes here, so a longer result is cut short rather than overrunning
  // the buffer.
  std::snprintf(buffer, sizeof buffer, "%3.2f%%", fraction * 100);
  return buffer;
}

double PercentFromInput(std::string_view text) {
  // Everything from the first "%" on is dropped; without one, find gives npos and substr keeps the
  // whole text.
  std::string_view value = text.substr(0, text.find('%'));
  auto [whole, part] = Around(value, ".");
  std::string number = pellor::Trim(whole);
  // An empty whole part becomes "0", so ".5" reads as 0.5 percent.
  if (number.empty()) number.push_back('0');
  const std::string decimals = pellor::Trim(part);
  if (!decimals.empty()) number.append(".").append(decimals);
  std::optional<double> n = pellor::TryStrToFloat(number);
  // Example: "15.5%" reads 15.5 and stores 0.155; unreadable text stores 0.
  return n ? *n / 100 : 0;
}

std::string NumberDisplayFormat(int decimals) {
  // Zero or negative decimals gives an open format with up to seven optional places.
  if (decimals <= 0) return "#,##0.#######";
  // Fixed places are capped at eleven: 3 gives "#,##0.000".
  return "#,##0." + std::string(std::min(decimals, 11), '0');
}

std::string NumberEditFormat() { return "##0.#######"; }

}  // namespace pevf::fieldkind
