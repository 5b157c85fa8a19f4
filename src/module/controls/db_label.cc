/*
 * Keeps a label beside the control named by FocusControl and, when AutoCaption is on, sets its
 * caption from the display label of the field that control is bound to. Each setter for Pos, Gap,
 * AutoAlign and AutoCaption stores the value, reports the change by name and then calls Refresh.
 * Refresh sets the caption before placing the label, because placement reads the label's current
 * width and height.
 */
#include "module/controls/db_label.h"

#include <exception>

#include "module/controls/control_messages.h"
#include "platform/classes/properties.h"
#include "platform/db/data_source.h"
#include "platform/rtl/codepage.h"

namespace pevf {

PELLOR_DEFINE_CLASS(TDBLabel, pellor::TLabel);

void TDBLabel::DefineProperties(pellor::PropertyBuilder<TDBLabel>& p) {
  p.Reference("FocusControl", &TDBLabel::FocusControl, &TDBLabel::SetFocusControl)
      .Enum("Pos", kPosInfo, &TDBLabel::Pos, &TDBLabel::SetPos)
      .Integer("Gap", &TDBLabel::Gap, &TDBLabel::SetGap)
      .Bool("AutoAlign", &TDBLabel::AutoAlign, &TDBLabel::SetAutoAlign)
      .Bool("AutoCaption", &TDBLabel::AutoCaption, &TDBLabel::SetAutoCaption);
}

TDBLabel::TDBLabel(pellor::TComponent* owner) : TLabel(owner) { SetCaption(pellor::Cp936("挂靠标签")); }

void TDBLabel::SetFocusControl(pellor::TWinControl* control) {
  if (control == FocusControl()) return;
  // The duplicate check only looks at sibling TDBLabels under the same parent. With no parent, or
  // when the link is cleared with nullptr, the control is accepted at once.
  if (control != nullptr && Parent() != nullptr) {
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
      auto* other = dynamic_cast<TDBLabel*>(Parent()->Controls(i));
      if (other != nullptr && other != this && other->FocusControl() == control) {
        // A refused control leaves the old link, the caption and the position as they were.
        ShowErrorBox("不能同时有两个 DBLabel 指到同一个 Control.");
        return;
      }
    }
  }
  TLabel::SetFocusControl(control);
  Refresh();
}

void TDBLabel::SetPos(TPos pos) {
  if (pos == pos_) return;
  pos_ = pos;
  Changed("Pos");
  Refresh();
}

void TDBLabel::SetGap(int gap) {
  // The range check runs before the equality test, so an out-of-range value always throws, even
  // when nothing would change; 0..255 is what the uint8_t field can hold.
  if (gap < 0 || gap > 255) throw pellor::EPropertyError("Gap is 0 to 255");
  if (gap == gap_) return;
  gap_ = static_cast<uint8_t>(gap);
  Changed("Gap");
  Refresh();
}

void TDBLabel::SetAutoAlign(bool autoAlign) {
  if (autoAlign == autoAlign_) return;
  autoAlign_ = autoAlign;
  Changed("AutoAlign");
  Refresh();
}

void TDBLabel::SetAutoCaption(bool autoCaption) {
  if (autoCaption == autoCaption_) return;
  autoCaption_ = autoCaption;
  Changed("AutoCaption");
  Refresh();
}

void TDBLabel::RefreshCaption() {
  pellor::TWinControl* control = FocusControl();
  if (!autoCaption_ || control == nullptr) return;
  // Any control that publishes a data source and a field name will do; one
  // that does not, or names no field, leaves the caption alone.
  try {
    // Asking for the property's info first keeps GetObjectProp away from controls that do not
    // publish DataSource. Any exception from these property calls is swallowed below and leaves
    // the caption as it was.
    if (pellor::FindPropInfo(*control, "DataSource") == nullptr) return;
    auto* source = dynamic_cast<pellor::TDataSource*>(pellor::GetObjectProp(*control, "DataSource"));
    if (source == nullptr || source->DataSet() == nullptr) return;
    pellor::TField* field = source->DataSet()->FindField(pellor::GetPropText(*control, "DataField"));
    if (field != nullptr) SetCaption(field->DisplayLabel());
  } catch (const std::exception&) {
  }
}

void TDBLabel::AlignToControl() {
  pellor::TWinControl* control = FocusControl();
  if (!autoAlign_ || control == nullptr) return;
  pellor::TPoint at =
      AttachedLabelPlace(pos_, pellor::Bounds(control->Left(), control->Top(), control->Width(), control->Height()),
                         {Width(), Height()}, gap_);
  SetBounds(at.X, at.Y, Width(), Height());
}

}  // namespace pevf
