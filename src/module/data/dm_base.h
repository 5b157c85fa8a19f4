// TdmBase: the data module of a maintenance program.
//
// It adds the main dataset cdsMain (with dsMain) and the colour dataset
// cdsMainColor (with dsMainColor), the program's table configuration read
// from the server settings (M11_TABLE, M11_KEY, the configured selects,
// MAX_RECORD), opening by condition and order, fetching in packets, the
// decimals and display of number fields (per currency, per setting, per
// map), the range check of typed numbers, grid-view files, and the
// base-data permission check.
//
// Failures. Opening errors pass to the form; so does a refused query
// (Requery logs it first: a condition the server refuses is no empty
// result). The colour dataset's errors are ignored. A base-data check that
// cannot be made refuses every row.
#ifndef PEVF_DATA_DM_BASE_H_
#define PEVF_DATA_DM_BASE_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "module/data/dm_radical.h"
#include "platform/db/data_source.h"
#include "platform/rtl/stringlist.h"

namespace pevf {

enum TCurrencyDigitType : int { cdtPrice, cdtMoney, cdtUnitCost, cdtCostsAmount };
inline constexpr const char* kCurrencyDigitTypeNames[] = {"cdtPrice", "cdtMoney", "cdtUnitCost", "cdtCostsAmount"};

// The decimals a currency is shown with, per digit type.
struct TCurrencySetting {
  std::string code;
  int decimals[4] = {-1, -1, -1, -1};
};

class TdmBase : public TdmRadical {
  PELLOR_CLASS(TdmBase);

 public:
  TdmBase(pellor::TComponent* owner, IDataForm* form);
  // Closes every dataset and the connection.
  ~TdmBase() override;

  pellor::TClientDataSet* cdsMain() const { return main_; }
  pellor::TDataSource* dsMain() const { return mainSource_; }
  pellor::TClientDataSet* cdsMainColor() const { return color_; }
  pellor::TDataSource* dsMainColor() const { return colorSource_; }

  bool FetchOnScroll() const { return fetchOnScroll_; }
  void SetFetchOnScroll(bool on) { fetchOnScroll_ = on; }
  const pellor::TStringList& NumberRanges() const { return numberRanges_; }
  int64_t RecordTotal() const { return recordTotal_; }
  const std::string& MainKey() const { return mainKey_; }
  const std::string& MainTable() const { return mainTable_; }
  const std::string& MasterSelectList() const { return masterSelectList_; }
  const std::string& DetailSelectList() const { return detailSelectList_; }
  const std::string& DetailJoins() const { return detailJoins_; }
  std::string QuantityDecimalFields;
  bool MoneyAutoZero = true;
  bool MoneyThousand = true;
  bool QuantityAutoZero = true;
  bool QuantityThousand = true;
  // Decimals number = comma list of field names.
  pellor::TStringList DecimalsMap;
  // currency source + "||" + digit type name = dataset:fields;dataset:fields
  pellor::TStringList CurrencyMap;

  // ---- virtual operations ----
  virtual void SetMainKey(const std::string& key);
  virtual void SetMasterSelect(const std::string& statement);
  virtual void SetDetailSelect(const std::string& statement);
  virtual void AfterDetailSelect() {}
  // Reads the NUMFD digits of the listed fields into NumberRanges.
  virtual void LoadNumberRanges(const std::string& fieldList);
  virtual void ApplyCurrencyDecimals(pellor::TDataSet* dataSet, pellor::TField* currencyField,
                                     const std::string& currencyText);
  virtual void HookCurrencyField(pellor::TField& field);
  // True when every row of `dataSet` is permitted by the user's base-data
  // limit on the table of `prefix`; else `refused` lists the refused rows'
  // keys ("ALL" when none is permitted) and the first refused row is current.
  virtual bool CheckBaseDataPermission(pellor::TDataSet* dataSet, std::string prefix, std::string& refused);
  virtual bool MayEdit() { return true; }
  bool IsLocalServer() const override;
  // Opens cdsMain per the server settings (packet size, table, key, selects),
  // then the colour dataset, whose errors are ignored.
  bool OpenData() override;
  void ShowStampFieldsOfMain(bool show) { ShowStampFields(*main_, show); }

