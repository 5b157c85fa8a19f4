// Data-aware editors: a masked edit and a combo box that show one field of
// a data source's current record and write what the user typed back to it.
//
// Both keep their field through a TDBFieldControl (db/data_source.h) and
// follow its rules: the field's display text while the dataset browses, its
// edit text while the record is edited; the first keystroke puts the dataset
// into edit (AutoEdit) and a control that cannot edit refuses the key. What
// the user typed is written when the focus leaves the control (FocusLeaving,
// before OnExit) and whenever the dataset asks its links for pending texts
// (a Post). A field that refuses the text raises: the focus stays, and the
// control keeps the typed text for correction. Escape puts the field's value
// back. A DataField that names no field shows nothing and writes nothing.
#ifndef PELLOR_UI_DBCTRLS_H_
#define PELLOR_UI_DBCTRLS_H_

#include <string>
#include <vector>

#include "platform/db/data_source.h"
#include "platform/rtl/stringlist.h"
#include "platform/ui/mask.h"
#include "platform/ui/menus.h"
#include "platform/ui/stdctrls.h"

namespace pellor {

// A masked edit on a field: the mask is the field's edit mask and MaxLength
// its size (string fields).
class TDBEdit : public TCustomMaskEdit {
  PELLOR_CLASS(TDBEdit);

 public:
  explicit TDBEdit(TComponent* owner);

  TDBFieldControl& DataLink() { return dataLink_; }
  const TDBFieldControl& DataLink() const { return dataLink_; }
  TField* Field() const { return dataLink_.Field(); }

  void FocusLeaving() override;
  void HandleKeyDown(uint16_t& key, TShiftState shift) override;

 protected:
  bool EditCanModify() override;
  void Change() override;

 private:
  static void DefineProperties(PropertyBuilder<TDBEdit>& p);
  void ShowField();
  void WriteField();

  TDBFieldControl dataLink_{this};
  bool showing_ = false;
};

// A combo box on a field. Each line of Items is "display TAB value": the
// list shows the display part and the field receives the value part (a line
// without a tab is both). The field's value selects the first item whose
// value equals it; in a style with an edit part a value that is no item is
// shown as it is, else nothing is selected. ClearKey (a shortcut, none by
// default) clears the field.
class TDBComboBox : public TCustomComboBox {
  PELLOR_CLASS(TDBComboBox);

 public:
  explicit TDBComboBox(TComponent* owner);

  TDBFieldControl& DataLink() { return dataLink_; }
  const TDBFieldControl& DataLink() const { return dataLink_; }
  TField* Field() const { return dataLink_.Field(); }

  // The lines as given, "display TAB value".
  const TStringList& ItemLines() const { return lines_; }
  void SetItemLines(const TStringList& lines);
  // The value part of item `index`; EComponentError when out of range.
  const std::string& ItemValue(int index) const;
  // The value the control stands for now: the chosen item's value, else the
  // typed text in a style with an edit part, else "".
  std::string Value() const;

  TShortCut ClearKey() const { return clearKey_; }
  void SetClearKey(TShortCut clearKey);

  void FocusLeaving() override;
  void HandleKeyDown(uint16_t& key, TShiftState shift) override;

 protected:
  bool EditCanModify() override;
  void Change() override;
  void Select() override;

 private:
  static void DefineProperties(PropertyBuilder<TDBComboBox>& p);
  void ShowField();
  void WriteField();

  TDBFieldControl dataLink_{this};
  TStringList lines_;
  std::vector<std::string> values_;
  TShortCut clearKey_ = scNone;
  bool showing_ = false;
};

}  // namespace pellor

#endif  // PELLOR_UI_DBCTRLS_H_
