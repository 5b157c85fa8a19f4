// A label that attaches itself to a control: it stands beside it (Pos, Gap)
// and, with AutoCaption, shows the display label of the field the control
// is bound to (the control's published DataSource and DataField).
#ifndef PEVF_CONTROLS_DB_LABEL_H_
#define PEVF_CONTROLS_DB_LABEL_H_

#include <cstdint>

#include "module/controls/placement.h"
#include "platform/ui/stdctrls.h"

namespace pevf {

class TDBLabel : public pellor::TLabel {
  PELLOR_CLASS(TDBLabel);

 public:
  explicit TDBLabel(pellor::TComponent* owner);

  // Refused with an error box when another TDBLabel of the same parent
  // already points to `control`.
  void SetFocusControl(pellor::TWinControl* control);
  TPos Pos() const { return pos_; }
  void SetPos(TPos pos);
  int Gap() const { return gap_; }
  void SetGap(int gap);  // 0..255
  bool AutoAlign() const { return autoAlign_; }
  void SetAutoAlign(bool autoAlign);
  bool AutoCaption() const { return autoCaption_; }
  void SetAutoCaption(bool autoCaption);

  void RefreshCaption();
  void AlignToControl();

 private:
  static void DefineProperties(pellor::PropertyBuilder<TDBLabel>& p);
  void Refresh() {
    RefreshCaption();
    AlignToControl();
  }

  TPos pos_ = psLeft;
  uint8_t gap_ = 4;
  bool autoAlign_ = true;
  bool autoCaption_ = true;
};

}  // namespace pevf

#endif  // PEVF_CONTROLS_DB_LABEL_H_
