// The user's rights as the server settings carry them, read into the form's
// PermissionSet of 64 elements.
//
// POWER_DATA is a list of items separated by ",": item 1 "Y" grants the
// item-1 right (30), item 2 "Y" puts record-level rights in force (31);
// items 3 to 5 are strings of right letters, where only an upper-case "Y"
// counts (and the "R" of read-only protected groups in item 3). Characters
// past the end of an item are rights not granted.
#ifndef PEVF_FORMS_PERMISSIONS_H_
#define PEVF_FORMS_PERMISSIONS_H_

#include <bitset>
#include <string>
#include <string_view>

namespace pevf {

using TPermissionSet = std::bitset<64>;

// Elements as the forms use them.
namespace perm {
inline constexpr int kRecordLevel = 31;
inline constexpr int kGuard1Visible = 32;
inline constexpr int kGuard2Visible = 33;
inline constexpr int kGuard1ReadOnly = 34;
inline constexpr int kGuard2ReadOnly = 35;
inline constexpr int kAdd = 36;
inline constexpr int kQuery = 37;
inline constexpr int kEdit = 38;
inline constexpr int kDelete = 39;
inline constexpr int kPrint = 42;
}  // namespace perm

// What a form holds before the server said anything: {0..14, 22..59}.
TPermissionSet CreationPermissions();
// What a user without POWER_DATA keeps: {15..29}.
TPermissionSet NoPowerPermissions();
// The set POWER_DATA grants; call only for a non-empty text.
TPermissionSet ParsePowerData(std::string_view powerData);

// Whether a record's group is one of the user's: GROUP_LIST names groups in
// single or double quotes, so 'G2' matches G2 and never G2X.
bool GroupListHas(std::string_view groupList, std::string_view group);

// ExtraPermissions ("name=Y;name=N"): calls `apply` for each named item.
template <class Apply>
void ForEachExtraPermission(std::string_view text, Apply apply) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view item = text.substr(start, end - start);
    size_t eq = item.find('=');
    std::string_view name = item.substr(0, eq);
    if (!name.empty()) apply(std::string(name), eq != std::string_view::npos && item.substr(eq + 1) == "Y");
    start = end + 1;
  }
}

}  // namespace pevf

#endif  // PEVF_FORMS_PERMISSIONS_H_
