/*
 * Base form that owns a code converter named KvConverter and sets a common look: key preview,
 * centred on screen, hints on, no scaling and a fixed font. DoCreate runs FormCreate before the
 * inherited create handling, and FormCreate adjusts every component the form owns. ConvertOnce
 * converts the form at most once per creation, and texts and message dialogs go through the
 * converter.
 */
#include "module/forms/kv_form.h"

#include "module/forms/disabled_glyph.h"
#include "platform/classes/properties.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/control.h"
#include "platform/ui/graphics.h"

namespace pevf {

TKVForm::TKVForm(pellor::TComponent* owner) : TForm(owner) {
  converter_ = pellor::TComponent::Create<TCodeConverter>(this);
  converter_->SetName("KvConverter");
  // Key preview lets the form's key handlers see keys before the focused control does.
  SetKeyPreview(true);
  SetPosition(pellor::poScreenCenter);
  SetShowHint(true);
  SetScaled(false);
  Font()->SetName(pellor::Cp936("宋体"));
  Font()->SetHeight(-13);
}

TKVForm::~TKVForm() = default;

void TKVForm::DoCreate() {
  FormCreate();
  // FormCreate runs first, so components are adjusted before the inherited create handling.
  TForm::DoCreate();
}

// No control forces an input method; an English interface draws every font
// in Tahoma with the GB character set; buttons get an image for their
// disabled state.
void TKVForm::FormCreate() {
  // Reset on every create, so ConvertOnce converts again after a new create.
  converted_ = false;
  loadLanguageOnShow_ = true;
  // Only the code-page text "437" selects the English look.
  const bool english = converter_->UICodePage() == "437";
  for (int i = 0; i < ComponentCount(); ++i) {
    pellor::TComponent& component = *Components(i);
    // Set through RTTI, and only when the component's class publishes ImeName.
    if (component.ClassType().FindProperty("ImeName") != nullptr) pellor::SetPropValue(component, "ImeName", "");
    if (auto* control = dynamic_cast<pellor::TControl*>(&component); control != nullptr && english) {
      control->Font()->SetCharset(pellor::kCharsetGB2312);
      control->Font()->SetName("Tahoma");
    }
    AddDisabledImages(component);
  }
}

void TKVForm::ConvertOnce() {
  if (converted_) return;
  converter_->ConvertForm(*this, false, true);
  converted_ = true;
}

std::string TKVForm::TranslateText(const std::string&, const std::string&, const std::string& defaultText,
                                   bool convertDefault) const {
  // Without convertDefault the default text comes back unchanged; the first two arguments are
  // unused.
  if (!convertDefault) return defaultText;
  return pellor::VarToStr(converter_->UIConvert(pellor::Variant(defaultText)));
}

int TKVForm::ShowMessageDialog(const std::string& text, pellor::DialogKind kind, const std::vector<int>& buttons) {
  return converter_->ShowConvertedMessage(text, kind, buttons);
}

PELLOR_DEFINE_CLASS(TKVForm, pellor::TForm);

}  // namespace pevf
