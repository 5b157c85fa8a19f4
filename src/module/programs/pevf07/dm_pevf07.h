// Tdmpevf07: the evaluation factors of HRSMF, one row per factor, keyed by
// number and category.
#ifndef PEVF_PROGRAMS_PEVF07_DM_PEVF07_H_
#define PEVF_PROGRAMS_PEVF07_DM_PEVF07_H_

#include "module/data/dm_single.h"

namespace pevf {

class Tdmpevf07 : public TdmSingle {
  PELLOR_CLASS(Tdmpevf07);

 public:
  Tdmpevf07(pellor::TComponent* owner, IDataForm* form);
  ~Tdmpevf07() override;

  // A new factor is a written-test factor until the user says otherwise.
  void InitNewRecord() override;

  // Number and category together must not name an existing factor.
  void cdsMainMF001Validate(pellor::TField* sender);
  void cdsMainMF004Validate(pellor::TField* sender);
  // A pass score is never below zero.
  void cdsMainMF005Validate(pellor::TField* sender);

 private:
  void DeclareFields();
};

}  // namespace pevf

#endif  // PEVF_PROGRAMS_PEVF07_DM_PEVF07_H_
