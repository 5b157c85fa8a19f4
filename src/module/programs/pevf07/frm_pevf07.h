// TfrmPevf07: the window of the evaluation factors — six editors on the
// first page, the category shown in the grid through cboMF004g, and the
// common-phrase look-up (F2) on the name, scoring standard and remark.
#ifndef PEVF_PROGRAMS_PEVF07_FRM_PEVF07_H_
#define PEVF_PROGRAMS_PEVF07_FRM_PEVF07_H_

#include "module/controls/kvc_edit.h"
#include "module/controls/radio_groups.h"
#include "module/forms/frm_single.h"
#include "module/programs/pevf07/dm_pevf07.h"

namespace pevf {

class TfrmPevf07 : public TfrmSingle {
  PELLOR_CLASS(TfrmPevf07);

 public:
  explicit TfrmPevf07(pellor::TComponent* owner);
  ~TfrmPevf07() override;

  // The registered form class of the library.
  static IProgramForm* Create();

  Tdmpevf07* dmpevf07() const { return dm_; }

  void InitializeSettings() override;
  void LookupF2(uint16_t& key, pellor::TWinControl* control) override;
  bool GridComboItems(std::string_view fieldName, std::vector<std::string>& items) const override;

 protected:
  void FormCreate() override;

 private:
  void BuildEditors();

  Tdmpevf07* dm_ = nullptr;
  TKvDBEdit* edMF001_ = nullptr;
  TKvBtnDBEdit* edMF002_ = nullptr;
  TKvDBComboBox* cboMF004g_ = nullptr;
};

}  // namespace pevf

#endif  // PEVF_PROGRAMS_PEVF07_FRM_PEVF07_H_
