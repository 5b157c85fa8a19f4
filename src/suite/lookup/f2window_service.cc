/*
 * Implements the look-up window service as a dispatch object whose four methods each show one
 * modal form and hand the user's answer back as variants. F2GetData is the involved path:
 * ReadRequest checks the 19-element request and resolves its kind, table, columns, keys, user and
 * condition. F2GetData then builds one SELECT over the kind's columns plus any extra answer or key
 * columns, runs it through the gateway under the session mutex, and either answers a single key
 * match directly or fills a TfrmF2Pick. Texts pass between client variants, UTF-8 and the window's
 * code page through the session's converters, and caught database errors become empty or -1
 * answers.
 */
#include "suite/lookup/f2window_service.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/codepage.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/strutils.h"
#include "suite/db/base_data_limit.h"
#include "suite/lookup/calculator_window.h"
#include "suite/lookup/characters_window.h"
#include "suite/lookup/lookup_kinds.h"
#include "suite/lookup/phrase_window.h"
#include "suite/lookup/pick_window.h"
#include "suite/lookup/window_text.h"

namespace suite {
namespace {

using lookup::LookupKind;
using pellor::VarArgs;
using pellor::Variant;
using pellor::VarType;

// The exact element count of an F2GetData request; an array of any other length is refused.
constexpr int kRequestSize = 19;

bool IsTextOrBlank(const Variant& v) { return v.IsBlank() || v.IsText(); }

// A flag of a request: blank is false; booleans and integers count.
std::optional<bool> ReadFlag(const Variant& v) {
  if (v.IsBlank()) return false;
  if (v.Type() == VarType::kBoolean || v.Type() == VarType::kInteger) return v.AsBoolean();
  return std::nullopt;
}

// Column names separated by "," or ";", each a column of `table`, in its
// declared spelling; nullopt when one is not.
std::optional<std::vector<std::string>> ColumnList(const std::string& text, const db::TableDef& table) {
  std::string list = text;
  std::replace(list.begin(), list.end(), ';', ',');
  std::vector<std::string> columns;
  for (const std::string& part : pellor::SplitString(list, ",")) {
    const std::string name = pellor::Trim(part);
    if (name.empty()) continue;
    const db::ColumnDef* column = table.FindColumn(name);
    if (column == nullptr) return std::nullopt;
    columns.push_back(column->name);
  }
  return columns;
}

// Appends `name` when it is absent, so the query's column list covers every answer and key column
// without repeats. For example, columns {A, B} and name C give index 2 and columns {A, B, C}.
int IndexOf(std::vector<std::string>& columns, const std::string& name) {
  auto at = std::find(columns.begin(), columns.end(), name);
  if (at != columns.end()) return static_cast<int>(at - columns.begin());
  columns.push_back(name);
  return static_cast<int>(columns.size()) - 1;
}

// A NULL cell shows and compares as an empty text.
std::string CellText(const Variant& value) { return value.IsBlank() ? std::string() : value.AsString(); }

class TF2WindowService : public pellor::TDispatchObject {
 public:
  // Each lambda captures this; context_ keeps the session alive for as long as the object lives.
  explicit TF2WindowService(std::shared_ptr<CompanySession> context)
      : TDispatchObject(kF2WindowServiceClass), context_(std::move(context)) {
    AddMethod("F2GetData", 1, 1, [this](VarArgs& args) { return F2GetData(args[0]); });
    AddMethod("GetPhrase2", 4, 4, [this](VarArgs& args) { return GetPhrase2(args); });
    AddMethod("ShowCharaters", 5, 5, [this](VarArgs& args) { return ShowCharaters(args); });
    AddMethod("GetCalcValue", 1, 2, [this](VarArgs& args) { return GetCalcValue(args); });
  }

 private:
  // A look-up request read and checked; see F2GetData.
  struct Request {
    // Points into the look-up kinds' table and stays valid only as long as that table does.
    const LookupKind* kind = nullptr;
    const db::TableDef* table = nullptr;
    std::vector<std::string> keys;  // UTF-8, trimmed
    bool multiSelect = false;
    bool answerSingleMatch = false;
    std::string condition;  // rewritten for the backend
    std::vector<std::string> answerColumns;
    // Index-aligned with `keys`: each element lists alternative columns, and the key matches a row
    // when any one of them does.
    std::vector<std::vector<std::string>> keyColumns;
    // The user's base data are limited: only the rows his limit on the
    // table permits are shown and answered.
    bool baseLimited = false;
    std::string user;  // UTF-8
  };

