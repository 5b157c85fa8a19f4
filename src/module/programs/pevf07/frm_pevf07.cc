/*
 * Builds the window's controls in code. FormCreate makes the data module, lays out editors on the
 * first page bound to its dsMain, and only then runs the inherited creation. Category is edited
 * through a radio group on the page. In the browse grid it is edited through a hidden drop-down
 * list that the grid names as its custom editor. F2 on the name, standard or remark editor opens
 * the common-phrase look-up for that field, and GridComboItems hands the grid the drop-down's
 * lines.
 */
#include "module/programs/pevf07/frm_pevf07.h"

#include "module/config/text_utils.h"
#include "platform/db/client_dataset.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/strutils.h"

namespace pevf {

TfrmPevf07::TfrmPevf07(pellor::TComponent* owner) : TfrmSingle(owner) {
  SetName("frmPevf07");
  SetBounds(0, 0, 551, 392);
}

TfrmPevf07::~TfrmPevf07() = default;

IProgramForm* TfrmPevf07::Create() { return pellor::TCustomForm::CreateStandalone<TfrmPevf07>(); }

// The data module comes first: the inherited creation connects it.
void TfrmPevf07::FormCreate() {
  dm_ = pellor::TComponent::Create<Tdmpevf07>(this, this);
  SetDataModule(dm_);
  BuildEditors();
  BindBrowseGrid();
  TfrmSingle::FormCreate();
}

void TfrmPevf07::BuildEditors() {
  // Generic, so one helper serves every control type; it hands the control back with its own type
  // so the caller keeps typed access.
  auto place = [this](auto* control, const char* name, const char* field, int left, int top, int width, int height) {
    control->SetName(name);
    control->SetParent(tbsHead1());
    control->SetBounds(left, top, width, height);
    control->DataLink().SetDataSource(dm_->dsMain());
    control->DataLink().SetDataField(field);
    return control;
  };
  auto phrase = [](TKvBtnDBEdit* editor) {
    editor->SetHint(pellor::Cp936("[F2]常用语查询"));
    editor->SetShowHint(true);
    editor->SetButtonHint(pellor::Cp936("常用语查询"));
    editor->SetGlyphIndex(11);
  };
  edMF001_ = place(pellor::TComponent::Create<TKvDBEdit>(this), "edMF001", "MF001", 135, 6, 43, 21);
  edMF001_->SetCaption(pellor::Cp936("评价因素编号"));
  edMF002_ = place(pellor::TComponent::Create<TKvBtnDBEdit>(this), "edMF002", "MF002", 135, 35, 191, 21);
  edMF002_->SetCaption(pellor::Cp936("评价因素名称"));
  phrase(edMF002_);
  auto* category = place(pellor::TComponent::Create<TKvDBRadioGroup>(this), "rgMF004", "MF004", 136, 65, 185, 60);
  category->SetCaption(pellor::Cp936("评价因素类别"));
  category->SetColumns(2);
  // Captions and stored codes pair by position: "1.笔试" stores "1", "2.面试" stores "2".
  category->SetItems(Cp936Lines({"1.笔试", "2.面试"}));
  category->SetValues(Cp936Lines({"1", "2"}));
  auto* score = place(pellor::TComponent::Create<TKvDBEdit>(this), "edMF005", "MF005", 135, 134, 66, 21);
  score->SetCaption(pellor::Cp936("合格分数"));
  auto* standard = place(pellor::TComponent::Create<TKvBtnDBEdit>(this), "edMF006", "MF006", 135, 163, 191, 21);
  standard->SetCaption(pellor::Cp936("评分标准"));
  phrase(standard);
  auto* remark = place(pellor::TComponent::Create<TKvBtnDBEdit>(this), "edMF003", "MF003", 135, 192, 191, 21);
  remark->SetCaption(pellor::Cp936("备注"));
  phrase(remark);

  // This combo stays hidden on the browse page. The grid uses it by the name set just below, so
  // renaming it must also change the SetControlType line.
  cboMF004g_ = pellor::TComponent::Create<TKvDBComboBox>(this);
  cboMF004g_->SetName("cboMF004g");
  cboMF004g_->SetParent(tbsBrowse());
  cboMF004g_->SetBounds(135, 64, 65, 21);
  cboMF004g_->SetVisible(false);
  cboMF004g_->SetStyle(pellor::csDropDownList);
  cboMF004g_->SetDropDownCount(8);
  // Each line holds the caption and, after a tab, the stored code: the same pairs as the radio
  // group.
  cboMF004g_->SetItemLines(Cp936Lines({"1.笔试\t1", "2.面试\t2"}));
  cboMF004g_->DataLink().SetDataSource(dm_->dsMain());
  cboMF004g_->DataLink().SetDataField("MF004");
  gdHead()->SetControlType(Cp936Lines({"MF004;CustomEdit;cboMF004g"}));
}

void TfrmPevf07::InitializeSettings() {
  TfrmSingle::InitializeSettings();
  AddFocusControl = edMF001_;
  EditFocusControl = edMF002_;
}

void TfrmPevf07::LookupF2(uint16_t& key, pellor::TWinControl* control) {
  TfrmSingle::LookupF2(key, control);
  // A null control, or a key the inherited handler set to 0, ends the look-up here.
  if (control == nullptr || key == 0) return;
  auto* editor = dynamic_cast<TKvDBEdit*>(control);
  if (editor == nullptr) return;
  // The data field name is trimmed before the comparison, so a padded name still matches.
  const std::string field = pellor::Trim(editor->DataLink().DataField());
  if (field != "MF002" && field != "MF003" && field != "MF006") return;
  if (pellor::TField* target = dm_->cdsMain()->FindField(field)) PhraseLookup(*target);
}

bool TfrmPevf07::GridComboItems(std::string_view fieldName, std::vector<std::string>& items) const {
  // Returns false for other fields, or before BuildEditors has made the combo, and leaves items
  // untouched then.
  if (fieldName != "MF004" || cboMF004g_ == nullptr) return false;
  items.clear();
  for (int i = 0; i < cboMF004g_->ItemLines().Count(); ++i) items.push_back(cboMF004g_->ItemLines()[i]);
  return true;
}

PELLOR_DEFINE_CLASS(TfrmPevf07, TfrmSingle);

}  // namespace pevf
