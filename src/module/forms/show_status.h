// TfrmShowStatus: the modeless progress window of long data operations — a
// text and, when there is a range, a gauge that steps towards its maximum.
#ifndef PEVF_FORMS_SHOW_STATUS_H_
#define PEVF_FORMS_SHOW_STATUS_H_

#include <string>

#include "module/forms/kv_form.h"
#include "platform/ui/stdctrls.h"

namespace pevf {

// A progress gauge: a position between a minimum and a maximum.
class TStatusGauge : public pellor::TControl {
  PELLOR_CLASS(TStatusGauge);

 public:
  explicit TStatusGauge(pellor::TComponent* owner);
  int MinValue() const { return min_; }
  int MaxValue() const { return max_; }
  int Progress() const { return progress_; }
  // The range; the position stays inside it.
  void SetRange(int minimum, int maximum);
  void SetProgress(int progress);

 private:
  static void DefineProperties(pellor::PropertyBuilder<TStatusGauge>& p);
  int min_ = 0;
  int max_ = 100;
  int progress_ = 0;
};

class TfrmShowStatus : public TKVForm {
  PELLOR_CLASS(TfrmShowStatus);

 public:
  explicit TfrmShowStatus(pellor::TComponent* owner);
  ~TfrmShowStatus() override;

  TStatusGauge* StatusBar() const { return gauge_; }
  pellor::TLabel* Label1() const { return label_; }

  // Shows `text` (as designed, converted for display) with a gauge over
  // minimum..maximum, or without one when both are 0.
  void ShowProgress(const std::string& text, int minimum, int maximum);
  void StepProgress();
  void CloseProgress() { Close(); }

 private:
  pellor::TLabel* label_;
  TStatusGauge* gauge_;
};

}  // namespace pevf

#endif  // PEVF_FORMS_SHOW_STATUS_H_
