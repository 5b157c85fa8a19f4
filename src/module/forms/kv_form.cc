#include "module/forms/kv_form.h"

namespace pevf {

TKVForm::TKVForm(pellor::TComponent* owner) : TForm(owner) {
  converter_ = pellor::TComponent::Create<TCodeConverter>(this);
  converter_->SetName("KvConverter");
}

TKVForm::~TKVForm() = default;

void TKVForm::DoCreate() {
  FormCreate();
  TForm::DoCreate();
}

void TKVForm::FormCreate() {}

void TKVForm::ConvertOnce() {
  if (converted_) return;
  converter_->ConvertForm(*this, false, true);
  converted_ = true;
}

int TKVForm::ShowMessageDialog(const std::string& text, pellor::DialogKind kind, const std::vector<int>& buttons) {
  return converter_->ShowConvertedMessage(text, kind, buttons);
}

PELLOR_DEFINE_CLASS(TKVForm, pellor::TForm);

}  // namespace pevf
