#include "suite/db/keyset.h"

#include <algorithm>
#include <iterator>

#include "platform/rtl/errors.h"
#include "platform/rtl/strutils.h"
#include "suite/db/sql_lexer.h"

namespace suite::db {

namespace {

// The column an expression names when it is a plain column reference of
// `table` (COLUMN or TABLE.COLUMN); nullptr otherwise.
const ColumnDef* PlainColumn(const TableDef& table, std::string_view expression) {
  std::vector<Token> tokens;
  for (const Token& token : LexSql(expression)) {
    if (!IsTrivia(token)) tokens.push_back(token);
  }
  if (tokens.size() == 1 && tokens[0].kind == TokenKind::kWord) {
    return table.FindColumn(tokens[0].text);
  }
  if (tokens.size() == 3 && tokens[0].kind == TokenKind::kWord &&
      pellor::SameText(tokens[0].text, table.name) && tokens[1].kind == TokenKind::kPunct &&
      tokens[1].text == "." && tokens[2].kind == TokenKind::kWord) {
    return table.FindColumn(tokens[2].text);
  }
  return nullptr;
}

std::string Alias(size_t i) { return "pellor_k" + std::to_string(i); }

// The columns of a select list that names plain columns of `table` only, in
// order; empty when any part is something else ("*" included).
// Read on every opening, so a part is taken as a bare name without lexing.
std::vector<const ColumnDef*> PlainSelectList(const TableDef& table, std::string_view list) {
  std::vector<const ColumnDef*> columns;
  for (size_t begin = 0;;) {
    const size_t comma = list.find(',', begin);
    std::string_view name = list.substr(begin, comma - begin);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    const bool bare = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
    // A list of the table's columns names them in the table's order.
    const size_t next = columns.size();
    const ColumnDef* column = !bare                                                            ? nullptr
                              : next < table.columns.size() && table.columns[next].name == name ? &table.columns[next]
                                                                                                : table.FindColumn(name);
    if (column == nullptr) return {};
    columns.push_back(column);
    if (comma == std::string_view::npos) return columns;
    begin = comma + 1;
  }
}

}  // namespace

KeysetCursor::KeysetCursor(SqlGateway& gateway, KeysetSpec spec, std::string company)
    : gateway_(gateway), spec_(std::move(spec)), company_(std::move(company)) {
  const TableDef* table = gateway_.GetCatalogue().FindTable(spec_.table);
  if (!table) throw pellor::EDatabaseError("keyset query over the unknown table " + spec_.table);
  if (spec_.key.empty()) throw pellor::EDatabaseError("keyset query over " + table->name + " without a key");
  for (const std::string& key : spec_.key) {
    if (!PlainColumn(*table, key)) {
      throw pellor::EDatabaseError("key " + key + " is no column of " + table->name);
    }
  }
  if (spec_.from.empty()) spec_.from = table->name;
  condition_ = gateway_.RewriteCondition(spec_.condition);

  for (const OrderItem& order : gateway_.RewriteOrder(spec_.order)) {
    items_.push_back(Item{order.expression, order.descending, true});
  }
  for (const std::string& key : spec_.key) {
    const ColumnDef* keyColumn = PlainColumn(*table, key);
    bool present = false;
    for (const Item& item : items_) {
      if (PlainColumn(*table, item.expression) == keyColumn) present = true;
    }
    if (!present) items_.push_back(Item{key, false, true});
  }
  rowValues_ = true;
  // An order column the select list delivers anyway is read from there;
  // only the others ride behind it under an alias.
  const std::vector<const ColumnDef*> selected = PlainSelectList(*table, spec_.selectList);
  for (Item& item : items_) {
    const ColumnDef* column = PlainColumn(*table, item.expression);
    item.nullable = !(column && column->notNull);
    if (item.nullable || item.descending != items_[0].descending) rowValues_ = false;
    auto at = column ? std::find(selected.begin(), selected.end(), column) : selected.end();
    if (at != selected.end()) {
      item.selected = static_cast<int>(at - selected.begin());
    } else {
      ++aliased_;
    }
  }
}

std::string KeysetCursor::Compose(std::vector<pellor::Variant>* params, int64_t limit) const {
  std::string sql = "SELECT " + spec_.selectList;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].selected < 0) sql += ", " + items_[i].expression + " AS " + Alias(i);
  }
  sql += " FROM " + spec_.from;

  std::vector<std::string> where;
  if (!condition_.empty()) where.push_back("(" + condition_ + ")");
  if (started_) {
    if (rowValues_) {
      // Every item is a NOT NULL column in one direction: one row-value
      // comparison, which the backends turn into an index range.
      std::string left;
      std::string right;
      for (size_t i = 0; i < items_.size(); ++i) {
        left += (i ? ", " : "") + items_[i].expression;
        right += i ? ", ?" : "?";
        params->push_back(last_[i]);
      }
      const char* op = items_[0].descending ? " < " : " > ";
      where.push_back(items_.size() == 1 ? left + op + right : "(" + left + ")" + op + "(" + right + ")");
    } else {
      // Rows after the last one: equal on the first i items and after it on
      // item i, for some i. NULL is the smallest value.
      std::vector<std::string> alternatives;
      std::vector<pellor::Variant> alternativeParams;
      for (size_t i = 0; i < items_.size(); ++i) {
        std::vector<std::string> terms;
        std::vector<pellor::Variant> termParams;
        for (size_t j = 0; j < i; ++j) {
          if (last_[j].IsNull()) {
            terms.push_back(items_[j].expression + " IS NULL");
          } else {
            terms.push_back(items_[j].expression + " = ?");
            termParams.push_back(last_[j]);
          }
        }
        const Item& item = items_[i];
        if (last_[i].IsNull()) {
          // After NULL ascending: every value; descending: nothing.
          if (item.descending) continue;
          terms.push_back(item.expression + " IS NOT NULL");
        } else if (!item.descending) {
          terms.push_back(item.expression + " > ?");
          termParams.push_back(last_[i]);
        } else if (item.nullable) {
          terms.push_back("(" + item.expression + " < ? OR " + item.expression + " IS NULL)");
          termParams.push_back(last_[i]);
        } else {
          terms.push_back(item.expression + " < ?");
          termParams.push_back(last_[i]);
        }
        std::string alternative;
        for (const std::string& term : terms) alternative += (alternative.empty() ? "" : " AND ") + term;
        alternatives.push_back("(" + alternative + ")");
        alternativeParams.insert(alternativeParams.end(), termParams.begin(), termParams.end());
      }
      if (alternatives.empty()) {
        where.push_back("1 = 0");
      } else {
        std::string any;
        for (const std::string& alternative : alternatives) any += (any.empty() ? "" : " OR ") + alternative;
        where.push_back("(" + any + ")");
        params->insert(params->end(), alternativeParams.begin(), alternativeParams.end());
      }
    }
  }
  for (size_t i = 0; i < where.size(); ++i) sql += (i ? " AND " : " WHERE ") + where[i];

  sql += " ORDER BY ";
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    sql += (i ? ", " : "") + item.expression + (item.descending ? " DESC" : "");
    // Only where NULL can occur: an explicit NULLS clause keeps PostgreSQL
    // from using a plain index for the order.
    if (item.nullable) sql += item.descending ? " NULLS LAST" : " NULLS FIRST";
  }
  // The limit is part of the text, not a parameter: PostgreSQL then plans
  // a page once for all its runs (a generic plan costs what a custom one
  // does), instead of again for every page, as it does while the limit is
  // unknown. A provider asks for pages of very few sizes.
  sql += " LIMIT " + std::to_string(limit);
  return sql;
}

