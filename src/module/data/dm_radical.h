// TdmRadical: the root of every program's data module.
//
// It owns the connections to the application server (MIDAS) and to the
// look-up server (scLookUpData), knows the session only through the form's
// broker, and gives every program one vocabulary of field behaviour: the
// field kinds (dates in the user's order, times, days, months, durations,
// percentages, number formats, code fields checked through look-ups, texts
// converted between the database's and the interface's code page), the
// record stamps every table of the suite carries, the master-table check of
// a field, and the sending of changes.
//
// Record stamps: COMPANY, CREATOR, USR_GROUP, CREATE_DATE, MODIFIER,
// MODI_DATE and FLAG. FLAG counts the saved versions of a row (1..999, then
// 0); a negative FLAG marks a row stamped in the edit now open, so that a
// second stamp in the same edit changes nothing, and ApplyChanges turns it
// positive on every pending row before the changes leave.
//
// Failures. A field that breaks its kind's rule shows the kind's coded
// message and raises the silent abort, so the field keeps its old value.
// Connection errors pass to the caller (the form's start); a Connect the
// server refuses is one of them.
#ifndef PEVF_DATA_DM_RADICAL_H_
#define PEVF_DATA_DM_RADICAL_H_

#include <string>
#include <string_view>
#include <vector>

#include "module/data/data_form.h"
#include "platform/classes/data_module.h"
#include "platform/db/client_dataset.h"
#include "platform/db/fields.h"
#include "platform/db/socket_connection.h"
#include "platform/rtl/variant.h"

namespace pevf {

class TBrokers;

// The seven stamp fields, in the order they are labelled.
inline constexpr const char* kStampFieldNames[] = {"COMPANY",  "CREATOR",   "USR_GROUP", "CREATE_DATE",
                                                   "MODIFIER", "MODI_DATE", "FLAG"};

class TdmRadical : public pellor::TDataModule {
  PELLOR_CLASS(TdmRadical);

 public:
  // `form` owns the module and must outlive it; it is asked for its record
  // state, its converter and its dialogs.
  TdmRadical(pellor::TComponent* owner, IDataForm* form);
  ~TdmRadical() override;

  // ---- components ----
  pellor::TSocketConnection* MIDAS() const { return midas_; }
  pellor::TSocketConnection* scLookUpData() const { return lookUpData_; }
  pellor::TClientDataSet* cdsSaveCondition() const { return saveCondition_; }

  // ---- session ----
  TBrokers* Brokers() const { return brokers_; }
  void SetBrokers(TBrokers* brokers) { brokers_ = brokers; }
  IDataForm& Form() const { return *form_; }
  int DateKind() const { return dateKind_; }
  void SetDateKind(int kind) { dateKind_ = kind; }
  const std::string& DateSeparator() const { return dateSeparator_; }
  void SetDateSeparator(std::string separator) { dateSeparator_ = std::move(separator); }
  bool ConnectFlag() const { return connectFlag_; }
  const std::string& Today() const { return today_; }
  void SetToday(std::string today) { today_ = std::move(today); }
  const pellor::Variant& AppServer() const { return appServer_; }
  pellor::TField* BarCodeKindField() const { return barCodeKindField_.Get(); }
  void SetBarCodeKindField(pellor::TField* field) { barCodeKindField_.Set(field); }
  // The look-up kind of supplier fields, which the program chooses.
  const std::string& SupplierQueryKind() const { return supplierQueryKind_; }
  void SetSupplierQueryKind(std::string kind) { supplierQueryKind_ = std::move(kind); }

  // ---- virtual operations ----
  // Presets of a new record; descendants fill it.
  virtual void InitNewRecord() {}
  virtual void StampRecord(pellor::TDataSet& dataSet);
  virtual bool IsLocalServer() const = 0;
  virtual bool OpenData() { return false; }
  // Connects to the application server named by the client profile, sends
  // Connect, takes the server settings into the broker, connects the
  // look-up server and opens the data. True when Connect answered 0; false
  // without a server object. A refused Connect raises EConnectionError
  // naming the answer; other connection errors pass on.
  virtual bool ConnectAppServer();
  virtual bool ConnectLookupServer();
  // Makes FLAG positive on every pending row, posts and sends the changes,
  // tolerating no refused row. True when none was refused; errors are
  // logged and raised again.
  virtual bool ApplyChanges(pellor::TClientDataSet& dataSet);
  virtual void OpenProviderDatasets();

  // ---- fields ----
  // Puts `text` into the field `fieldName` of `dataSet`, read-only or not:
  // through the field's text setter for numbers when `useTextConversion`
  // (so their kinds' handlers run), else as the text itself, cut so that no
  // character is split. False when the field is missing.
  static bool SetFieldText(pellor::TDataSet& dataSet, std::string_view fieldName, const std::string& text,
                           bool useTextConversion = true);
  // The master-table check of a field being edited: true when nothing
  // objects. A key found with type "E" shows "000002" and aborts; "W" shows
  // "000005" and aborts unless the user answers OK; other types answer false.
  bool ValidateInMaster(pellor::TField& field, const std::string& table, const std::string& kind,
                        const std::string& keyFields, const std::string& typeLetter);
  // "alias.field=value" terms joined by " and ": for each source name of
  // `fields` (a prefix up to "." dropped) that the dataset has, the next
  // name of `targets` (or the source name) qualified by its own alias or
  // `defaultAlias`; texts are quoted with their quotes doubled.
  static void BuildKeyCondition(const pellor::TDataSet& dataSet, std::string_view fields, std::string& condition,
                                std::string_view defaultAlias, std::string_view targets = "");

