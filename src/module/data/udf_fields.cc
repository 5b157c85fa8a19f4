/*
 * Holds the user-defined field definitions in owning lists and fills their fields from server
 * queries. Each list keeps its items behind unique_ptr, so a reference returned by Add stays valid
 * as the list grows. ApplyUdfDefaults walks the definitions in order, sends each query with the
 * related fields' current texts, and writes the first cell of the answer's first row into the
 * target field through TdmRadical::SetFieldText.
 */
#include "module/data/udf_fields.h"

#include "module/data/data_form.h"
#include "module/data/dm_radical.h"
#include "module/session/brokers.h"
#include "module/session/outside_calls.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/format.h"

namespace pevf {

using pellor::Variant;

TUDFRelatedField& TUDFRelatedFields::Add() { return *items_.emplace_back(std::make_unique<TUDFRelatedField>()); }

TUDFRelatedField* TUDFRelatedFields::FindByField(const pellor::TField* field) const {
  for (const auto& item : items_) {
    // Matching is by pointer identity, so an item whose Field stayed null never matches a real
    // field.
    if (item->Field == field) return item.get();
  }
  return nullptr;
}

TUDFField& TUDFFields::Add() { return *items_.emplace_back(std::make_unique<TUDFField>()); }

namespace {

// The values the query takes: the related fields' current texts, in order.
Variant QueryValues(const TUDFField& definition) {
  std::vector<Variant> values;
  for (int i = 0; i < definition.RelatedFields.Count(); ++i) {
    const pellor::TField* field = definition.RelatedFields.Items(i).Field;
    // A related field with no dataset field still takes a slot as empty text, so the query's
    // parameters keep their positions.
    values.emplace_back(field != nullptr ? field->AsString() : std::string());
  }
  return Variant::ArrayOf(std::move(values));
}

}  // namespace

void ApplyUdfDefaults(pellor::TDataSet& dataSet, const TUDFFields& definitions, TBrokers& broker,
                      const IDataForm& form) {
  // Only the first failure in a call is shown to the user; later ones are skipped in the catch
  // below.
  bool reported = false;
  for (int i = 0; i < definitions.Count(); ++i) {
    const TUDFField& definition = definitions.Items(i);
    pellor::TField* target = dataSet.FindField(definition.FieldName);
    if (target == nullptr) continue;
    try {
      const Variant answer =
          broker.CallServer(counter::kQueryUDFData,
                            Variant::ArrayOf({Variant(definition.QueryName), Variant(""),
                                              Variant(broker.DatabaseName()), Variant("N"), QueryValues(definition)}));
      // The answer must be a non-empty array whose first element is itself a non-empty array;
      // anything else leaves the field as it was.
      if (!answer.IsArray() || answer.Count() == 0 || !answer[0].IsArray() || answer[0].Count() == 0) continue;
      TdmRadical::SetFieldText(dataSet, definition.FieldName, pellor::VarToStr(answer[0][0]));
    } catch (const std::exception&) {
      // A query that fails is as unusable as a value that does not fit: the
      // user learns which field stayed empty, and the record is still made.
      if (reported) continue;
      reported = true;
      const std::string pattern =
          form.LanguageText("TfrmSingle", "sUDFError", pellor::Cp936("自定义栏位(%s)赋值错误，可能是类型不匹配！！"));
      broker.ShowMsg("E", "000032", {Variant(pellor::Format(pattern, {Variant(target->DisplayLabel())}))});
    }
  }
}

}  // namespace pevf