std::string KeysetCursor::NextPageSql(int rows) const {
  std::vector<pellor::Variant> params;
  return Compose(&params, int64_t{rows} + 1);
}

Page KeysetCursor::NextPage(int rows) {
  Page page;
  ReadPage(rows, [&](std::vector<pellor::Variant>& row) { page.rows.push_back(std::move(row)); }, &page.columns);
  return page;
}

int KeysetCursor::ReadPage(int rows, const SqlGateway::RowReader& onRow, std::vector<std::string>* columnNames) {
  if (rows < 1) throw pellor::EDatabaseError("a page needs at least one row");
  if (atEnd_) return 0;
  std::vector<pellor::Variant> params;
  // One row more than asked tells whether the page is the last one.
  const std::string& sql = PageSql(&params, int64_t{rows} + 1);
  std::vector<pellor::Variant> last;
  int count = 0;
  gateway_.ReadComposed(
      sql, params, company_,
      [&](std::vector<pellor::Variant>& row) {
        if (++count > rows) return;
        // Only the last row's order values are kept, as the start of the
        // next page: from the select list, or from behind it.
        const size_t visible = row.size() - aliased_;
        last.clear();
        size_t behind = visible;
        for (const Item& item : items_) {
          last.push_back(item.selected >= 0 ? row[static_cast<size_t>(item.selected)] : std::move(row[behind++]));
        }
        row.resize(visible);
        onRow(row);
      },
      0, columnNames, /*limited=*/true);
  if (columnNames) {
    columnNames->resize(columnNames->size() - std::min(columnNames->size(), aliased_));
    for (std::string& name : *columnNames) name = gateway_.GetCatalogue().CanonicalColumnName(name);
  }
  if (count <= rows) atEnd_ = true;
  const int delivered = std::min(count, rows);
  if (delivered > 0) {
    last_ = std::move(last);
    started_ = true;
  }
  return delivered;
}

const std::string& KeysetCursor::PageSql(std::vector<pellor::Variant>* params, int64_t limit) {
  // The text of a page changes only with its limit, the start (first page
  // or not) and, without row values, with which order values are NULL; the
  // common cases keep their text and so their prepared statement.
  if (limit != cachedLimit_) {
    firstSql_.clear();
    nextSql_.clear();
    cachedLimit_ = limit;
  }
  if (!started_ || rowValues_) {
    std::string& cached = started_ ? nextSql_ : firstSql_;
    if (cached.empty()) {
      cached = Compose(params, limit);
    } else if (started_) {
      params->insert(params->end(), last_.begin(), last_.end());
    }
    return cached;
  }
  otherSql_ = Compose(params, limit);
  return otherSql_;
}

int64_t KeysetCursor::Count() {
  std::string sql = "SELECT count(*) FROM " + spec_.from;
  if (!condition_.empty()) sql += " WHERE (" + condition_ + ")";
  std::unique_ptr<Cursor> cursor = gateway_.QueryComposed(sql, {}, company_);
  return cursor->Next() ? cursor->Value(0).AsInt64() : 0;
}

}  // namespace suite::db
