// User-defined fields: the definitions of the spare columns (UDF01..UDF12,
// UDF51..UDF62) whose values a named server query computes, and the filling
// of those values when a record is created.
//
// A definition without related fields is computed once, for a new record;
// one with related fields again whenever one of them changes (the form
// hooks their change handlers, keeping the ones it found in the items).
#ifndef PEVF_DATA_UDF_FIELDS_H_
#define PEVF_DATA_UDF_FIELDS_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/db/dataset.h"
#include "platform/db/fields.h"

namespace pevf {

class TBrokers;
class IDataForm;

class TUDFRelatedField {
 public:
  // The related field's change handler before the form hooked it; kept,
  // not called again.
  pellor::TFieldNotifyEvent SavedOnChange;
  // The main dataset's field for QualifiedName, when it has one. Observed:
  // the fields belong to the data module, which outlives the definitions.
  pellor::TField* Field = nullptr;
  // "TABLE.FIELD", one entry of the configured ";" list.
  std::string QualifiedName;
};

class TUDFRelatedFields {
 public:
  TUDFRelatedField& Add();
  TUDFRelatedField& Items(int index) const { return *items_.at(index); }
  int Count() const { return static_cast<int>(items_.size()); }
  // The first item whose field is `field`; null when none.
  TUDFRelatedField* FindByField(const pellor::TField* field) const;

 private:
  std::vector<std::unique_ptr<TUDFRelatedField>> items_;
};

class TUDFField {
 public:
  std::string FieldName;  // the user field to fill
  TUDFRelatedFields RelatedFields;
  std::string QueryName;  // the server query computing the value
};

class TUDFFields {
 public:
  TUDFField& Add();
  TUDFField& Items(int index) const { return *items_.at(index); }
  int Count() const { return static_cast<int>(items_.size()); }

 private:
  std::vector<std::unique_ptr<TUDFField>> items_;
};

// Puts the value each definition's query answers for the current record of
// `dataSet` into its field. A value that does not fit its field, or a query
// that fails, shows "E" "000032" naming the field once per call; later ones
// are silent and the other definitions are still filled. An answer that is
// empty or no array, or a field the dataset lacks, changes nothing.
void ApplyUdfDefaults(pellor::TDataSet& dataSet, const TUDFFields& definitions, TBrokers& broker,
                      const IDataForm& form);

}  // namespace pevf

#endif  // PEVF_DATA_UDF_FIELDS_H_
