// Speed buttons whose picture comes from the suite's numbered pictures
// (TGSpeedButton), and the look-up button that stands beside the control it
// opens the look-up window for (TF2Button).
#ifndef PEVF_CONTROLS_GLYPH_BUTTONS_H_
#define PEVF_CONTROLS_GLYPH_BUTTONS_H_

#include <cstdint>

#include "platform/ui/buttons.h"

namespace pevf {

// GlyphIndex n shows picture n of the picture library (picture_library.h).
// The number is the caption until the picture is loaded, so a button
// without its picture still says which one it wants; 0, a number above the
// library's highest, and a picture that fails to load (an error box says
// so) leave the glyph empty.
class TGSpeedButton : public pellor::TSpeedButton {
  PELLOR_CLASS(TGSpeedButton);

 public:
  explicit TGSpeedButton(pellor::TComponent* owner);

  int GlyphIndex() const { return glyphIndex_; }
  void SetGlyphIndex(int glyphIndex);
  // Stored for the forms that carry it; nothing reads it.
  int HintIndex() const { return hintIndex_; }
  void SetHintIndex(int hintIndex) { hintIndex_ = hintIndex; }

 private:
  static void DefineProperties(pellor::PropertyBuilder<TGSpeedButton>& p);
  void LoadGlyph();

  int glyphIndex_ = 0;
  int hintIndex_ = 0;
};

// Stands `Gap` pixels right of its F2Control, as high and as wide as the
// control is high (AutoAlign). A click focuses the control and asks its
// form for the look-up window (message 1034). Two buttons of one parent
// never point to one control: the second is refused with an error box.
class TF2Button : public TGSpeedButton {
  PELLOR_CLASS(TF2Button);

 public:
  explicit TF2Button(pellor::TComponent* owner);

  pellor::TWinControl* F2Control() const { return f2Control_.Get(); }
  void SetF2Control(pellor::TWinControl* control);
  bool AutoAlign() const { return autoAlign_; }
  void SetAutoAlign(bool autoAlign);
  int Gap() const { return gap_; }
  void SetGap(int gap);  // 0..255, as the byte it is

  void AlignToControl();
  void Click() override;

 private:
  static void DefineProperties(pellor::PropertyBuilder<TF2Button>& p);

  pellor::TComponentRef<pellor::TWinControl> f2Control_{this};
  bool autoAlign_ = true;
  uint8_t gap_ = 2;
};

}  // namespace pevf

#endif  // PEVF_CONTROLS_GLYPH_BUTTONS_H_