  int CodePage() const { return context_->clientCodePage; }
  // Client text is decoded with the session's conversion, then encoded for the window's code page.
  std::string ToWindow(const Variant& clientText) const {
    return lookup::WindowText(context_->ToUtf8(clientText), CodePage());
  }
  // A text for an in/out argument, wide when the caller sent a wide one.
  Variant FromWindow(const std::string& text, const Variant& original) const {
    if (original.Type() == VarType::kWideString) return Variant(pellor::AnsiToWide(text, CodePage()));
    return Variant(text);
  }
  bool IsOwnCompany(const Variant& company) const {
    // When the session has no company, every company-bound call is refused.
    return !context_->company.empty() && IsTextOrBlank(company) && context_->ToUtf8(company) == context_->company;
  }

  std::optional<Request> ReadRequest(const Variant& value) const {
    // Every element that is read later is type-checked here first, so the resolution steps below
    // need no further type tests.
    if (!value.IsArray() || value.Dims() != 1 || value.Count() != kRequestSize) return std::nullopt;
    std::vector<Variant> v = value.Elements();
    const bool kindShaped = v[1].IsText() || v[1].Type() == VarType::kInteger;
    if (!v[0].IsText() || !kindShaped || !(v[2].IsBlank() || (v[2].IsArray() && v[2].Dims() == 1)) ||
        !IsTextOrBlank(v[4]) || !IsTextOrBlank(v[11]) || !IsTextOrBlank(v[12]) || !IsOwnCompany(v[5])) {
      return std::nullopt;
    }
    std::optional<bool> multi = ReadFlag(v[3]);
    std::optional<bool> single = ReadFlag(v[9]);
    // Elements 15 and 16 must still be well-formed flags, even though their values are not used.
    if (!multi || !single || !ReadFlag(v[15]) || !ReadFlag(v[16])) return std::nullopt;
    if (!IsTextOrBlank(v[14]) || !IsTextOrBlank(v[18])) return std::nullopt;

    Request request;
    request.kind = lookup::FindLookupKind(context_->ToUtf8(v[0]), context_->ToUtf8(v[1]));
    if (request.kind == nullptr) return std::nullopt;
    request.table = context_->gateway->GetCatalogue().FindTable(request.kind->table);
    if (request.table == nullptr) return std::nullopt;
    request.multiSelect = *multi;
    request.answerSingleMatch = *single;
    // The limit is the session's user's; a request naming another user is
    // refused rather than answered with that user's limit.
    request.user = pellor::Trim(context_->ToUtf8(v[18]));
    // With a session user, a blank element 18 is taken to mean that user and any other name is
    // refused. Without a session user, element 18 is used as given.
    if (!context_->userId.empty()) {
      if (!request.user.empty() && request.user != context_->userId) return std::nullopt;
      request.user = context_->userId;
    }
    request.baseLimited = db::IsBaseLimited(v[14], CodePage());
    // Whose limit applies is unknown: nothing is shown rather than all.
    if (request.baseLimited && request.user.empty()) return std::nullopt;
    if (v[2].IsArray()) {
      for (const Variant& key : v[2].Elements()) {
        // Each key must be a scalar, because it is converted to a trimmed UTF-8 text.
        if (key.IsArray() || key.Type() == VarType::kDispatch) return std::nullopt;
        request.keys.push_back(pellor::Trim(context_->ToUtf8(key)));
      }
    }

    std::optional<std::vector<std::string>> answer = ColumnList(context_->ToUtf8(v[11]), *request.table);
    std::optional<std::vector<std::string>> keyColumns = ColumnList(context_->ToUtf8(v[12]), *request.table);
    if (!answer || !keyColumns) return std::nullopt;
    // An empty answer list falls back to every column of the kind; for example, an element 11 of
    // ";" gives that default.
    if (answer->empty()) {
      for (const lookup::LookupColumn& column : request.kind->columns) answer->push_back(column.name);
    }
    request.answerColumns = *answer;
    if (keyColumns->empty()) {
      request.keyColumns = request.kind->keys;
    } else {
      // Each explicitly named key column becomes its own key with a single alternative.
      for (const std::string& column : *keyColumns) request.keyColumns.push_back({column});
    }
    const std::string condition = pellor::Trim(context_->ToUtf8(v[4]));
    if (!condition.empty()) {
      try {
        // The condition is rewritten once here, so a condition the gateway refuses rejects the
        // request before anything is queried.
        request.condition = context_->gateway->RewriteCondition(condition);
      } catch (const pellor::EDatabaseError&) {
        return std::nullopt;
      }
    }
    return request;
  }

