/*
 * Builds radio groups from real child buttons: the group keeps the item list, the chosen index and
 * one TKvGroupButton per item. The buttons are rebuilt when Items change and laid out by
 * RadioButtonRects on every resize or column change. SetItemIndex checks buttons by code under the
 * updating_ flag, while a button's click reaches ButtonClicked, which asks CanModify before
 * storing the index; both paths end in ChoiceChanged. The data-aware group shows its field quietly
 * through ShowIndex and writes the field only when the choice differs from it.
 */
#include "module/controls/radio_groups.h"

#include <algorithm>

#include "module/controls/placement.h"
#include "platform/ui/forms.h"

namespace pevf {

// ---- TKvRadioButton ------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TKvRadioButton, pellor::TRadioButton);

TKvRadioButton::TKvRadioButton(pellor::TComponent* owner) : TRadioButton(owner) {}

void TKvRadioButton::SetEnabled(bool enabled) {
  TRadioButton::SetEnabled(enabled);
  Changed("Caption");  // the caption is drawn again in the other look
}

void TKvRadioButton::PaintCaption(pellor::TCanvas& canvas) const {
  const int offset = CaptionOffset(Font()->Size());
  canvas.Font().Assign(*Font());
  if (!Enabled()) canvas.Font().SetColor(pellor::clGrayText);
  canvas.Brush().SetStyle(pellor::bsSolid);
  canvas.Brush().SetColor(Color());
  // The fill clears the old caption before the text is drawn over it with a clear brush.
  canvas.FillRect(pellor::Rect(offset, 0, Width(), Height()).Inflated(4, 0));
  canvas.Brush().SetStyle(pellor::bsClear);
  canvas.DrawText(pellor::Rect(offset, 0, Width(), Height()), Caption(), pellor::dtLeft, pellor::dtVCenter);
}

// ---- TKvGroupButton --------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TKvGroupButton, TKvRadioButton);

TKvGroupButton::TKvGroupButton(pellor::TComponent* owner, TKvRadioGroup* group) : TKvRadioButton(owner) {
  // Every click on the button, whether from the user or from Click, goes to the group's
  // ButtonClicked.
  OnClick = [group, this](pellor::TObject*) { group->ButtonClicked(this); };
}

// ---- TKvRadioGroup ---------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TKvRadioGroup, pellor::TGroupBox);

void TKvRadioGroup::DefineProperties(pellor::PropertyBuilder<TKvRadioGroup>& p) {
  p.Strings("Items", &TKvRadioGroup::Items, &TKvRadioGroup::SetItems)
      .Integer("ItemIndex", &TKvRadioGroup::ItemIndex, &TKvRadioGroup::SetItemIndex)
      .Integer("Columns", &TKvRadioGroup::Columns, &TKvRadioGroup::SetColumns);
}

TKvRadioGroup::TKvRadioGroup(pellor::TComponent* owner) : TGroupBox(owner) {
  SetBounds(0, 0, 185, 105);
  SetTabStop(true);
}

void TKvRadioGroup::SetItems(const pellor::TStringList& items) {
  items_ = items;
  Changed("Items");
  // The index is dropped before the rebuild because RebuildButtons checks buttons_[itemIndex_],
  // which must exist in the new list.
  if (itemIndex_ >= items_.Count()) itemIndex_ = -1;
  RebuildButtons();
}

void TKvRadioGroup::SetColumns(int columns) {
  // The range check comes first, so a rejected value never reaches columns_.
  if (columns < 1 || columns > 16) throw pellor::EPropertyError("Columns is 1 to 16");
  if (columns == columns_) return;
  columns_ = columns;
  Changed("Columns");
  ArrangeButtons();
}

void TKvRadioGroup::SetItemIndex(int itemIndex) {
  if (itemIndex < -1 || itemIndex >= items_.Count()) {
    throw pellor::EComponentError("List index out of bounds (" + std::to_string(itemIndex) + ")");
  }
  if (itemIndex == itemIndex_) return;
  const bool wasUpdating = updating_;
  // updating_ makes ButtonClicked ignore any click that SetChecked raises; the previous value is
  // restored rather than cleared, so a call made while already updating keeps the flag set.
  updating_ = true;
  if (itemIndex_ >= 0) buttons_[itemIndex_]->SetChecked(false);
  itemIndex_ = itemIndex;
  if (itemIndex_ >= 0) buttons_[itemIndex_]->SetChecked(true);
  updating_ = wasUpdating;
  Changed("ItemIndex");
  ChoiceChanged();
}

void TKvRadioGroup::ShowIndex(int itemIndex) {
  const bool wasQuiet = quiet_;
  quiet_ = true;
  // quiet_ is restored on both paths, so an out-of-range index does not leave the group silenced.
  try {
    SetItemIndex(itemIndex);
  } catch (...) {
    quiet_ = wasQuiet;
    throw;
  }
  quiet_ = wasQuiet;
}

void TKvRadioGroup::ChoiceChanged() {
  if (quiet_ || !OnClick) return;
  pellor::TNotifyEvent handler = OnClick;
  handler(this);
}

void TKvRadioGroup::ButtonClicked(TKvGroupButton* button) {
  if (updating_) return;
  auto at = std::find(buttons_.begin(), buttons_.end(), button);
  if (at == buttons_.end()) return;
  const int index = static_cast<int>(at - buttons_.begin());
  if (index == itemIndex_) return;
  if (!CanModify()) {
    // The button checked itself already: put the old choice back.
    updating_ = true;
    button->SetChecked(false);
    if (itemIndex_ >= 0) buttons_[itemIndex_]->SetChecked(true);
    updating_ = false;
    return;
  }
  // The button already shows the check, so only the index is stored here instead of going through
  // SetItemIndex.
  itemIndex_ = index;
  Changed("ItemIndex");
  ChoiceChanged();
}

void TKvRadioGroup::ClickChoice(int index) {
  if (index < 0 || index >= static_cast<int>(buttons_.size())) {
    throw pellor::EComponentError("List index out of bounds (" + std::to_string(index) + ")");
  }
  // This goes through the button's click, and so through ButtonClicked and CanModify, just as a
  // user's click does.
  buttons_[index]->Click();
}

void TKvRadioGroup::RebuildButtons() {
  std::vector<TKvGroupButton*> old;
  // The list is emptied before the buttons are deleted, so any removal notification they send
  // finds nothing in buttons_ and leaves itemIndex_ alone.
  old.swap(buttons_);
  for (TKvGroupButton* button : old) delete button;
  updating_ = true;
  for (int i = 0; i < items_.Count(); ++i) {
    auto* button = pellor::TComponent::Create<TKvGroupButton>(this, this);
    button->SetCaption(items_[i]);
    button->SetParent(this);
    button->SetEnabled(Enabled());
    buttons_.push_back(button);
  }
  if (itemIndex_ >= 0) buttons_[itemIndex_]->SetChecked(true);
  updating_ = false;
  ArrangeButtons();
}

void TKvRadioGroup::ArrangeButtons() {
  if (buttons_.empty()) return;
  // The height of a digit in the group's font, which RadioButtonRects keeps free above the
  // buttons.
  const int textHeight = pellor::TCanvas::TextExtentOf(*Font(), "0").cy;
  std::vector<pellor::TRect> rects =
      RadioButtonRects(static_cast<int>(buttons_.size()), columns_, Width(), Height(), textHeight);
  for (size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->SetBounds(rects[i].Left, rects[i].Top, rects[i].Width(), rects[i].Height());
    buttons_[i]->SetVisible(true);
  }
}

void TKvRadioGroup::SetBounds(int left, int top, int width, int height) {
  TGroupBox::SetBounds(left, top, width, height);
  ArrangeButtons();
}

void TKvRadioGroup::Notification(pellor::TComponent* component, pellor::TOperation operation) {
  if (operation == pellor::opRemove) {
    auto at = std::find(buttons_.begin(), buttons_.end(), component);
    if (at != buttons_.end()) {
      // A button freed elsewhere takes its item's button away, not the item.
      if (at - buttons_.begin() == itemIndex_) itemIndex_ = -1;
      buttons_.erase(at);
    }
  }
  TGroupBox::Notification(component, operation);
}

// ---- TKvDBRadioGroup --------------------------------------------------------------------------

int ItemOfValue(const pellor::TStringList& items, const pellor::TStringList& values, const std::string& text) {
  for (int i = 0; i < items.Count(); ++i) {
    // The first match wins, and an empty or absent value falls back to the item text. Example:
    // items Yes and No with values 1 and empty give 0 for text 1, 1 for No, and -1 for Yes.
    const std::string& value = i < values.Count() && !values[i].empty() ? values[i] : items[i];
    if (value == text) return i;
  }
  return -1;
}

PELLOR_DEFINE_CLASS(TKvDBRadioGroup, TKvRadioGroup);

void TKvDBRadioGroup::DefineProperties(pellor::PropertyBuilder<TKvDBRadioGroup>& p) {
  pellor::DefineDBControlProperties(p, &TKvDBRadioGroup::DataLink);
  p.Strings("Values", &TKvDBRadioGroup::Values, &TKvDBRadioGroup::SetValues)
      .Event("OnChange", &TKvDBRadioGroup::OnChange);
}

TKvDBRadioGroup::TKvDBRadioGroup(pellor::TComponent* owner) : TKvRadioGroup(owner) {
  // Both a record change and the link's activation show the field again; an update of the record
  // asks WriteField for the chosen value.
  dataLink_.OnDataChange = [this] { ShowField(); };
  dataLink_.OnActiveChange = [this] { ShowField(); };
  dataLink_.OnUpdateData = [this] { WriteField(); };
  dataLink_.OnFocusControl = [this] { return pellor::FocusControl(this); };
}

void TKvDBRadioGroup::SetValues(const pellor::TStringList& values) {
  values_ = values;
  Changed("Values");
  // New values change which item the field's text picks, so the field is shown again.
  ShowField();
}

std::string TKvDBRadioGroup::ItemValue(int index) const {
  if (index < 0 || index >= Items().Count()) return "";
  return index < values_.Count() && !values_[index].empty() ? values_[index] : Items()[index];
}

void TKvDBRadioGroup::ShowField() {
  pellor::TField* field = Field();
  const std::string text = field != nullptr ? field->Text() : std::string();
  // ShowIndex keeps OnClick silent; without a field nothing is chosen and the shown value becomes
  // empty.
  ShowIndex(field != nullptr ? ItemOfValue(Items(), values_, text) : -1);
  SetShownValue(text);
}

void TKvDBRadioGroup::SetShownValue(const std::string& value) {
  if (value == shownValue_) return;
  shownValue_ = value;
  if (OnChange) {
    pellor::TNotifyEvent handler = OnChange;
    handler(this);
  }
}

// Edit puts the dataset into edit mode; when it fails, ButtonClicked restores the old check.
bool TKvDBRadioGroup::CanModify() { return Field() != nullptr && dataLink_.Edit(); }

void TKvDBRadioGroup::ChoiceChanged() {
  // The comparison stops a write when the index only shows the field's current value, as it does
  // when ShowField sets it.
  if (Field() != nullptr && dataLink_.Editing() && ItemIndex() >= 0 && Field()->Text() != ItemValue(ItemIndex())) {
    dataLink_.SetModified();
    WriteField();
  }
  TKvRadioGroup::ChoiceChanged();
}

void TKvDBRadioGroup::WriteField() {
  if (Field() == nullptr || ItemIndex() < 0) return;
  dataLink_.WriteText(ItemValue(ItemIndex()));
}

void TKvDBRadioGroup::FocusLeaving() {
  // A pending change is posted to the record when the focus leaves.
  if (dataLink_.Modified() && Field() != nullptr) dataLink_.UpdateRecord();
}

}  // namespace pevf
