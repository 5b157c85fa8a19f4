// The text rules of the program data module, kept apart from it so that each
// can be checked on its own: the packet size the server settings allow, the
// select lists and joins of the configured statements, whole-word field
// lists, and the limit of a number field's range.
#ifndef PEVF_DATA_BASE_RULES_H_
#define PEVF_DATA_BASE_RULES_H_

#include <optional>
#include <string>
#include <string_view>

namespace pevf {

// Rows per packet of the main dataset: "MAX_RECORD", at most 40. A value that
// is missing, no number or not positive gives 40: with 0 no query would
// ever show a row.
inline constexpr int kMaxPacketRecords = 40;
int PacketRecordsOf(std::string_view maxRecord);

// The select list of "M11_SELECT": upper-cased, the first item dropped,
// before "FROM", trimmed, " AS " replaced by " ".
std::string MasterSelectList(std::string_view statement);

// The select list and the join clauses of "D11_SELECT". The select list
// ends at the first "FROM" outside parentheses; the joins run from the
// first "LEFT", "RIGHT" or "INNER" after it to the first "WHERE", in the
// statement's own letter case, with one blank in front.
struct TDetailSelect {
  std::string selectList;
  std::string joins;
};
TDetailSelect ParseDetailSelect(std::string_view statement);

// Whether `word` occurs in `text` between the start or end of the text or one
// of line feed, carriage return, blank, ",", ":" and ";".
bool ContainsWholeWord(std::string_view text, std::string_view word);

// The largest value a number field of `totalDigits` digits, `decimalDigits`
// of them after the point, takes when shown with `fieldDecimals` places:
// "99999999.99" for (10, 2, 4). Null when the field has no integer digits,
// which means no check.
std::optional<std::string> NumberRangeLimit(int totalDigits, int decimalDigits, int fieldDecimals);

}  // namespace pevf

#endif  // PEVF_DATA_BASE_RULES_H_