  // ---- handlers of cdsMain ----
  virtual void cdsMainBeforeOpen(pellor::TDataSet* dataSet) {}
  virtual void cdsMainAfterOpen(pellor::TDataSet* dataSet);
  virtual void cdsMainNewRecord(pellor::TDataSet* dataSet);
  virtual void cdsMainAfterEdit(pellor::TDataSet* dataSet);
  virtual void cdsMainBeforePost(pellor::TDataSet* dataSet);
  virtual void cdsMainBeforeScroll(pellor::TDataSet* dataSet);
  virtual void cdsMainAfterScroll(pellor::TDataSet* dataSet);

  // ---- dataset helpers ----
  // The next packet, while browsing and rows are outstanding, with the data
  // source's notifications off.
  static void FetchMore(pellor::TClientDataSet& dataSet, pellor::TDataSource* source);
  // The next packet when rows are outstanding, else the last row.
  static void FetchAll(pellor::TClientDataSet& dataSet);
  // Opens `dataSet` on `condition` ("All": every row) and `order`. A refused
  // query is logged at "knlBase-103" and raised again.
  void Requery(pellor::TClientDataSet& dataSet, const std::string& condition, const std::string& order);
  // The first field of the `fieldLists` entry for `dataSet` ("cdsMain:A,B;cdsBody1:C") that the user should
  // fill and left empty.
  static bool FindEmptyRequired(const pellor::TDataSet& dataSet, const std::string& fieldLists, pellor::TField*& field);
  // Deletes the current row; with `quiet` the delete and scroll handlers
  // are off meanwhile.
  static bool DeleteCascade(pellor::TDataSet& dataSet, bool nested, bool quiet);
  void LoadGridView(const std::string& userID, const std::string& baseName, pellor::TDataSet& dataSet, int bodyNumber);
  void SaveGridView(const std::string& userID, const std::string& baseName, const pellor::TDataSet& dataSet,
                    int bodyNumber);
  // The folder of the grid-view files: the client profile's
  // "GridViewDataPath", else the client root's "c_Data/".
  static std::string GridViewFolder();

  // ---- numbers ----
  // Reads the user's number display settings (GetUserDefine); errors leave
  // the defaults.
  void LoadNumberSettings();
  // The decimals of a number field; -1 when nothing says.
  int FieldDecimals(const std::string& fieldName);
  // The decimals of a currency for a digit type; -1 for an empty code.
  int CurrencyDecimals(const std::string& code, int digitType);
  // Gives the numeric fields `fieldLists` names ("cdsMain:A,B;...") an edit format of `decimals`
  // places and the money or quantity display.
  void FormatNumberFields(const std::string& fieldLists, int decimals, bool money);
  void ApplyCurrencyFormats();
  void MoneyFieldGetText(pellor::TField* sender, std::string& text, bool displayText);
  void QuantityFieldGetText(pellor::TField* sender, std::string& text, bool displayText);
  // Typed number: commas dropped, rounded to the field's decimals, range
  // checked ("100280"/"100288" and 0 when outside), stored.
  void NumberFieldSetText(pellor::TField* sender, const std::string& text);

 protected:
  static void DefineProperties(pellor::PropertyBuilder<TdmBase>& p);
  const pellor::TStringList& ServerSettings() const;
  // The dataset of the module named `name` (cdsMain ...); null when none.
  pellor::TDataSet* DataSetNamed(std::string_view name) const;

 private:
  // FieldDecimals steps 1 and 2, which quantities use alone.
  std::optional<int> SettingDecimals(const std::string& fieldName);
  void NumberGetText(pellor::TField& field, std::string& text, bool money);

  pellor::TClientDataSet* main_;
  pellor::TDataSource* mainSource_;
  pellor::TClientDataSet* color_;
  pellor::TDataSource* colorSource_;
  bool fetchOnScroll_ = true;
  pellor::TStringList numberRanges_;
  int64_t recordTotal_ = 0;
  std::string mainKey_;
  std::string masterSelectList_;
  std::string detailSelectList_;
  std::string detailJoins_;
  std::string mainTable_;
  std::string quantityDecimals_;
  std::map<std::string, TCurrencySetting> currencyCache_;
};

}  // namespace pevf

#endif  // PEVF_DATA_DM_BASE_H_