  static bool IsStampField(std::string_view name);
  static void ShowStampFields(pellor::TDataSet& dataSet, bool show);
  void LabelStampFields(pellor::TDataSet& dataSet);
  // Today := the server's date, or the local one when the server fails.
  void ReadToday();
  // Null numbers become 0 and null texts empty, their checks switched off.
  static void NullNumbersToZero(pellor::TDataSet& dataSet);
  // Converts every dataset's field labels for display, and gives texts
  // without handlers of their own the code-page conversion.
  void ConvertDisplayTexts();

  // ---- field-kind handlers (bound to field events by name) ----
  void DateFieldGetText(pellor::TField* sender, std::string& text, bool displayText);
  void DateFieldSetText(pellor::TField* sender, const std::string& text);
  void DateFieldValidate(pellor::TField* sender);
  std::string DateFieldEditMask() const;
  void DateTimeFieldGetText(pellor::TField* sender, std::string& text, bool displayText);
  void TimeFieldGetText(pellor::TField* sender, std::string& text, bool displayText);
  void TimeFieldSetText(pellor::TField* sender, const std::string& text);
  void TimeFieldValidate(pellor::TField* sender);
  std::string TimeFieldEditMask() const;
  void DayFieldSetText(pellor::TField* sender, const std::string& text);
  void DayFieldValidate(pellor::TField* sender);
  std::string DayFieldEditMask() const;
  void MonthFieldSetText(pellor::TField* sender, const std::string& text);
  void MonthFieldValidate(pellor::TField* sender);
  std::string MonthFieldEditMask() const;
  void MDFieldGetText(pellor::TField* sender, std::string& text, bool displayText);
  void MDFieldSetText(pellor::TField* sender, const std::string& text);
  void MDFieldValidate(pellor::TField* sender);
  std::string MDFieldEditMask() const;
  void YMFieldGetText(pellor::TField* sender, std::string& text, bool displayText);
  void YMFieldSetText(pellor::TField* sender, const std::string& text);
  void YMFieldValidate(pellor::TField* sender);
  std::string YMFieldEditMask() const;
  void YearFieldGetText(pellor::TField* sender, std::string& text, bool displayText);
  void YearFieldSetText(pellor::TField* sender, const std::string& text);
  std::string YearFieldEditMask() const;
  void SecondFldGetText(pellor::TField* sender, std::string& text, bool displayText);
  void SecondFldSetText(pellor::TField* sender, const std::string& text);
  std::string SecondFieldEditMask() const;
  void PercentFieldGetText(pellor::TField* sender, std::string& text, bool displayText);
  void PercentFieldSetText(pellor::TField* sender, const std::string& text);
  std::string PercentFieldEditMask() const;
  std::string NumberFieldDisplayFormat(int decimals) const;
  std::string NumberFieldEditFormat() const;
  void BarCodeFieldSetText(pellor::TField* sender, const std::string& text);
  void CostFieldSetText(pellor::TField* sender, const std::string& text);
  void CustomerFieldSetText(pellor::TField* sender, const std::string& text);
  void ProviderFieldSetText(pellor::TField* sender, const std::string& text);
  void DOGetText(pellor::TField* sender, std::string& text, bool displayText);
  void DOSetText(pellor::TField* sender, const std::string& text);

  // A look-up code field: the typed text converted for the database, and,
  // unless it is empty or `sysParam` is "1", the code the look-up window on
  // `table` by `kind` answers. Bar codes use their own handler.
  void CodeFieldSetText(pellor::TField& field, const std::string& text, const std::string& sysParam,
                        const std::string& table, const std::string& kind);
  // The bar-code kind: `table` and `kind` default to "INVMB" and "63".
  void BarCodeSetText(pellor::TField& field, const std::string& text, const std::string& table = "INVMB",
                      const std::string& kind = "63");

  // Every client dataset the module owns, in creation order.
  std::vector<pellor::TClientDataSet*> ClientDataSets() const;

 protected:
  static void DefineProperties(pellor::PropertyBuilder<TdmRadical>& p);

  TBrokers& Broker() const;
  // The text of a language-package key of this module's class chain.
  std::string LangText(std::string_view className, std::string_view key, std::string_view defaultText) const;
  // Shows the coded message and raises the silent abort.
  [[noreturn]] void Refuse(const std::string& code, const std::vector<pellor::Variant>& args = {}) const;
  std::string ToDatabase(const std::string& text) const;
  std::string ToDisplay(const std::string& text) const;

 private:
  // Makes FLAG positive on the current record of `dataSet` (in edit or not).
  void MakeFlagPositive(pellor::TDataSet& dataSet);
  // The year the month-day check uses: the server's date's, else the local one.
  std::string CurrentYear() const;
  void StoreLookedUp(pellor::TField& field, const pellor::Variant& answer, const std::string& typed);

  IDataForm* form_;
  TBrokers* brokers_ = nullptr;
  pellor::TSocketConnection* midas_;
  pellor::TClientDataSet* saveCondition_;
  pellor::TSocketConnection* lookUpData_;
  int dateKind_ = 1;
  std::string dateSeparator_ = "/";
  bool connectFlag_ = true;
  std::string today_;
  pellor::Variant appServer_;
  pellor::TComponentRef<pellor::TField> barCodeKindField_{this};
  std::string supplierQueryKind_ = "64";
};

}  // namespace pevf

#endif  // PEVF_DATA_DM_RADICAL_H_
