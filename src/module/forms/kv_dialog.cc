/*
 * Builds a fixed-size dialog owned by a program form and sends its show, key and look-up events to
 * virtual handlers. The constructor binds OnShow, the key events and three look-up messages to
 * FormShow, FormKeyDown, FormKeyPress and LookupF2 to F4. FormCreate then copies the program's
 * broker, date settings and caption and converts the form's code page. By default every look-up
 * only focuses the given control.
 */
#include "module/forms/kv_dialog.h"

#include "module/controls/control_messages.h"
#include "module/forms/frm_radical.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/dbctrls.h"
#include "platform/ui/grids.h"
#include "platform/ui/keys.h"
#include "platform/ui/stdctrls.h"

namespace pevf {

TfrmKVDialog::TfrmKVDialog(pellor::TComponent* owner) : TKVForm(owner) {
  SetBorderStyle(pellor::bsDialog);
  SetClientWidth(394);
  SetClientHeight(322);
  TCustomForm::OnShow = [this](pellor::TObject*) { FormShow(); };
  OnKeyDown = [this](pellor::TObject*, uint16_t& key, pellor::TShiftState shift) { FormKeyDown(key, shift); };
  OnKeyPress = [this](pellor::TObject*, char& key) { FormKeyPress(key); };
  // Three consecutive message numbers from LookupRequestMessage map to F2, F3 and F4. The control
  // arrives as a component in lParam; one that is not a window control becomes null, which
  // LookupF2 ignores.
  const uint32_t messages[] = {LookupRequestMessage, LookupRequestMessage + 1, LookupRequestMessage + 2};
  for (uint32_t message : messages) {
    SetMessageHandler(message, [this, message](pellor::TMessage& request) {
      auto* control = dynamic_cast<pellor::TWinControl*>(pellor::ParamToComponent(request.lParam));
      if (message == LookupRequestMessage) LookupF2(control);
      if (message == LookupRequestMessage + 1) LookupF3(control);
      if (message == LookupRequestMessage + 2) LookupF4(control);
    });
  }
}

TfrmKVDialog::~TfrmKVDialog() = default;

void TfrmKVDialog::FormCreate() {
  TKVForm::FormCreate();
  // Only an owner that is a TfrmRadical supplies the session; otherwise there is no broker and the
  // date kind stays 1.
  if (auto* program = dynamic_cast<TfrmRadical*>(Owner())) {
    brokers_ = program->Brokers();
    // A SYS001 value that is not a number gives date kind 1.
    dateKind_ = pellor::StrToIntDef(brokers_->GetSysParam("SYS001"), 1);
    dateSeparator_ = brokers_->GetSysParam("SYS002");
    KvConverter()->ConvertForm(*this, false, true);
    SetCaption(program->Caption());
  }
}

void TfrmKVDialog::LookupF2(pellor::TWinControl* control) {
  if (control != nullptr && control->CanFocus()) SetActiveControl(control);
}
void TfrmKVDialog::LookupF3(pellor::TWinControl* control) { LookupF2(control); }
void TfrmKVDialog::LookupF4(pellor::TWinControl* control) { LookupF2(control); }

void TfrmKVDialog::FormKeyDown(uint16_t& key, pellor::TShiftState) {
  if (key == pellor::VK_F2) LookupF2(ActiveControl());
  if (key == pellor::VK_F3) LookupF3(ActiveControl());
  if (key == pellor::VK_F4) LookupF4(ActiveControl());
}

void TfrmKVDialog::FormKeyPress(char& key) {
  pellor::TWinControl* active = ActiveControl();
  if (key != '\r' || active == nullptr) return;
  // Memos and grids keep Enter for their own use; anywhere else Enter moves to the next control
  // and is consumed.
  if (dynamic_cast<pellor::TMemo*>(active) != nullptr || dynamic_cast<pellor::TCustomGrid*>(active) != nullptr) return;
  SelectNext(active, true, true);
  key = 0;
}

// Combo boxes whose items carry a value after a tab show the text part only
// once the dialog shows in a converted code page.
void TfrmKVDialog::FormShow() {
  // Nothing to do when neither UI nor database conversion is on.
  if (KvConverter()->UIConvertKind() == 0 && KvConverter()->DBConvertKind() == 0) return;
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* combo = dynamic_cast<pellor::TDBComboBox*>(Components(i));
    if (combo == nullptr) continue;
    try {
      if (combo->DataLink().DataSource() == nullptr || combo->DataLink().DataSource()->DataSet() == nullptr ||
          combo->DataLink().DataField().empty() || combo->ItemIndex() < 0)
        continue;
      const std::string item = combo->Items()[combo->ItemIndex()];
      // Shows the text before the first tab; an item without a tab is shown whole.
      combo->SetText(item.substr(0, item.find('\t')));
    } catch (const std::exception&) {
    }
  }
}

PELLOR_DEFINE_CLASS(TfrmKVDialog, TKVForm);

}  // namespace pevf
