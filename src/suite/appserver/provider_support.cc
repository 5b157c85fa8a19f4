/*
 * Turns database columns and rows into what the client reads, and resolves the program's
 * configured main table. Texts are converted from UTF-8 to the client's code page either row by
 * row through ClientRow or per packet through PacketRows, which remembers each column's last
 * converted text so that a repeat skips the converter. ReadConfiguredTable needs a connected
 * session and raises EDatabaseError on any table or key name it cannot resolve in the catalogue.
 */
#include "suite/appserver/provider_support.h"

#include <algorithm>
#include <utility>

#include "platform/rtl/codepage.h"
#include "suite/db/client_text.h"

namespace suite {

pellor::TFieldDef FieldDefOf(const db::ColumnDef& column) {
  pellor::TFieldDef def;
  def.name = column.name;
  switch (column.type) {
    case db::ColumnType::kVarchar:
      def.dataType = pellor::ftString;
      // Only a varchar carries a size; the other types keep the definition's default.
      def.size = column.size;
      break;
    case db::ColumnType::kText: def.dataType = pellor::ftMemo; break;
    case db::ColumnType::kInteger: def.dataType = pellor::ftInteger; break;
    case db::ColumnType::kDouble: def.dataType = pellor::ftFloat; break;
  }
  return def;
}

pellor::Variant ClientRow(std::vector<pellor::Variant> values, int codePage) {
  for (pellor::Variant& value : values) value = Utf8ToClient(value, codePage);
  return pellor::Variant::ArrayOf(std::move(values));
}

pellor::Variant ClientRow(const db::Cursor& cursor, int codePage) {
  std::vector<pellor::Variant> row;
  row.reserve(static_cast<size_t>(cursor.ColumnCount()));
  for (int i = 0; i < cursor.ColumnCount(); ++i) row.push_back(Utf8ToClient(cursor.Value(i), codePage));
  return pellor::Variant::ArrayOf(std::move(row));
}

void PacketRows::Add(std::vector<pellor::Variant>& row) {
  // Both caches are resized and emptied whenever a row's width differs from the row before, so a
  // value is only ever compared with the same column of an equally wide row.
  if (aboveUtf8_.size() != row.size()) {
    aboveUtf8_.assign(row.size(), pellor::Variant());
    aboveClient_.assign(row.size(), pellor::Variant());
  }
  for (size_t i = 0; i < row.size(); ++i) {
    pellor::Variant& value = row[i];
    // Skipped values leave the cache untouched: in a column reading "北京", "x", "北京", the third row
    // still takes the first row's converted text.
    if (value.Type() != pellor::VarType::kString || IsAscii(value.RawString())) continue;
    pellor::Variant& above = aboveUtf8_[i];
    if (above.Type() == pellor::VarType::kString && above.RawString() == value.RawString()) {
      value = aboveClient_[i];
      continue;
    }
    aboveClient_[i] = pellor::Variant(pellor::Utf8ToAnsi(value.RawString(), codePage_));
    above = std::move(value);
    value = aboveClient_[i];
  }
  rows_.push_back(pellor::Variant::ArrayOf(std::move(row)));
  row.clear();
}

ConfiguredTable ReadConfiguredTable(const AppSession& session) {
  session.RequireConnected();
  // Read as GetBaseLimitedRecs reads it, so both agree on a name typed with blanks around it.
  const std::string name = pellor::Trim(session.Setting("M11_TABLE"));
  if (name.empty()) {
    throw pellor::EDatabaseError("Program '" + session.programId + "' has no main table configured (M11_TABLE)");
  }
  ConfiguredTable table;
  table.def = session.gateway->GetCatalogue().FindTable(name);
  if (table.def == nullptr) throw pellor::EDatabaseError("The main table '" + name + "' does not exist");
  if (table.def->scope != db::TableScope::kCompany) {
    throw pellor::EDatabaseError("The main table '" + name + "' is not a company table");
  }
  std::string keyText = session.Setting("M11_KEY");
  // Either separator is accepted and blank parts are skipped, so "ID; LINE" and "ID,LINE," both
  // give the key ID, LINE.
  std::replace(keyText.begin(), keyText.end(), ';', ',');
  for (const std::string& part : pellor::SplitString(keyText, ",")) {
    std::string field = pellor::Trim(part);
    if (field.empty()) continue;
    const db::ColumnDef* column = table.def->FindColumn(field);
    if (column == nullptr) throw pellor::EDatabaseError("The key field '" + field + "' is not a column of " + name);
    table.key.push_back(column);
  }
  if (table.key.empty()) throw pellor::EDatabaseError("Program '" + session.programId + "' has no key (M11_KEY)");
  return table;
}

}  // namespace suite
