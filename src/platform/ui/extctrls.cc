/*
 * Defines the published properties, default bounds and setters of panels, bevels and radio groups.
 * Each setter returns early on an unchanged value and calls Changed with the property's name
 * otherwise; range checks throw before that comparison. A radio group holds ItemIndex in
 * -1..Count-1 with SetItemIndex, which clicks on every change, while ClickItem is the user's path,
 * gated by Enabled and CanModify, that the arrow and Space handlers go through.
 */
#include "platform/ui/extctrls.h"

#include <string>

namespace pellor {

// ---- TPanel ----------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TPanel, TWinControl);

void TPanel::DefineProperties(PropertyBuilder<TPanel>& p) {
  p.Text("Caption", &TPanel::Caption, &TPanel::SetCaption)
      .Enum("BevelInner", kBevelCutInfo, &TPanel::BevelInner, &TPanel::SetBevelInner)
      .Enum("BevelOuter", kBevelCutInfo, &TPanel::BevelOuter, &TPanel::SetBevelOuter)
      .Integer("BevelWidth", &TPanel::BevelWidth, &TPanel::SetBevelWidth)
      .Integer("BorderWidth", &TPanel::BorderWidth, &TPanel::SetBorderWidth)
      .Enum("Alignment", kAlignmentInfo, &TPanel::Alignment, &TPanel::SetAlignment);
}

TPanel::TPanel(TComponent* owner) : TWinControl(owner) {
  // A new panel is 185 by 41 at the origin.
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
}

void TPanel::SetBevelInner(TBevelCut bevel) {
  if (bevel == bevelInner_) return;
  bevelInner_ = bevel;
  Changed("BevelInner");
}

void TPanel::SetBevelOuter(TBevelCut bevel) {
  if (bevel == bevelOuter_) return;
  bevelOuter_ = bevel;
  Changed("BevelOuter");
}

void TPanel::SetBevelWidth(int width) {
  // Checked before the comparison, so an invalid width throws even when nothing would change.
  if (width < 1) throw EPropertyError("BevelWidth must be at least 1 (" + std::to_string(width) + ")");
  if (width == bevelWidth_) return;
  bevelWidth_ = width;
  Changed("BevelWidth");
}

void TPanel::SetBorderWidth(int width) {
  if (width < 0) throw EPropertyError("BorderWidth cannot be negative (" + std::to_string(width) + ")");
  if (width == borderWidth_) return;
  borderWidth_ = width;
  Changed("BorderWidth");
}

void TPanel::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  Changed("Alignment");
}

// ---- TBevel ------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TBevel, TControl);

void TBevel::DefineProperties(PropertyBuilder<TBevel>& p) {
  p.Enum("Shape", kBevelShapeInfo, &TBevel::Shape, &TBevel::SetShape)
      .Enum("Style", kBevelStyleInfo, &TBevel::Style, &TBevel::SetStyle);
}

TBevel::TBevel(TComponent* owner) : TControl(owner) {
  // A new bevel is 50 by 50 at the origin.
  SetBounds(0, 0, 50, 50);
  SetColor(clBtnFace);
}

void TBevel::SetShape(TBevelShape shape) {
  if (shape == shape_) return;
  shape_ = shape;
  Changed("Shape");
}

void TBevel::SetStyle(TBevelStyle style) {
  if (style == style_) return;
  style_ = style;
  Changed("Style");
}

// ---- TRadioGroup -------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TRadioGroup, TGroupBox);

void TRadioGroup::DefineProperties(PropertyBuilder<TRadioGroup>& p) {
  p.Strings("Items", &TRadioGroup::Items, &TRadioGroup::SetItems)
      .Integer("ItemIndex", &TRadioGroup::ItemIndex, &TRadioGroup::SetItemIndex)
      .Integer("Columns", &TRadioGroup::Columns, &TRadioGroup::SetColumns);
}

TRadioGroup::TRadioGroup(TComponent* owner) : TGroupBox(owner) {
  // The group takes the focus for its buttons.
  SetTabStop(true);
}

void TRadioGroup::SetItems(const TStringList& items) {
  // The list is copied before the index check, so a shorter list resets ItemIndex to -1, which
  // itself reports a change and clicks.
  items_ = items;
  Changed("Items");
  if (itemIndex_ >= items_.Count()) SetItemIndex(-1);
}

void TRadioGroup::SetItemIndex(int itemIndex) {
  // -1 is always accepted, even with no items.
  if (itemIndex < -1 || itemIndex >= items_.Count()) {
    throw EComponentError("List index out of bounds (" + std::to_string(itemIndex) + ")");
  }
  if (itemIndex == itemIndex_) return;
  itemIndex_ = itemIndex;
  Changed("ItemIndex");
  // Runs after Changed, so a click handler sees the new ItemIndex.
  TControl::Click();
}

void TRadioGroup::SetColumns(int columns) {
  if (columns < 1 || columns > 16) {
    throw EPropertyError("Columns must be between 1 and 16 (" + std::to_string(columns) + ")");
  }
  if (columns == columns_) return;
  columns_ = columns;
  Changed("Columns");
}

void TRadioGroup::ClickItem(int index) {
  // The range check comes first, so a bad index throws even on a disabled group.
  if (index < 0 || index >= items_.Count()) {
    throw EComponentError("List index out of bounds (" + std::to_string(index) + ")");
  }
  // CanModify is asked only when the choice would really change.
  if (!Enabled() || index == itemIndex_ || !CanModify()) return;
  SetItemIndex(index);
}

void TRadioGroup::HandleKeyDown(uint16_t& key, TShiftState) {
  const bool back = key == VK_UP || key == VK_LEFT;
  const bool forward = key == VK_DOWN || key == VK_RIGHT;
  if (!back && !forward) return;
  // Arrows are consumed even when the list is empty or ClickItem refuses the change.
  key = 0;
  const int count = items_.Count();
  if (count == 0) return;
  if (back) {
    // Example with three items: Up from 0 or from none gives 2; Down from 2 or from none gives 0.
    ClickItem(itemIndex_ <= 0 ? count - 1 : itemIndex_ - 1);
  } else {
    ClickItem(itemIndex_ < 0 || itemIndex_ >= count - 1 ? 0 : itemIndex_ + 1);
  }
}

void TRadioGroup::HandleKeyPress(char& key) {
  // Any other key, or Space once an item is chosen, is left for the next handler.
  if (key != ' ' || itemIndex_ >= 0 || items_.Count() == 0) return;
  key = 0;
  ClickItem(0);
}

}  // namespace pellor
