/*
 * Helpers over SQL statement text and numeric settings: a record-count clamp, extraction of a
 * select list and of a join clause, a whole-word search, and the largest value a number layout
 * allows. The statement helpers search an uppercased copy, so keywords match in any case.
 */
#include "module/data/base_rules.h"

#include <algorithm>
#include <array>

#include "module/config/text_utils.h"
#include "platform/rtl/strutils.h"

namespace pevf {

// Blank, non-numeric, zero or negative input gives kMaxPacketRecords, and larger values are
// clamped to it.
int PacketRecordsOf(std::string_view maxRecord) {
  std::optional<int> value = pellor::TryStrToInt(pellor::Trim(maxRecord));
  if (!value || *value <= 0) return kMaxPacketRecords;
  return std::min(*value, kMaxPacketRecords);
}

// Drops everything up to the first comma and from the first FROM on, then trims and turns " AS "
// into a space.
std::string MasterSelectList(std::string_view statement) {
  std::string text = pellor::UpperCase(statement);
  if (size_t comma = text.find(','); comma != std::string::npos) text.erase(0, comma + 1);
  if (size_t from = text.find("FROM"); from != std::string::npos) text.erase(from);
  return ReplaceAll(pellor::Trim(text), " AS ", " ", false);
}

namespace {

// The first "FROM" outside parentheses; the first anywhere when every one
// is inside.
size_t OuterFrom(const std::string& upper) {
  int depth = 0;
  for (size_t i = 0; i < upper.size(); ++i) {
    if (upper[i] == '(') ++depth;
    if (upper[i] == ')' && depth > 0) --depth;
    if (depth == 0 && upper.compare(i, 4, "FROM") == 0) return i;
  }
  return upper.find("FROM");
}

}  // namespace

// The select list is uppercased and loses its first item. The joins are copied from the original
// text, from the earliest LEFT, RIGHT or INNER after FROM up to the next WHERE, with a leading
// space.
TDetailSelect ParseDetailSelect(std::string_view statement) {
  const std::string original(statement);
  const std::string upper = pellor::UpperCase(statement);
  TDetailSelect result;
  const size_t from = OuterFrom(upper);
  std::string list = upper.substr(0, from);
  list = ReplaceAll(pellor::Trim(list), " AS ", " ", false);
  if (size_t comma = list.find(','); comma != std::string::npos) list.erase(0, comma + 1);
  result.selectList = list;
  if (from == std::string::npos) return result;

  const size_t restStart = from + 4;
  size_t join = std::string::npos;
  for (const char* keyword : {"LEFT", "RIGHT", "INNER"}) join = std::min(join, upper.find(keyword, restStart));
  if (join == std::string::npos) return result;
  // A "WHERE" before the join keyword belongs to a subquery of the select
  // list's tables, not to the joins.
  const size_t where = upper.find("WHERE", join);
  const size_t end = where == std::string::npos ? original.size() : where;
  result.joins = std::string(" ").append(original, join, end - join);
  return result;
}

// A match counts only when the text edge or a newline, space, comma, colon or semicolon lies on
// both sides, so "B" is found in "A,B" but not in "AB".
bool ContainsWholeWord(std::string_view text, std::string_view word) {
  if (word.empty()) return false;
  auto boundary = [](char c) { return c == '\n' || c == '\r' || c == ' ' || c == ',' || c == ':' || c == ';'; };
  for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    const bool before = at == 0 || boundary(text[at - 1]);
    const size_t after = at + word.size();
    if (before && (after == text.size() || boundary(text[after]))) return true;
  }
  return false;
}

// Total 5, decimals 2 and field decimals 1 give "999.9". No integer digits gives nullopt.
std::optional<std::string> NumberRangeLimit(int totalDigits, int decimalDigits, int fieldDecimals) {
  const int integerDigits = totalDigits - decimalDigits;
  if (integerDigits <= 0) return std::nullopt;
  std::string limit(integerDigits, '9');
  const int shown = std::min(fieldDecimals, decimalDigits);
  if (shown > 0) limit.append(".").append(shown, '9');
  return limit;
}

}  // namespace pevf
