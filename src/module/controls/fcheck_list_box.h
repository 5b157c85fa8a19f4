// TFCheckListBox: a list box whose items carry a check mark drawn from a
// symbol font (the query form's two field lists).
//
// Each item's state is a TCheck object attached to the item, so a check
// stays with its item when the lines are sorted, moved or deleted. A left
// press inside an item's mark area, or Space on the current item, toggles
// the mark and fires OnCheck; a press beside the mark only selects.
//
// The marks are characters of the "WingDings" font drawn in the symbol
// character set, so that no code-page layer reads 0xFE or 0xA8 as the lead
// byte of a Chinese character.
#ifndef PEVF_CONTROLS_FCHECK_LIST_BOX_H_
#define PEVF_CONTROLS_FCHECK_LIST_BOX_H_

#include <algorithm>
#include <cstdint>
#include <functional>

#include "platform/ui/stdctrls.h"

namespace pevf {

// An item's check state.
class TCheck : public pellor::TObject {
 public:
  bool Checked = false;
};

using TCheckEvent = std::function<void(pellor::TObject* sender, int index)>;

class TFCheckListBox : public pellor::TListBox, public pellor::IItemChecks {
  PELLOR_CLASS(TFCheckListBox);

 public:
  static constexpr int kItemHeight = 24;

  // Owner-drawn fixed items 24 high, the font "宋体" of 11 points.
  explicit TFCheckListBox(pellor::TComponent* owner);

  // Never more than the item height; below 0 is ignored.
  int BoxSize() const { return std::min(boxSize_, ItemHeight()); }
  void SetBoxSize(int size);
  pellor::TColor BarColor() const { return barColor_; }
  void SetBarColor(pellor::TColor color);
  // 0 or less: no marks; 1 .. 4: a mark pair; above 4 is ignored.
  int CheckStyle() const { return checkStyle_; }
  void SetCheckStyle(int style);

  // The item's state; reading makes its TCheck when it has none.
  // EComponentError out of range.
  bool Checked(int index);
  void SetChecked(int index, bool checked);
  bool ItemChecked(int index) const override;
  // Toggles item `index` as the user does: the mark changes, OnCheck runs.
  void Toggle(int index);
  // The mark area of an item: left 4, `BoxSize` wide and high, centred in
  // the item's height.
  pellor::TRect MarkRect(int index) const;
  // The mark character and its colour for a state (CheckStyle 1 .. 4).
  uint8_t MarkOf(bool checked) const;
  pellor::TColor MarkColorOf(bool checked) const;

  void MouseDown(pellor::TShiftState shift, int x, int y) override;
  void HandleKeyPress(char& key) override;

  TCheckEvent OnCheck;

 protected:
  void DrawItem(pellor::TCanvas& canvas, int index, const pellor::TRect& rect,
                pellor::TOwnerDrawState state) override;

 private:
  static void DefineProperties(pellor::PropertyBuilder<TFCheckListBox>& p);
  TCheck& CheckOf(int index);

  int boxSize_ = 18;
  pellor::TColor barColor_ = pellor::clActiveCaption;
  int checkStyle_ = 1;
};

}  // namespace pevf

#endif  // PEVF_CONTROLS_FCHECK_LIST_BOX_H_
