// Check boxes of the record forms: TBitCheckBox, drawn entirely from
// bitmaps, with its data-aware variant TFDbCheckBox mapping field values
// such as "Y" and "N"; and TKVCheckBox, a standard check box that draws its
// caption itself in its own font (so a caption in another character set
// than the system's shows correctly).
//
// The bit check box is a check box of the platform (TCustomCheckBox): it
// toggles unchecked → grayed (AllowGrayed) or checked → unchecked, grayed →
// checked, and whoever drives check boxes drives it alike.
#ifndef PEVF_CONTROLS_CHECK_BOXES_H_
#define PEVF_CONTROLS_CHECK_BOXES_H_

#include <memory>
#include <string>

#include "platform/db/data_source.h"
#include "platform/ui/canvas.h"
#include "platform/ui/stdctrls.h"

namespace pevf {

class TBitCheckBox : public pellor::TCustomCheckBox {
  PELLOR_CLASS(TBitCheckBox);

 public:
  explicit TBitCheckBox(pellor::TComponent* owner);
  ~TBitCheckBox() override;

  // The glyph of each state: one or two equal images side by side, the
  // second for the disabled look. A glyph whose width is a multiple of its
  // height sets its image count; counts are kept within 1..2. Without a
  // glyph of its own a state draws the built-in one.
  pellor::TBitmap* CheckedGlyph() const { return glyphs_[pellor::cbChecked].get(); }
  pellor::TBitmap* UncheckedGlyph() const { return glyphs_[pellor::cbUnchecked].get(); }
  pellor::TBitmap* GrayedGlyph() const { return glyphs_[pellor::cbGrayed].get(); }
  void SetGlyph(pellor::TCheckBoxState state, const pellor::TBitmap& glyph);
  int NumGlyphs(pellor::TCheckBoxState state) const { return numGlyphs_[state]; }
  void SetNumGlyphs(pellor::TCheckBoxState state, int count);

  // The glyph the current state draws (its own, else the built-in one).
  const pellor::TBitmap& StateGlyph() const;
  // Paints the control's client area: fill, caption, focus rectangle and
  // the state's image.
  void Paint(pellor::TCanvas& canvas) const;
  // Where the caption goes (see Paint), in client coordinates.
  pellor::TRect CaptionRect() const;

  // A click is the user's: it takes the focus when it can, after the toggle
  // and the click event.
  void Click() override;

 private:
  static void DefineProperties(pellor::PropertyBuilder<TBitCheckBox>& p);

  std::unique_ptr<pellor::TBitmap> glyphs_[3];
  int numGlyphs_[3] = {1, 1, 1};
};

// A bit check box on a field (see the top of this file). Field to state: no
// field or null → unchecked; a boolean field → its value; any other field →
// its edit text compared without case with each ";"-separated entry of
// ValueChecked (checked), then of ValueUnchecked (unchecked), else grayed.
// State to field: grayed clears the field; a boolean field gets the
// boolean; any other gets the first entry of ValueChecked/ValueUnchecked.
// The click event fires for the user's toggles only, never when the field's
// value is shown.
class TFDbCheckBox : public TBitCheckBox {
  PELLOR_CLASS(TFDbCheckBox);

 public:
  explicit TFDbCheckBox(pellor::TComponent* owner);

  pellor::TDBFieldControl& DataLink() { return dataLink_; }
  pellor::TField* Field() const { return dataLink_.Field(); }
  const std::string& ValueChecked() const { return valueChecked_; }
  void SetValueChecked(const std::string& value);
  const std::string& ValueUnchecked() const { return valueUnchecked_; }
  void SetValueUnchecked(const std::string& value);
  bool AutoCaption() const { return autoCaption_; }
  void SetAutoCaption(bool autoCaption);

  void FocusLeaving() override;
  void HandleKeyDown(uint16_t& key, pellor::TShiftState shift) override;

 protected:
  bool CanToggle() override;
  void Toggle() override;

 private:
  static void DefineProperties(pellor::PropertyBuilder<TFDbCheckBox>& p);
  void ShowField();
  void WriteField();
  void TakeCaption();

  pellor::TDBFieldControl dataLink_{this};
  std::string valueChecked_ = "Y";
  std::string valueUnchecked_ = "N";
  bool autoCaption_ = true;
};

// The state a field's value shows in a TFDbCheckBox (null → unchecked).
pellor::TCheckBoxState StateOfFieldText(const std::string& text, bool isNull, const std::string& valueChecked,
                                        const std::string& valueUnchecked);

// A check box drawing its own caption (PaintCaption) after the native box.
class TKVCheckBox : public pellor::TCheckBox {
  PELLOR_CLASS(TKVCheckBox);

 public:
  explicit TKVCheckBox(pellor::TComponent* owner);

  // Fills the caption area and draws the caption in the control's font.
  void PaintCaption(pellor::TCanvas& canvas) const;
  void SetEnabled(bool enabled) override;
};

}  // namespace pevf

#endif  // PEVF_CONTROLS_CHECK_BOXES_H_
