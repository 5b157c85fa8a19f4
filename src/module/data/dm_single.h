// TdmSingle: the data module of a program that maintains one table in one
// grid and one record page.
//
// It adds values carried from one new record to the next (KeptValues), an
// automatically numbered last key field, the host's start values, the
// defaults of user fields and of the user's settings document, the
// "MultiSelected" column mirroring the grid's selection, sorting by a
// clicked column (ascending, then descending on a second click), the report
// of rows the server refused, and keeping the colour dataset in step.
//
// Failures of kept values, start values and colours are ignored; refused
// rows are reported one by one and stay in the change log, so nothing the
// user typed is lost; a base-data refusal stops editing with "200570" or
// "200571".
#ifndef PEVF_DATA_DM_SINGLE_H_
#define PEVF_DATA_DM_SINGLE_H_

#include <string>

#include "module/data/dm_base.h"

namespace pevf {

class TdmSingle : public TdmBase {
  PELLOR_CLASS(TdmSingle);

 public:
  TdmSingle(pellor::TComponent* owner, IDataForm* form);

  const std::string& AutoNumberField() const { return autoNumberField_; }
  bool AutoNumber() const { return autoNumber_; }
  // Field name = value carried into the next new record.
  pellor::TStringList KeptValues;
  pellor::TField* SortField() const { return sortField_.Get(); }
  pellor::TField* MultiSelectedField() const { return multiSelectedField_.Get(); }
  int KeyFieldCount() const { return keyFieldCount_; }
  // Index field names restored when sorting is switched off.
  std::string DefaultOrder;
  bool ShowMultiSelect() const { return showMultiSelect_; }
  // The field whose date NextNumber puts in front of the serial; empty:
  // today.
  std::string NumberingDateField;

  // ---- virtual operations ----
  virtual void SetAutoNumber(bool on);
  virtual void ApplyStartValues();
  virtual std::string GetAutoNumberField() const { return autoNumberField_; }
  // Fetches every packet, then goes to the first row.
  virtual void FetchAllRows(pellor::TClientDataSet& dataSet);
  // The decimals DecimalsMap gives a field (plain substring), else `fallback`.
  virtual int DecimalsByMap(const std::string& fieldName, int fallback) const;
  // The text a combo-box column shows for `value`: the part before the tab
  // of the first item of the field's combo box holding the value, else the
  // value.
  virtual void ComboDisplayText(std::string& text, const std::string& value, const std::string& fieldName) const;
  virtual void ApplyLocalCurrencyDecimals();
  void InitNewRecord() override;
  void SetMainKey(const std::string& key) override;
  bool MayEdit() override;
  bool ApplyChanges(pellor::TClientDataSet& dataSet) override;

  // ---- handlers ----
  void cdsMainBeforeOpen(pellor::TDataSet* dataSet) override;
  void cdsMainAfterScroll(pellor::TDataSet* dataSet) override;
  void cdsMainReconcileError(pellor::TClientDataSet* dataSet, pellor::EReconcileError& error, pellor::TUpdateKind kind,
                             pellor::TReconcileAction& action);

  // ---- kept values ----
  void RememberKeptValues(pellor::TDataSet& dataSet);
  void RestoreKeptValues(pellor::TDataSet& dataSet);
  void ClearKeptValues();

  void SetMultiSelectVisible(bool show);
  void SortByField(const std::string& fieldName);
  // The next free number of the key (QueryMaxSeq with the numbering date);
  // empty with the message "E" "000033" when none could be had.
  std::string NextNumber();
  void SyncColor();

 protected:
  static void DefineProperties(pellor::PropertyBuilder<TdmSingle>& p);
  // Whether `dataSet` is a detail of cdsMain, whose rows the "H11" base-data
  // limit also covers. The platform's datasets have no master link, so a
  // program that keeps details says so here.
  virtual bool IsDetailOfMain(const pellor::TDataSet& dataSet) const { return false; }

 private:
  void NotRequired(const std::string& fieldName);

  std::string autoNumberField_;
  bool autoNumber_ = false;
  pellor::TComponentRef<pellor::TField> sortField_{this};
  pellor::TComponentRef<pellor::TField> multiSelectedField_{this};
  int keyFieldCount_ = 0;
  bool showMultiSelect_ = false;
};

}  // namespace pevf

#endif  // PEVF_DATA_DM_SINGLE_H_