  Variant F2GetData(const Variant& value) {
    std::optional<Request> request = ReadRequest(value);
    if (!request) return Variant();
    const LookupKind& kind = *request->kind;

    // One query for what the window shows, what it answers and what the keys
    // are matched against.
    std::vector<std::string> columns;
    for (const lookup::LookupColumn& column : kind.columns) columns.push_back(column.name);
    std::vector<int> answerAt;
    for (const std::string& column : request->answerColumns) answerAt.push_back(IndexOf(columns, column));
    std::vector<std::vector<int>> keyAt;
    for (const std::vector<std::string>& alternatives : request->keyColumns) {
      keyAt.emplace_back();
      for (const std::string& column : alternatives) keyAt.back().push_back(IndexOf(columns, column));
    }
    std::vector<std::vector<Variant>> rows;
    try {
      // The gateway and writer belong to the session, so queries from concurrent calls are
      // serialised.
      std::lock_guard<std::mutex> lock(context_->mutex);
      std::vector<std::string> conditions;
      if (!request->condition.empty()) conditions.push_back(request->condition);
      if (request->baseLimited) {
        // A limit that cannot be read or is no usable condition fails the
        // look-up (caught below) instead of showing every row.
        const std::string limit =
            db::BaseDataLimit(*context_->writer, context_->company, request->user, kind.table);
        // An empty limit adds no condition, so the query is not narrowed when BaseDataLimit
        // returns nothing for this table.
        if (!limit.empty()) conditions.push_back(context_->gateway->RewriteCondition(limit));
      }
      std::string sql = "SELECT ";
      for (size_t i = 0; i < columns.size(); ++i) sql += (i > 0 ? ", " : "") + columns[i];
      sql += " FROM " + kind.table;
      // Each condition is put in brackets so that an OR inside one cannot leak out; for example,
      // {c1, c2} gives " WHERE (c1) AND (c2)".
      for (size_t i = 0; i < conditions.size(); ++i) sql += (i == 0 ? " WHERE (" : " AND (") + conditions[i] + ")";
      sql += " ORDER BY " + kind.order;
      std::unique_ptr<db::Cursor> cursor = context_->gateway->QueryComposed(sql, {}, context_->company);
      while (cursor->Next()) {
        std::vector<Variant>& row = rows.emplace_back();
        // Values arrive in the order of `columns`: the kind's own columns first, then the appended
        // ones, which is what answerAt and keyAt index into.
        for (int i = 0; i < cursor->ColumnCount(); ++i) row.push_back(cursor->Value(i));
      }
    } catch (const pellor::EDatabaseError&) {
      // A condition the backend refuses at run time, a base-data limit that
      // is no usable condition, or no database: the program sees the empty
      // answer of a look-up that found nothing.
      return Variant();
    }

    auto answerRow = [&](const std::vector<Variant>& row) {
      std::vector<Variant> values;
      // A NULL value is answered as an empty text; every value is converted to the client's form.
      for (int at : answerAt) values.push_back(context_->ToClient(row[at].IsBlank() ? Variant("") : row[at]));
      return Variant::ArrayOf(values);
    };

    // Keys that are all empty never take the no-window path, even when element 9 asks for it.
    const bool anyKey = std::any_of(request->keys.begin(), request->keys.end(),
                                    [](const std::string& k) { return !k.empty(); });
    if (request->answerSingleMatch && anyKey) {
      const std::vector<Variant>* match = nullptr;
      int matches = 0;
      for (const std::vector<Variant>& row : rows) {
        if (KeysMatch(*request, keyAt, row)) {
          match = &row;
          ++matches;
        }
      }
      // With no match or several matches the window opens. A single match answers a one-row array,
      // the same shape as a picked answer.
      if (matches == 1) return Variant::ArrayOf({answerRow(*match)});
    }

    auto form = pellor::TCustomForm::CreateUnowned<lookup::TfrmF2Pick>();
    form->SetCodePage(CodePage());
    form->SetCaption(lookup::WindowText(kind.caption, CodePage()));
    std::vector<std::string> titles;
    for (const lookup::LookupColumn& column : kind.columns) titles.push_back(lookup::WindowText(column.title, CodePage()));
    form->SetTitles(titles);
    std::vector<std::vector<std::string>> shown;
    for (const std::vector<Variant>& row : rows) {
      std::vector<std::string>& cells = shown.emplace_back();
      // Only the first kind.columns.size() values are shown; appended answer and key columns stay
      // hidden.
      for (size_t i = 0; i < kind.columns.size(); ++i) cells.push_back(CellText(context_->ToClient(row[i])));
    }
    form->SetRows(std::move(shown));
    form->SetMultiSelect(request->multiSelect);
    // Only the first non-empty key goes into the find box.
    for (const std::string& key : request->keys) {
      if (key.empty()) continue;
      form->edFind->SetText(lookup::WindowText(key, CodePage()));
      break;
    }
    if (form->ShowModal() != pellor::kModalOk) return Variant();
    std::vector<Variant> chosen;
    // `shown` was built in the order of `rows`, so a chosen index selects the same row in `rows`.
    for (int index : form->ChosenRows()) chosen.push_back(answerRow(rows[index]));
    // OK with nothing chosen answers the same empty value as cancel.
    if (chosen.empty()) return Variant();
    return Variant::ArrayOf(chosen);
  }

