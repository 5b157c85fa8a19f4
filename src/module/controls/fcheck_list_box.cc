#include "module/controls/fcheck_list_box.h"

#include <algorithm>
#include <memory>

#include "platform/rtl/codepage.h"

namespace pevf {

using pellor::TCanvas;
using pellor::TColor;
using pellor::TRect;

namespace {

constexpr char kMarkFont[] = "WingDings";
constexpr int kMarkLeft = 4;

struct MarkPair {
  uint8_t checked;
  uint8_t unchecked;
};
constexpr MarkPair kMarks[] = {{0xFE, 0xA8}, {0xA8, 0xFE}, {0xE9, 0xEA}, {0xEA, 0xE9}};

}  // namespace

PELLOR_DEFINE_CLASS(TFCheckListBox, pellor::TListBox);

void TFCheckListBox::DefineProperties(pellor::PropertyBuilder<TFCheckListBox>& p) {
  p.Integer("BoxSize", &TFCheckListBox::BoxSize, &TFCheckListBox::SetBoxSize)
      .Color("BarColor", pellor::kColorIdents, &TFCheckListBox::BarColor, &TFCheckListBox::SetBarColor)
      .Integer("CheckStyle", &TFCheckListBox::CheckStyle, &TFCheckListBox::SetCheckStyle)
      .Event("OnCheck", &TFCheckListBox::OnCheck);
}

TFCheckListBox::TFCheckListBox(pellor::TComponent* owner) : TListBox(owner) {
  SetStyle(pellor::lbOwnerDrawFixed);
  SetItemHeight(kItemHeight);
  Font()->SetName(pellor::Cp936("宋体"));
  Font()->SetSize(11);
}

void TFCheckListBox::SetBoxSize(int size) {
  if (size < 0) return;
  // The size is clamped here and again in BoxSize(), so a later, smaller item height still bounds
  // the mark; with ItemHeight 24, SetBoxSize(30) stores 24.
  size = std::min(size, ItemHeight());
  if (size == boxSize_) return;
  boxSize_ = size;
  Changed("BoxSize");
}

void TFCheckListBox::SetBarColor(TColor color) {
  if (color == barColor_) return;
  barColor_ = color;
  Changed("BarColor");
}

void TFCheckListBox::SetCheckStyle(int style) {
  // There is no lower bound: 0 or a negative style is stored, and it disables marks and toggling.
  if (style > 4 || style == checkStyle_) return;
  checkStyle_ = style;
  Changed("CheckStyle");
}

TCheck& TFCheckListBox::CheckOf(int index) {
  if (auto* check = dynamic_cast<TCheck*>(ItemObject(index))) return *check;
  auto check = std::make_unique<TCheck>();
  // The reference is taken before the pointer is moved into the item, which then owns the TCheck;
  // the object itself stays where it is.
  TCheck& made = *check;
  SetItemObject(index, std::move(check));
  return made;
}

bool TFCheckListBox::Checked(int index) { return CheckOf(index).Checked; }

void TFCheckListBox::SetChecked(int index, bool checked) {
  TCheck& check = CheckOf(index);
  if (check.Checked == checked) return;
  check.Checked = checked;
  Changed("Checked");
}

bool TFCheckListBox::ItemChecked(int index) const {
  if (index < 0 || index >= Count()) return false;
  auto* check = dynamic_cast<const TCheck*>(ItemObject(index));
  return check != nullptr && check->Checked;
}

void TFCheckListBox::Toggle(int index) {
  SetChecked(index, !Checked(index));
  if (OnCheck) OnCheck(this, index);
}

TRect TFCheckListBox::MarkRect(int index) const {
  const TRect item = ItemRect(index);
  const int box = BoxSize();
  // With an item at top 48, height 24 and box 18, the top is 51 and the rectangle is 4,51,22,69.
  const int top = item.Top + (ItemHeight() - box) / 2;
  return pellor::Rect(kMarkLeft, top, box + kMarkLeft, top + box);
}

uint8_t TFCheckListBox::MarkOf(bool checked) const {
  const MarkPair& pair = kMarks[std::clamp(checkStyle_, 1, 4) - 1];
  return checked ? pair.checked : pair.unchecked;
}

// Odd styles: checked red, unchecked black; even styles the reverse.
TColor TFCheckListBox::MarkColorOf(bool checked) const {
  const bool odd = checkStyle_ % 2 == 1;
  return checked == odd ? pellor::clRed : pellor::clBlack;
}

void TFCheckListBox::MouseDown(pellor::TShiftState shift, int x, int y) {
  TListBox::MouseDown(shift, x, y);
  // A shift state that names no mouse button counts as a left press.
  const bool left = shift.Contains(pellor::ssLeft) || !(shift.Contains(pellor::ssRight) || shift.Contains(pellor::ssMiddle));
  const int index = ItemAtPos({x, y});
  if (!left || index < 0 || checkStyle_ <= 0 || !Enabled()) return;
  if (MarkRect(index).Contains({x, y})) Toggle(index);
}

void TFCheckListBox::HandleKeyPress(char& key) {
  if (key == ' ' && ItemIndex() >= 0 && checkStyle_ > 0) {
    // Clearing the key stops the base list box from also handling the Space.
    key = 0;
    Toggle(ItemIndex());
    return;
  }
  TListBox::HandleKeyPress(key);
}

void TFCheckListBox::DrawItem(TCanvas& canvas, int index, const TRect& rect, pellor::TOwnerDrawState state) {
  const bool selected = state.Contains(pellor::odSelected);
  canvas.Brush().SetStyle(pellor::bsSolid);
  canvas.Brush().SetColor(selected ? barColor_ : Color());
  canvas.FillRect(rect);
  int textLeft = rect.Left + 8;
  if (checkStyle_ >= 1) {
    const bool checked = ItemChecked(index);
    TColor color = MarkColorOf(checked);
    if (color == pellor::clBlack && selected) color = pellor::clHighlightText;
    const TRect mark = MarkRect(index);
    canvas.Font().SetName(kMarkFont);
    canvas.Font().SetCharset(pellor::SYMBOL_CHARSET);
    canvas.Font().SetHeight(BoxSize());
    canvas.Font().SetStyle({});
    canvas.Font().SetColor(color);
    canvas.Brush().SetStyle(pellor::bsClear);
    const char character = static_cast<char>(MarkOf(checked));
    canvas.TextOut(mark.Left, mark.Top, std::string_view(&character, 1));
    // Text starts 8 pixels after the mark, so with the default box of 18 it starts at Left + 26;
    // without marks it starts at Left + 8.
    textLeft = rect.Left + BoxSize() + 8;
  }
  canvas.Font().Assign(*Font());
  if (selected) canvas.Font().SetColor(pellor::clHighlightText);
  canvas.Brush().SetStyle(pellor::bsClear);
  const int top = rect.Top + (ItemHeight() + Font()->Height()) / 2;
  canvas.TextOut(textLeft, top, Items()[index]);
  canvas.Brush().SetStyle(pellor::bsSolid);
  // The item the user toggled last keeps the focus frame.
  if (state.Contains(pellor::odFocused)) canvas.DrawFocusRect(rect);
}

}  // namespace pevf
