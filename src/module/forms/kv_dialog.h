// TfrmKVDialog: the base of the dialogs a program form owns. It shares the
// program's session (broker, date settings), shows in the program's code
// page and caption, and answers the look-up keys F2 to F4 as the program
// form does.
#ifndef PEVF_FORMS_KV_DIALOG_H_
#define PEVF_FORMS_KV_DIALOG_H_

#include <string>

#include "module/forms/kv_form.h"

namespace pevf {

class TBrokers;
class TfrmRadical;

class TfrmKVDialog : public TKVForm {
  PELLOR_CLASS(TfrmKVDialog);

 public:
  // `owner` is the program form.
  explicit TfrmKVDialog(pellor::TComponent* owner);
  ~TfrmKVDialog() override;

  TBrokers* Brokers() const { return brokers_; }
  int DateKind() const { return dateKind_; }
  const std::string& DateSeparator() const { return dateSeparator_; }

  // The look-up hooks; each focuses the control when it can take the focus.
  virtual void LookupF2(pellor::TWinControl* control);
  virtual void LookupF3(pellor::TWinControl* control);
  virtual void LookupF4(pellor::TWinControl* control);

 protected:
  void FormCreate() override;
  virtual void FormShow();
  virtual void FormKeyDown(uint16_t& key, pellor::TShiftState shift);
  virtual void FormKeyPress(char& key);

 private:
  TBrokers* brokers_ = nullptr;
  int dateKind_ = 1;
  std::string dateSeparator_;
};

}  // namespace pevf

#endif  // PEVF_FORMS_KV_DIALOG_H_
