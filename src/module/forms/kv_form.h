// TKVForm: the base of every window of the module.
//
// Every window converts its own texts through its own converter, so that a
// form designed in simplified Chinese shows in the user's interface code
// page; the conversion of the whole form runs once (ConvertOnce), since a
// second pass would convert converted texts again. Message dialogs go
// through the same converter, in the form's name and font.
#ifndef PEVF_FORMS_KV_FORM_H_
#define PEVF_FORMS_KV_FORM_H_

#include <string>
#include <vector>

#include "module/language/code_converter.h"
#include "platform/ui/forms.h"

namespace pevf {

class TKVForm : public pellor::TForm {
  PELLOR_CLASS(TKVForm);

 public:
  explicit TKVForm(pellor::TComponent* owner);
  ~TKVForm() override;

  TCodeConverter* KvConverter() const { return converter_; }
  bool Converted() const { return converted_; }
  bool LoadLanguageOnShow() const { return loadLanguageOnShow_; }
  void SetLoadLanguageOnShow(bool on) { loadLanguageOnShow_ = on; }

  // Converts the whole form for display, the first time only.
  void ConvertOnce();
  // A dialog in the interface's code page; the modal result.
  int ShowMessageDialog(const std::string& text, pellor::DialogKind kind, const std::vector<int>& buttons);

  // ---- language packages ----
  // The language packages of the class chains. Until the language layer
  // exists there are no packages: the texts stay as designed and nothing
  // is loaded.
  virtual void LoadFormLanguage(pellor::TComponent& target) {}
  virtual void LoadModuleLanguage(pellor::TComponent& target) {}
  void LoadOwnLanguage(bool allAncestors) { LoadFormLanguage(*this); }
  // The text of `identifier` in the package of `className`; without one the
  // default, converted for display when `convertDefault` is set.
  std::string TranslateText(const std::string& className, const std::string& identifier,
                            const std::string& defaultText, bool convertDefault) const;

  const std::string& SystemCodePageText() const { return converter_->SystemCodePage(); }
  const std::string& UICodePageText() const { return converter_->UICodePage(); }

 protected:
  // The creation chain: runs once the most derived constructor is done, so
  // each level's FormCreate sees the components its descendants made.
  void DoCreate() override;
  virtual void FormCreate();

 private:
  TCodeConverter* converter_;
  bool converted_ = false;
  bool loadLanguageOnShow_ = true;
};

}  // namespace pevf

#endif  // PEVF_FORMS_KV_FORM_H_
