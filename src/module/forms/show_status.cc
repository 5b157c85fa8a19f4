/*
 * Builds the modeless progress form and its gauge control in code. The gauge keeps min_ <=
 * progress_ <= max_ through SetRange and SetProgress, which the property setters of
 * DefineProperties also route through. ShowProgress converts the text, then either sets up and
 * shows the gauge or hides it, and StepProgress advances it by one.
 */
#include "module/forms/show_status.h"

#include <algorithm>

#include "platform/rtl/codepage.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/graphics.h"

namespace pevf {

TStatusGauge::TStatusGauge(pellor::TComponent* owner) : TControl(owner) {}

void TStatusGauge::SetRange(int minimum, int maximum) {
  // Reversed bounds are swapped: SetRange(10, 0) gives the range 0..10. This ordering is what
  // std::clamp requires.
  min_ = std::min(minimum, maximum);
  max_ = std::max(minimum, maximum);
  progress_ = std::clamp(progress_, min_, max_);
  Changed("Progress");
}

void TStatusGauge::SetProgress(int progress) {
  progress_ = std::clamp(progress, min_, max_);
  Changed("Progress");
}

void TStatusGauge::DefineProperties(pellor::PropertyBuilder<TStatusGauge>& p) {
  // Each bound setter passes the other current bound to SetRange, so a stored MinValue of 200
  // against the default maximum of 100 becomes the range 100..200 instead of an inverted one.
  p.Integer("MinValue", &TStatusGauge::MinValue, [](TStatusGauge& g, int v) { g.SetRange(v, g.MaxValue()); })
      .Integer("MaxValue", &TStatusGauge::MaxValue, [](TStatusGauge& g, int v) { g.SetRange(g.MinValue(), v); })
      .Integer("Progress", &TStatusGauge::Progress, &TStatusGauge::SetProgress);
}

TfrmShowStatus::TfrmShowStatus(pellor::TComponent* owner) : TKVForm(owner) {
  SetName("frmShowStatus");
  SetCaption("Status");
  SetBorderStyle(pellor::bsSingle);
  SetBorderIcons(pellor::TBorderIcons{pellor::biSystemMenu});
  SetClientWidth(501);
  SetClientHeight(65);
  auto* bevel = pellor::TComponent::Create<pellor::TBevel>(this);
  bevel->SetName("Bevel1");
  bevel->SetParent(this);
  bevel->SetBounds(8, 8, 485, 49);
  label_ = pellor::TComponent::Create<pellor::TLabel>(this);
  label_->SetName("Label1");
  label_->SetParent(this);
  label_->SetBounds(16, 14, 469, 13);
  label_->SetCaption(pellor::Cp936("处理进度"));
  gauge_ = pellor::TComponent::Create<TStatusGauge>(this);
  gauge_->SetName("StatusBar");
  gauge_->SetParent(this);
  gauge_->SetBounds(16, 32, 469, 17);
  gauge_->SetColor(pellor::clWindow);
  gauge_->SetProgress(0);
}

TfrmShowStatus::~TfrmShowStatus() = default;

void TfrmShowStatus::ShowProgress(const std::string& text, int minimum, int maximum) {
  // The text is taken as designed and passed through the form's converter, so the caption and the
  // label show it in the interface code page.
  const std::string shown = pellor::VarToStr(KvConverter()->UIConvert(pellor::Variant(text)));
  SetCaption(shown);
  label_->SetCaption(shown);
  // Only the pair 0, 0 hides the gauge; 5, 5 still shows it with a one-point range.
  if (minimum != maximum || maximum != 0) {
    gauge_->SetRange(minimum, maximum);
    gauge_->SetProgress(minimum);
    gauge_->SetVisible(true);
  } else {
    gauge_->SetVisible(false);
  }
  // Show is modeless, so the caller keeps running. Invalidate asks for a repaint of the new text
  // and gauge.
  Show();
  Invalidate();
}

void TfrmShowStatus::StepProgress() {
  // Steps stop at the maximum; calls past it are ignored rather than wrapping.
  if (gauge_->Progress() < gauge_->MaxValue()) gauge_->SetProgress(gauge_->Progress() + 1);
}

PELLOR_DEFINE_CLASS(TStatusGauge, pellor::TControl);
PELLOR_DEFINE_CLASS(TfrmShowStatus, TKVForm);

}  // namespace pevf
