/*
 * Speed buttons that take their glyph from the picture library by number, and a look-up button
 * that places itself beside its F2Control and, when clicked, asks for a look-up on that control.
 * Changing GlyphIndex reloads the picture at once. Changing F2Control, AutoAlign or Gap
 * repositions the button at once.
 */
#include "module/controls/glyph_buttons.h"

#include <exception>
#include <string>

#include "module/controls/control_messages.h"
#include "module/controls/picture_library.h"
#include "module/controls/placement.h"
#include "platform/ui/canvas.h"

namespace pevf {

// ---- TGSpeedButton --------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TGSpeedButton, pellor::TSpeedButton);

void TGSpeedButton::DefineProperties(pellor::PropertyBuilder<TGSpeedButton>& p) {
  p.Integer("GlyphIndex", &TGSpeedButton::GlyphIndex, &TGSpeedButton::SetGlyphIndex)
      .Integer("HintIndex", &TGSpeedButton::HintIndex, &TGSpeedButton::SetHintIndex);
}

TGSpeedButton::TGSpeedButton(pellor::TComponent* owner) : TSpeedButton(owner) {}

void TGSpeedButton::SetGlyphIndex(int glyphIndex) {
  if (glyphIndex == glyphIndex_) return;
  glyphIndex_ = glyphIndex;
  Changed("GlyphIndex");
  LoadGlyph();
}

void TGSpeedButton::LoadGlyph() {
  // The number is shown first and cleared only after a picture loads, so every failure path leaves
  // it visible.
  SetCaption(std::to_string(glyphIndex_));
  try {
    IPictureLibrary& library = PictureLibrary();
    // An index out of range clears the glyph quietly, with no error box.
    if (glyphIndex_ <= 0 || glyphIndex_ > library.GetMaxBmpID()) {
      SetGlyph(pellor::TBitmap());
      return;
    }
    pellor::TBitmap picture;
    // A picture without height has no images to count: a failed load.
    if (!library.LoadBmp(glyphIndex_, picture) || picture.Height() <= 0 || picture.Width() <= 0) {
      // Throwing sends a failed or empty load to the same catch as library errors, which shows the
      // error box; the glyph is not set on this path.
      throw pellor::EInvalidGraphic("picture " + std::to_string(glyphIndex_) + " cannot be loaded");
    }
    SetGlyph(picture);
    SetCaption("");
    // The glyph count is the width divided by the height: a 64 × 16 picture gives 4, and integer
    // division drops any remainder.
    SetNumGlyphs(picture.Width() / picture.Height());
  } catch (const std::exception&) {
    ShowErrorBox("读取 BMP 发生错误");
  }
}

// ---- TF2Button --------------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TF2Button, TGSpeedButton);

void TF2Button::DefineProperties(pellor::PropertyBuilder<TF2Button>& p) {
  p.Bool("AutoAlign", &TF2Button::AutoAlign, &TF2Button::SetAutoAlign)
      .Reference("F2Control", &TF2Button::F2Control, &TF2Button::SetF2Control)
      .Integer("Gap", &TF2Button::Gap, &TF2Button::SetGap);
}

TF2Button::TF2Button(pellor::TComponent* owner) : TGSpeedButton(owner) {}

void TF2Button::SetF2Control(pellor::TWinControl* control) {
  if (control == F2Control()) return;
  if (control != nullptr && Parent() != nullptr) {
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
      auto* other = dynamic_cast<TF2Button*>(Parent()->Controls(i));
      if (other != nullptr && other != this && other->F2Control() == control) {
        ShowErrorBox("不能同时有两个 F2Button 指到同一个 Edit.");
        return;
      }
    }
  }
  f2Control_.Set(control);
  Changed("F2Control");
  AlignToControl();
}

void TF2Button::SetAutoAlign(bool autoAlign) {
  if (autoAlign == autoAlign_) return;
  autoAlign_ = autoAlign;
  Changed("AutoAlign");
  AlignToControl();
}

void TF2Button::SetGap(int gap) {
  // As in TDBLabel, the range check comes before the equality test, so an out-of-range value
  // throws even when the gap is unchanged.
  if (gap < 0 || gap > 255) throw pellor::EPropertyError("Gap is 0 to 255");
  if (gap == gap_) return;
  gap_ = static_cast<uint8_t>(gap);
  Changed("Gap");
  AlignToControl();
}

void TF2Button::AlignToControl() {
  pellor::TWinControl* control = F2Control();
  if (!autoAlign_ || control == nullptr) return;
  pellor::TRect rect =
      EditButtonRect(pellor::Bounds(control->Left(), control->Top(), control->Width(), control->Height()), gap_);
  SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
}

void TF2Button::Click() {
  TGSpeedButton::Click();
  pellor::TWinControl* control = F2Control();
  // The base click runs first; with no control, or a disabled one, no look-up is requested.
  if (control == nullptr || !control->Enabled()) return;
  RequestLookup(control, control);
}

}  // namespace pevf
