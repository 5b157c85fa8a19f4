/*
 * Declares the client dataset's fields for the evaluation factors in the constructor, then hangs
 * field validators on number, category and pass score. A new record gets category "1" after the
 * inherited initialisation. Number and category run one check against the HRSMF master, so
 * changing either rechecks the pair. A negative pass score shows message 100012 and throws
 * pellor::EAbort.
 */
#include "module/programs/pevf07/dm_pevf07.h"

#include <string>
#include <vector>

#include "module/session/brokers.h"
#include "platform/db/client_dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/errors.h"

namespace pevf {

Tdmpevf07::Tdmpevf07(pellor::TComponent* owner, IDataForm* form) : TdmSingle(owner, form) {
  SetName("dmpevf07");
  DeclareFields();
}

Tdmpevf07::~Tdmpevf07() = default;

// HRSMF in the dataset's field order: the factor, the record stamps, the
// user-defined fields.
void Tdmpevf07::DeclareFields() {
  struct Column {
    std::string name;
    pellor::TFieldType type;
    int size;
    const char* label;
    int width;
    bool visible;
  };
  // Field order follows this list, not the column numbers: MF003 comes after MF006, and the
  // unlabelled stamp fields stay hidden.
  std::vector<Column> columns = {{"MF001", pellor::ftString, 6, "评价因素编号", 6, true},
                                 {"MF002", pellor::ftString, 20, "评价因素名称", 20, true},
                                 {"MF004", pellor::ftString, 1, "评价因素类别", 6, true},
                                 {"MF005", pellor::ftFloat, 0, "合格分数", 10, true},
                                 {"MF006", pellor::ftString, 255, "评分标准", 20, true},
                                 {"MF003", pellor::ftString, 255, "备注", 20, true},
                                 {"COMPANY", pellor::ftString, 10, "", 10, false},
                                 {"CREATOR", pellor::ftString, 10, "", 10, false},
                                 {"USR_GROUP", pellor::ftString, 10, "", 10, false},
                                 {"CREATE_DATE", pellor::ftString, 17, "", 23, false},
                                 {"MODIFIER", pellor::ftString, 10, "", 10, false},
                                 {"MODI_DATE", pellor::ftString, 17, "", 23, false},
                                 {"FLAG", pellor::ftFloat, 0, "", 10, false}};
  // Names take two digits, so 1 gives "UDF01" and 51 gives "UDF51". A sized text field shows 20
  // wide, a float (size 0) 10 wide.
  auto udf = [&](int from, int to, pellor::TFieldType type, int size) {
    for (int i = from; i <= to; ++i)
      columns.push_back({(i < 10 ? "UDF0" : "UDF") + std::to_string(i), type, size, "", size > 0 ? 20 : 10, false});
  };
  // The four calls interleave text and number blocks (UDF01–06, UDF51–56, UDF07–12, UDF57–62), and
  // the dataset keeps that order.
  udf(1, 6, pellor::ftString, 255);
  udf(51, 56, pellor::ftFloat, 0);
  udf(7, 12, pellor::ftString, 255);
  udf(57, 62, pellor::ftFloat, 0);
  for (const Column& column : columns) {
    pellor::TField* field = pellor::CreateFieldOfType(column.type, *this);
    field->SetName("cdsMain" + column.name);
    field->SetFieldName(column.name);
    // Floats carry size 0 and keep the size their field type gives them.
    if (column.size > 0) field->SetSize(column.size);
    if (*column.label != 0) field->SetDisplayLabel(pellor::Cp936(column.label));
    field->SetDisplayWidth(column.width);
    field->SetVisible(column.visible);
    field->SetDataSet(cdsMain());
  }
  cdsMain()->SetProviderName("pvdMain");
  // Validators are attached only after every field has joined cdsMain, because FieldByName looks
  // the field up there.
  cdsMain()->FieldByName("MF001")->OnValidate = [this](pellor::TField* f) { cdsMainMF001Validate(f); };
  cdsMain()->FieldByName("MF004")->OnValidate = [this](pellor::TField* f) { cdsMainMF004Validate(f); };
  cdsMain()->FieldByName("MF005")->OnValidate = [this](pellor::TField* f) { cdsMainMF005Validate(f); };
}

void Tdmpevf07::InitNewRecord() {
  TdmSingle::InitNewRecord();
  SetFieldText(*cdsMain(), "MF004", "1");
}

void Tdmpevf07::cdsMainMF001Validate(pellor::TField* sender) {
  ValidateInMaster(*sender, "HRSMF", "01", "MF001,MF004", "E");
}

void Tdmpevf07::cdsMainMF004Validate(pellor::TField* sender) {
  ValidateInMaster(*sender, "HRSMF", "01", "MF001,MF004", "E");
}

void Tdmpevf07::cdsMainMF005Validate(pellor::TField* sender) {
  // A null score passes; -0.5 is rejected, 0 is accepted.
  if (!sender->IsNull() && sender->AsFloat() < 0) {
    Brokers()->ShowMsg("E", "100012", {pellor::Variant("")});
    throw pellor::EAbort();
  }
}

PELLOR_DEFINE_CLASS(Tdmpevf07, TdmSingle);

}  // namespace pevf
