/*
 * Reads the server's POWER_DATA and GROUP_LIST texts into permission sets and group matches.
 * ParsePowerData splits the text on commas with SplitItems and pads the list to six items. It then
 * reads single characters of items 3 to 5 through At, which turns a position past an item's end
 * into 0, so a short string grants nothing. CreationPermissions and NoPowerPermissions are fixed
 * sets built from index ranges.
 */
#include "module/forms/permissions.h"

#include <vector>

namespace pevf {

namespace {

// Every comma starts a new item and nothing is trimmed: "Y,,N" gives "Y", "" and "N", and an empty
// text gives one empty item. The views point into `text`, so it must outlive the result.
std::vector<std::string_view> SplitItems(std::string_view text) {
  std::vector<std::string_view> items;
  size_t start = 0;
  while (true) {
    size_t end = text.find(',', start);
    if (end == std::string_view::npos) {
      items.push_back(text.substr(start));
      return items;
    }
    items.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// Character `position` (from 1) of `item`, or 0 past its end.
char At(std::string_view item, size_t position) { return position <= item.size() ? item[position - 1] : 0; }

}  // namespace

TPermissionSet CreationPermissions() {
  TPermissionSet set;
  for (int i = 0; i <= 14; ++i) set.set(i);
  for (int i = 22; i <= 59; ++i) set.set(i);
  return set;
}

TPermissionSet NoPowerPermissions() {
  TPermissionSet set;
  for (int i = 15; i <= 29; ++i) set.set(i);
  return set;
}

TPermissionSet ParsePowerData(std::string_view powerData) {
  std::vector<std::string_view> items = SplitItems(powerData);
  // Padding to six lets items[1] to items[5] be read without bounds checks: "N,Y" yields "N", "Y"
  // and four empty items, which grant nothing. items[0] is never read.
  items.resize(std::max<size_t>(items.size(), 6));
  TPermissionSet set;
  for (int i = 0; i <= 14; ++i) set.set(i);
  // Elements 0 to 14 and kQuery are granted whatever the text says.
  set.set(perm::kQuery);
  auto yes = [](std::string_view item) { return item == "Y" || item == "y"; };
  if (yes(items[1])) set.set(30);
  if (yes(items[2])) set.set(perm::kRecordLevel);
  const std::string_view rights = items[3];
  // Characters 2 to 6 of item 3 map in order to 38 to 42, from kEdit and kDelete up to kPrint.
  const int plain[] = {38, 39, 40, 41, 42};
  for (int c = 2; c <= 6; ++c)
    if (At(rights, c) == 'Y') set.set(plain[c - 2]);
  // Characters 7 and 8 each have three outcomes: "Y" makes the guarded group visible (32, 33), "R"
  // makes it read-only (34, 35), and anything else grants neither.
  if (At(rights, 7) == 'Y') set.set(32);
  if (At(rights, 7) == 'R') set.set(34);
  if (At(rights, 8) == 'Y') set.set(33);
  if (At(rights, 8) == 'R') set.set(35);
  const int later[] = {36, 43, 44, 45};
  for (int c = 9; c <= 12; ++c)
    if (At(rights, c) == 'Y') set.set(later[c - 9]);
  // Character c of item 4 grants 45+c and of item 5 grants 52+c, so "YNY" in item 4 sets 46 and
  // 48.
  for (int c = 1; c <= 7; ++c) {
    if (At(items[4], c) == 'Y') set.set(45 + c);
    if (At(items[5], c) == 'Y') set.set(52 + c);
  }
  return set;
}

bool GroupListHas(std::string_view groupList, std::string_view group) {
  if (group.empty()) return false;
  // With group G2, "'G2'" or "\"G2\"" must appear in the list, so the quotes keep a list naming
  // only G2X from matching.
  for (char quote : {'\'', '"'}) {
    std::string quoted = quote + std::string(group) + quote;
    if (groupList.find(quoted) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace pevf
