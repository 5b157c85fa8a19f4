/*
 * Provides three check-box controls. TBitCheckBox draws its box from a bitmap per state.
 * TFDbCheckBox binds that box to a data field, and TKVCheckBox only repaints the caption of a
 * standard check box. When no bitmap is set for a state, TBitCheckBox uses a built-in glyph drawn
 * once. Each state's bitmap holds one image or two side by side, and the second is the disabled
 * look. TFDbCheckBox maps field values to states through ';'-separated ValueChecked and
 * ValueUnchecked lists. Its data-link callbacks show the field and write the state back, and
 * toggling and key handling put the link into edit and mark it modified.
 */
#include "module/controls/check_boxes.h"

#include <algorithm>
#include <string_view>

#include "module/controls/placement.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/forms.h"

namespace pevf {

namespace {

// Side of each built-in image; the built-in bitmap is two boxes wide.
constexpr int kBoxSize = 13;

// The built-in glyph of a state: a box, ticked when checked and filled grey
// when grayed, and beside it the same box in the disabled look.
const pellor::TBitmap& BuiltInGlyph(pellor::TCheckBoxState state) {
  // One bitmap per state, made on first use and kept for the life of the process; state must be
  // one of the three values that index this array.
  static pellor::TBitmap* glyphs[3] = {};
  if (glyphs[state] != nullptr) return *glyphs[state];
  auto* glyph = new pellor::TBitmap();
  // Image 0 is the enabled look with a black frame and image 1 the disabled look with a grey
  // frame; the fill is grey for the grayed state and white otherwise.
  glyph->SetSize(2 * kBoxSize, kBoxSize);
  for (int image = 0; image < 2; ++image) {
    const int x0 = image * kBoxSize;
    const pellor::TColor frame = image == 0 ? pellor::clBlack : pellor::clGray;
    for (int y = 0; y < kBoxSize; ++y) {
      for (int x = 0; x < kBoxSize; ++x) {
        const bool edge = x == 0 || y == 0 || x == kBoxSize - 1 || y == kBoxSize - 1;
        pellor::TColor fill = state == pellor::cbGrayed ? pellor::clSilver : pellor::clWhite;
        glyph->SetPixel(x0 + x, y, edge ? frame : fill);
      }
    }
    if (state == pellor::cbChecked) {
      // A tick: down from (3, 6) to (5, 8), then up to (9, 4).
      for (int i = 0; i <= 2; ++i) glyph->SetPixel(x0 + 3 + i, 6 + i, frame);
      for (int i = 1; i <= 4; ++i) glyph->SetPixel(x0 + 5 + i, 8 - i, frame);
    }
  }
  glyphs[state] = glyph;
  return *glyph;
}

// Each "&" followed by a character is dropped and that character kept: "&Yes" gives "Yes" and
// "A&&B" gives "A&B"; a final lone "&" stays.
std::string WithoutAccelerator(std::string_view caption) {
  std::string text;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    text += caption[i];
  }
  return text;
}

// Splits at every ';' and keeps empty entries: "Y;1" gives "Y" and "1", "" gives one empty entry,
// and "Y;" gives "Y" and "". The result is never empty, which WriteField relies on when it takes
// front().
std::vector<std::string> Entries(const std::string& values) {
  std::vector<std::string> entries;
  size_t start = 0;
  while (true) {
    const size_t end = values.find(';', start);
    entries.push_back(values.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return entries;
}

// Compared case-insensitively, so "y" matches the list "Y;1"; an empty text matches an empty
// entry.
bool MatchesEntry(const std::string& text, const std::string& values) {
  for (const std::string& entry : Entries(values)) {
    if (pellor::SameText(entry, text)) return true;
  }
  return false;
}

}  // namespace

// ---- TBitCheckBox ---------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TBitCheckBox, pellor::TCustomCheckBox);

// The per-state NumGlyphs properties reach SetNumGlyphs through lambdas, so stored values are
// clamped like any other call.
void TBitCheckBox::DefineProperties(pellor::PropertyBuilder<TBitCheckBox>& p) {
  p.Object("CheckedGlyph", &TBitCheckBox::CheckedGlyph)
      .Object("UncheckedGlyph", &TBitCheckBox::UncheckedGlyph)
      .Object("GrayedGlyph", &TBitCheckBox::GrayedGlyph)
      .Bool("Checked", &TBitCheckBox::Checked, &TBitCheckBox::SetChecked)
      .Enum("State", pellor::kCheckBoxStateInfo, &TBitCheckBox::State, &TBitCheckBox::SetState)
      .Integer(
          "CheckedNumGlyphs", [](TBitCheckBox& c) { return c.NumGlyphs(pellor::cbChecked); },
          [](TBitCheckBox& c, int n) { c.SetNumGlyphs(pellor::cbChecked, n); })
      .Integer(
          "UncheckedNumGlyphs", [](TBitCheckBox& c) { return c.NumGlyphs(pellor::cbUnchecked); },
          [](TBitCheckBox& c, int n) { c.SetNumGlyphs(pellor::cbUnchecked, n); })
      .Integer(
          "GrayedNumGlyphs", [](TBitCheckBox& c) { return c.NumGlyphs(pellor::cbGrayed); },
          [](TBitCheckBox& c, int n) { c.SetNumGlyphs(pellor::cbGrayed, n); });
}

TBitCheckBox::TBitCheckBox(pellor::TComponent* owner) : TCustomCheckBox(owner) {
  // Every state starts with an empty bitmap and two images. An empty bitmap makes StateGlyph use
  // the built-in one, which holds two images.
  for (auto& glyph : glyphs_) glyph = std::make_unique<pellor::TBitmap>();
  numGlyphs_[pellor::cbUnchecked] = numGlyphs_[pellor::cbChecked] = numGlyphs_[pellor::cbGrayed] = 2;
}

TBitCheckBox::~TBitCheckBox() = default;

void TBitCheckBox::SetGlyph(pellor::TCheckBoxState state, const pellor::TBitmap& glyph) {
  glyphs_[state]->Assign(glyph);
  // The image count follows from square images: 26×13 gives 2, 13×13 gives 1, and 39×13 asks for 3
  // and is clamped to 2. A width that is not a multiple of the height keeps the old count.
  if (glyph.Height() > 0 && glyph.Width() % glyph.Height() == 0) SetNumGlyphs(state, glyph.Width() / glyph.Height());
  Changed("Glyph");
}

void TBitCheckBox::SetNumGlyphs(pellor::TCheckBoxState state, int count) {
  // Only 1 or 2 images are drawn; no change notice is sent when the count stays the same.
  count = std::clamp(count, 1, 2);
  if (count == numGlyphs_[state]) return;
  numGlyphs_[state] = count;
  Changed("NumGlyphs");
}

const pellor::TBitmap& TBitCheckBox::StateGlyph() const {
  const pellor::TBitmap& own = *glyphs_[State()];
  // A bitmap with no width or no height counts as unset.
  return own.Height() > 0 && own.Width() > 0 ? own : BuiltInGlyph(State());
}

pellor::TRect TBitCheckBox::CaptionRect() const {
  const pellor::TBitmap& glyph = StateGlyph();
  const int imageWidth = glyph.Width() / numGlyphs_[State()];
  const std::string text = WithoutAccelerator(Caption());
  const pellor::TSize extent = pellor::TCanvas::TextExtentOf(*Font(), text);
  // Right-justified puts the glyph at the left, so the caption starts 4 pixels past it; otherwise
  // the caption starts at 1 and the glyph takes the right end, as Paint places it.
  const int left = Alignment() == pellor::taRightJustify ? imageWidth + 4 : 1;
  // Centred, raised 2 pixels and made 3 taller: Height 17 and text 13 high give top 0 and bottom
  // 16.
  const int top = (Height() - extent.cy) / 2 - 2;
  return pellor::Rect(left, top, left + extent.cx, top + extent.cy + 3);
}

void TBitCheckBox::Paint(pellor::TCanvas& canvas) const {
  const pellor::TRect client = pellor::Bounds(0, 0, Width(), Height());
  // The background is drawn first, then the caption and focus rectangle, and the glyph last, over
  // anything the caption area covers.
  canvas.Brush().SetStyle(pellor::bsSolid);
  canvas.Brush().SetColor(Color());
  canvas.FillRect(client);

  const pellor::TRect caption = CaptionRect();
  const std::string text = WithoutAccelerator(Caption());
  canvas.Font().Assign(*Font());
  canvas.Brush().SetStyle(pellor::bsClear);
  if (Enabled()) {
    canvas.DrawText(caption, text, pellor::dtLeft, pellor::dtVCenter);
  } else {
    canvas.Font().SetColor(pellor::clBtnHighlight);
    canvas.DrawText(caption.Offset(1, 1), text, pellor::dtLeft, pellor::dtVCenter);
    canvas.Font().SetColor(pellor::clGrayText);
    canvas.DrawText(caption, text, pellor::dtLeft, pellor::dtVCenter);
  }
  if (pellor::Focused(this)) {
    pellor::TRect focus = caption.Inflated(1, 1);
    // Inflated by 1 and clipped to the client area, so a caption at the edge keeps its focus
    // rectangle inside the control.
    focus = pellor::Rect(std::max(focus.Left, 0), std::max(focus.Top, 0), std::min(focus.Right, Width()),
                         std::min(focus.Bottom, Height()));
    canvas.DrawFocusRect(focus);
  }

  const pellor::TBitmap& glyph = StateGlyph();
  const int count = numGlyphs_[State()];
  const int imageWidth = glyph.Width() / count;
  // The disabled image is used only when the bitmap has two images; a one-image bitmap shows image
  // 0 in both looks.
  const int image = !Enabled() && count == 2 ? 1 : 0;
  const int left = Alignment() == pellor::taRightJustify ? 0 : Width() - imageWidth;
  const int top = (Height() - glyph.Height()) / 2;
  // The source slice starts at image * imageWidth; e.g. image 1 of a 26-wide bitmap starts at x
  // 13.
  canvas.BrushCopy(pellor::Bounds(left, top, imageWidth, glyph.Height()), glyph,
                   pellor::Bounds(image * imageWidth, 0, imageWidth, glyph.Height()), glyph.TransparentColor());
}

void TBitCheckBox::Click() {
  // The watch spans the inherited Click, which runs the click handlers. Focus is taken only when
  // the watch still holds and the control can take focus.
  pellor::TComponentWatch self(this);
  TCustomCheckBox::Click();
  if (self && CanFocus()) pellor::FocusControl(this);
}

// ---- TFDbCheckBox ----------------------------------------------------------------------------

pellor::TCheckBoxState StateOfFieldText(const std::string& text, bool isNull, const std::string& valueChecked,
                                        const std::string& valueUnchecked) {
  // A null value shows as unchecked, not grayed.
  if (isNull) return pellor::cbUnchecked;
  // The checked list wins when a text is in both lists. A text in neither gives grayed, e.g. "N"
  // against "Y" and "".
  if (MatchesEntry(text, valueChecked)) return pellor::cbChecked;
  if (MatchesEntry(text, valueUnchecked)) return pellor::cbUnchecked;
  return pellor::cbGrayed;
}

PELLOR_DEFINE_CLASS(TFDbCheckBox, TBitCheckBox);

void TFDbCheckBox::DefineProperties(pellor::PropertyBuilder<TFDbCheckBox>& p) {
  pellor::DefineDBControlProperties(p, &TFDbCheckBox::DataLink);
  p.Text("ValueChecked", &TFDbCheckBox::ValueChecked, &TFDbCheckBox::SetValueChecked)
      .Text("ValueUnchecked", &TFDbCheckBox::ValueUnchecked, &TFDbCheckBox::SetValueUnchecked)
      .Bool("AutoCaption", &TFDbCheckBox::AutoCaption, &TFDbCheckBox::SetAutoCaption);
}

TFDbCheckBox::TFDbCheckBox(pellor::TComponent* owner) : TBitCheckBox(owner) {
  dataLink_.OnDataChange = [this] { ShowField(); };
  dataLink_.OnActiveChange = [this] {
    ShowField();
    TakeCaption();
  };
  dataLink_.OnUpdateData = [this] { WriteField(); };
  dataLink_.OnFocusControl = [this] { return pellor::FocusControl(this); };
}

void TFDbCheckBox::ShowField() {
  pellor::TField* field = Field();
  pellor::TCheckBoxState state = pellor::cbUnchecked;
  if (field != nullptr && !field->IsNull()) {
    // Boolean fields use their value directly; other types are matched as display text against the
    // two lists.
    state = field->DataType() == pellor::ftBoolean
                ? (field->AsBoolean() ? pellor::cbChecked : pellor::cbUnchecked)
                : StateOfFieldText(field->Text(), false, valueChecked_, valueUnchecked_);
  }
  // The state taken from the record is set with clicks disabled, so the two calls must stay
  // paired.
  DisableClicks();
  SetState(state);
  EnableClicks();
}

void TFDbCheckBox::WriteField() {
  pellor::TField* field = Field();
  if (field == nullptr) return;
  // Grayed writes null. A non-Boolean field gets the first entry of the matching list, so
  // ValueChecked "Y;1" writes "Y".
  if (State() == pellor::cbGrayed) {
    dataLink_.WriteValue(pellor::Variant::Null());
  } else if (field->DataType() == pellor::ftBoolean) {
    dataLink_.WriteValue(pellor::Variant(Checked()));
  } else {
    dataLink_.WriteText(Entries(Checked() ? valueChecked_ : valueUnchecked_).front());
  }
}

void TFDbCheckBox::TakeCaption() {
  // Acts only with AutoCaption on and a field bound; otherwise the caption is left as it is.
  if (autoCaption_ && Field() != nullptr) SetCaption(Field()->DisplayLabel());
}

void TFDbCheckBox::SetValueChecked(const std::string& value) {
  if (value == valueChecked_) return;
  valueChecked_ = value;
  Changed("ValueChecked");
  // The lists decide the shown state, so the field is shown again under the new value.
  ShowField();
}

void TFDbCheckBox::SetValueUnchecked(const std::string& value) {
  if (value == valueUnchecked_) return;
  valueUnchecked_ = value;
  Changed("ValueUnchecked");
  ShowField();
}

void TFDbCheckBox::SetAutoCaption(bool autoCaption) {
  if (autoCaption == autoCaption_) return;
  autoCaption_ = autoCaption;
  Changed("AutoCaption");
  TakeCaption();
}

// Toggling needs a bound field and a link whose Edit call succeeds.
bool TFDbCheckBox::CanToggle() { return Field() != nullptr && dataLink_.Edit(); }

void TFDbCheckBox::Toggle() {
  TBitCheckBox::Toggle();
  // Marking the link modified is what lets FocusLeaving write the toggled state back.
  dataLink_.SetModified();
}

void TFDbCheckBox::FocusLeaving() {
  // Nothing is written when the box was not changed or no field is bound.
  if (dataLink_.Modified() && Field() != nullptr) dataLink_.UpdateRecord();
}

void TFDbCheckBox::HandleKeyDown(uint16_t& key, pellor::TShiftState shift) {
  // Backspace is consumed after editing starts, while Space is left for its key press to toggle.
  if (key == pellor::VK_BACK || key == pellor::VK_SPACE) {
    // Either starts editing; Space then toggles as its key press arrives.
    if (Field() != nullptr) dataLink_.Edit();
    if (key == pellor::VK_BACK) key = 0;
  } else if (key == pellor::VK_ESCAPE) {
    // Escape asks the link to reset and is consumed.
    dataLink_.Reset();
    key = 0;
  }
}

// ---- TKVCheckBox -------------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TKVCheckBox, pellor::TCheckBox);

TKVCheckBox::TKVCheckBox(pellor::TComponent* owner) : TCheckBox(owner) {}

void TKVCheckBox::SetEnabled(bool enabled) {
  TCheckBox::SetEnabled(enabled);
  Changed("Caption");  // the caption is drawn again in the other look
}

void TKVCheckBox::PaintCaption(pellor::TCanvas& canvas) const {
  const std::string text = WithoutAccelerator(Caption());
  // The font size picks the caption offset and, when right-justified, the top of the text.
  const int size = Font()->Size();
  canvas.Font().Assign(*Font());
  if (!Enabled()) canvas.Font().SetColor(pellor::clGrayText);
  canvas.Brush().SetStyle(pellor::bsSolid);
  canvas.Brush().SetColor(Color());
  if (Alignment() == pellor::taRightJustify) {
    // The area from CaptionOffset to the right edge is widened by 4 pixels on each side before
    // being filled.
    pellor::TRect area = pellor::Rect(CaptionOffset(size), 0, Width(), Height()).Inflated(4, 0);
    area.Right = std::min(area.Right, Width() + 4);
    canvas.FillRect(area);
    canvas.Brush().SetStyle(pellor::bsClear);
    // Drawn from the top, 2 pixels down for the usual 9-point font.
    const int top = size == 9 ? 2 : std::max(0, (Height() - canvas.TextHeight(text)) / 2);
    canvas.DrawText(pellor::Rect(CaptionOffset(size), top, Width(), Height()), text, pellor::dtLeft, pellor::dtTop);
    return;
  }
  // Caption on the left, right-aligned against the box, which takes the
  // right end of the control; the estimate leaves 6 pixels a character.
  const int right = Width() - CaptionOffset(size);
  const int estimate = std::max(0, Width() - 6 * static_cast<int>(text.size()));
  pellor::TRect area = pellor::Rect(std::max(0, right - estimate), 0, right, Height());
  canvas.FillRect(area);
  canvas.Brush().SetStyle(pellor::bsClear);
  // Drawn right-aligned and vertically centred in the filled area, so the text ends next to the
  // box.
  canvas.DrawText(area, text, pellor::dtRight, pellor::dtVCenter);
}

}  // namespace pevf