  static bool KeysMatch(const Request& request, const std::vector<std::vector<int>>& keyAt,
                        const std::vector<Variant>& row) {
    // Keys beyond keyAt are ignored, and an empty key matches any row.
    for (size_t i = 0; i < request.keys.size() && i < keyAt.size(); ++i) {
      if (request.keys[i].empty()) continue;
      const bool any = std::any_of(keyAt[i].begin(), keyAt[i].end(), [&](int at) {
        // Keys were fully trimmed but cells only right-trimmed, so a cell "A01  " matches the key
        // "A01", while " A01" does not.
        return pellor::TrimRight(CellText(row[at])) == request.keys[i];
      });
      if (!any) return false;
    }
    return true;
  }

  Variant GetPhrase2(VarArgs& args) {
    // Wrong argument types or another company give -1 with no window, as a cancel does.
    if (!IsTextOrBlank(args[0]) || !IsOwnCompany(args[1]) || !IsTextOrBlank(args[3])) return Variant(-1);
    std::string user = pellor::Trim(context_->ToUtf8(args[0]));
    // A blank user ID falls back to the session's user.
    if (user.empty()) user = context_->userId;
    std::vector<std::string> phrases;
    try {
      std::lock_guard<std::mutex> lock(context_->mutex);
      // Rows with an empty PH001 are for everyone. The CASE sorts the user's own phrases (0)
      // before those (1), each group in PH002 order.
      std::unique_ptr<db::Cursor> cursor = context_->gateway->QueryComposed(
          "SELECT PH003 FROM ADMPH WHERE PH001 = '' OR PH001 = ? "
          "ORDER BY CASE WHEN PH001 = '' THEN 1 ELSE 0 END, PH002",
          {Variant(user)}, context_->company);
      while (cursor->Next()) phrases.push_back(CellText(context_->ToClient(cursor->Value(0))));
    } catch (const pellor::EDatabaseError&) {
      return Variant(-1);
    }

    auto form = pellor::TCustomForm::CreateUnowned<lookup::TfrmPhrase>();
    form->SetCodePage(CodePage());
    form->SetPhrases(phrases);
    form->edPhrase->SetText(ToWindow(args[3]));
    if (form->ShowModal() != pellor::kModalOk) return Variant(-1);
    // The edited text goes back into the in/out argument, wide if it came in wide.
    args[3] = FromWindow(form->edPhrase->Text(), args[3]);
    return Variant(0);
  }

  Variant ShowCharaters(VarArgs& args) {
    int group = 1;
    if (args[2].IsNumeric()) {
      // A numeric group is clamped to 0 … kCharacterGroupCount + 1 before it is narrowed to int; a
      // text group is parsed, with 1 as the default.
      group = static_cast<int>(std::clamp<int64_t>(args[2].AsInt64(), 0, lookup::kCharacterGroupCount + 1));
    } else if (args[2].IsText()) {
      group = pellor::StrToIntDef(pellor::Trim(context_->ToUtf8(args[2])), 1);
    }
    std::optional<bool> collect = ReadFlag(args[3]);
    // An unusable collect flag counts as false here, whereas in F2GetData a bad flag refuses the
    // request.
    if (!collect) collect = false;

    auto form = pellor::TCustomForm::CreateUnowned<lookup::TfrmCharacters>();
    form->SetCodePage(CodePage());
    form->SetGroup(group);
    form->SetCollect(*collect);
    if (form->ShowModal() != pellor::kModalOk) return Variant();
    // The group the user ended on is written back even though the argument came in as text or a
    // number.
    args[2] = Variant(form->Group());
    return Variant::ArrayOf({Variant(form->Answer())});
  }

  Variant GetCalcValue(VarArgs& args) {
    // An array or object expression gets an empty text at once, without a window.
    if (args[0].IsArray() || args[0].Type() == VarType::kDispatch) return Variant(std::string());
    auto form = pellor::TCustomForm::CreateUnowned<lookup::TfrmCalculator>();
    form->SetCodePage(CodePage());
    form->edExpr->SetText(ToWindow(args[0]));
    if (form->ShowModal() != pellor::kModalOk) return Variant(std::string());
    // OK keeps the window open while the expression is in error.
    const std::string value = form->Value().value_or(std::string());
    args[0] = FromWindow(value, args[0]);
    return Variant(value);
  }

  std::shared_ptr<CompanySession> context_;
};

}  // namespace

pellor::DispatchPtr CreateF2WindowService(std::shared_ptr<CompanySession> context) {
  // A session without a gateway is refused at creation, so the methods can use context_->gateway
  // without checking it.
  if (context == nullptr || context->gateway == nullptr) {
    throw pellor::EDispatchError("The look-up window service needs an open company session");
  }
  return std::make_shared<TF2WindowService>(std::move(context));
}

}  // namespace suite
