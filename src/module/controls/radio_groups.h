// Radio buttons that draw their caption themselves in their own font
// (TKvRadioButton), and the radio groups built of such buttons: one real
// TKvGroupButton child per item, arranged in Columns (TKvRadioGroup), with
// a data-aware variant choosing the item whose value the field holds
// (TKvDBRadioGroup).
#ifndef PEVF_CONTROLS_RADIO_GROUPS_H_
#define PEVF_CONTROLS_RADIO_GROUPS_H_

#include <string>
#include <vector>

#include "platform/db/data_source.h"
#include "platform/rtl/stringlist.h"
#include "platform/ui/canvas.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/user_state.h"

namespace pevf {

class TKvRadioButton : public pellor::TRadioButton {
  PELLOR_CLASS(TKvRadioButton);

 public:
  explicit TKvRadioButton(pellor::TComponent* owner);

  // Fills the caption area from CaptionOffset to the right edge (4 pixels
  // wider on each side) and draws the caption in the control's font, one
  // line, vertically centred.
  void PaintCaption(pellor::TCanvas& canvas) const;
  void SetEnabled(bool enabled) override;
};

class TKvRadioGroup;

// The button of one item of a TKvRadioGroup; its group hears its clicks.
class TKvGroupButton : public TKvRadioButton {
  PELLOR_CLASS(TKvGroupButton);

 public:
  TKvGroupButton(pellor::TComponent* owner, TKvRadioGroup* group);
};

// Setting ItemIndex checks that item's button; clicking a button chooses its
// item; both run the group's OnClick, as the platform's radio group does.
// Items and Columns rebuild and re-arrange the buttons (RadioButtonRects);
// a group without items has no buttons and arranges nothing.
class TKvRadioGroup : public pellor::TGroupBox, public pellor::IItemChoice {
  PELLOR_CLASS(TKvRadioGroup);

 public:
  explicit TKvRadioGroup(pellor::TComponent* owner);

  const pellor::TStringList& Items() const { return items_; }
  void SetItems(const pellor::TStringList& items);
  int ItemIndex() const { return itemIndex_; }
  // -1..Count-1, else EComponentError.
  void SetItemIndex(int itemIndex);
  int Columns() const { return columns_; }
  void SetColumns(int columns);  // 1..16, else EPropertyError
  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  TKvGroupButton* Buttons(int index) const { return buttons_.at(index); }

  void SetBounds(int left, int top, int width, int height) override;
  void ArrangeButtons();

  const pellor::TStringList& ChoiceItems() const override { return items_; }
  int ChoiceIndex() const override { return itemIndex_; }
  void ClickChoice(int index) override;

 protected:
  friend class TKvGroupButton;
  // A button was checked: by a click, or by ItemIndex.
  void ButtonClicked(TKvGroupButton* button);
  // Asked before a user's click changes the choice.
  virtual bool CanModify() { return true; }
  // The choice changed; the base runs OnClick unless it was shown by code
  // that asked for quiet (ShowIndex).
  virtual void ChoiceChanged();
  // Chooses without OnClick (a data-aware group showing its field).
  void ShowIndex(int itemIndex);
  void Notification(pellor::TComponent* component, pellor::TOperation operation) override;

 private:
  static void DefineProperties(pellor::PropertyBuilder<TKvRadioGroup>& p);
  void RebuildButtons();

  pellor::TStringList items_;
  int itemIndex_ = -1;
  int columns_ = 1;
  std::vector<TKvGroupButton*> buttons_;
  bool updating_ = false;  // checking a button by code
  bool quiet_ = false;
};

// A radio group on a field: the field's edit text chooses the first item
// whose value equals it (Values[i] when present and not empty, else
// Items[i]), none when no item matches. A click writes the chosen item's
// value after putting the dataset into edit; a dataset that cannot edit
// refuses the click. OnChange fires whenever the shown value changes.
class TKvDBRadioGroup : public TKvRadioGroup {
  PELLOR_CLASS(TKvDBRadioGroup);

 public:
  explicit TKvDBRadioGroup(pellor::TComponent* owner);

  pellor::TDBFieldControl& DataLink() { return dataLink_; }
  pellor::TField* Field() const { return dataLink_.Field(); }
  const pellor::TStringList& Values() const { return values_; }
  void SetValues(const pellor::TStringList& values);
  // The value of item `index` (see above).
  std::string ItemValue(int index) const;

  void FocusLeaving() override;

  pellor::TNotifyEvent OnChange;

 protected:
  bool CanModify() override;
  void ChoiceChanged() override;

 private:
  static void DefineProperties(pellor::PropertyBuilder<TKvDBRadioGroup>& p);
  void ShowField();
  void WriteField();
  void SetShownValue(const std::string& value);

  pellor::TDBFieldControl dataLink_{this};
  pellor::TStringList values_;
  std::string shownValue_;
};

// The item of a data-aware radio group that `text` chooses; -1 for none.
int ItemOfValue(const pellor::TStringList& items, const pellor::TStringList& values, const std::string& text);

}  // namespace pevf

#endif  // PEVF_CONTROLS_RADIO_GROUPS_H_
