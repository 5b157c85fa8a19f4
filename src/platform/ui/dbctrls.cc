/*
 * Implements two data-aware editors, a masked edit and a combo box, each bound to one field
 * through its TDBFieldControl. Each constructor wires the link's callbacks: data, editing and
 * active changes redraw the control through ShowField, and an update-data request writes it back
 * through WriteField. ShowField runs inside WhileShowing, which raises the control's showing_ flag
 * so that Change and Select do not mark the link modified while the control sets its own text. A
 * user's edit sets the link modified; leaving the control calls UpdateRecord, and Escape calls
 * Reset.
 */
#include "platform/ui/dbctrls.h"

#include "platform/ui/forms.h"
#include "platform/ui/keys.h"

namespace pellor {

namespace {

// Runs `show` with the control's own change handling off, so that showing
// the field never counts as the user's typing.
template <class F>
void WhileShowing(bool& showing, F show) {
  // The prior flag is saved and restored, so a nested call leaves the outer state intact; the
  // catch restores it before rethrowing, so a throwing `show` never leaves change handling off.
  const bool was = showing;
  showing = true;
  try {
    show();
  } catch (...) {
    showing = was;
    throw;
  }
  showing = was;
}

}  // namespace

// ---- TDBEdit ------------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TDBEdit, TCustomMaskEdit);

void TDBEdit::DefineProperties(PropertyBuilder<TDBEdit>& p) {
  // The cast selects the non-const DataLink overload, since an overloaded name alone cannot form a
  // member pointer.
  DefineDBControlProperties(p, static_cast<TDBFieldControl& (TDBEdit::*)()>(&TDBEdit::DataLink));
}

TDBEdit::TDBEdit(TComponent* owner) : TCustomMaskEdit(owner) {
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
  dataLink_.OnDataChange = [this] { ShowField(); };
  dataLink_.OnEditingChange = [this] { ShowField(); };
  dataLink_.OnActiveChange = [this] { ShowField(); };
  dataLink_.OnUpdateData = [this] { WriteField(); };
  dataLink_.OnFocusControl = [this] { return FocusControl(this); };
}

void TDBEdit::ShowField() {
  WhileShowing(showing_, [this] {
    TField* field = Field();
    // With no field, the mask, length and text are all cleared, so nothing from a previously shown
    // field remains.
    if (field == nullptr) {
      SetEditMask("");
      SetMaxLength(0);
      SetText("");
      return;
    }
    SetEditMask(dataLink_.FieldEditMask());
    SetMaxLength(dataLink_.FieldMaxLength());
    if (dataLink_.Editing()) {
      SetText(field->Text());
    } else {
      SetEditText(field->DisplayText());
    }
  });
}

void TDBEdit::WriteField() {
  // A control whose DataField names no field writes nothing.
  if (Field() == nullptr) return;
  if (IsMasked()) ValidateEdit();
  dataLink_.WriteText(Text());
}

// A false BeginEdit makes the control refuse the keystroke.
bool TDBEdit::EditCanModify() { return Field() != nullptr && dataLink_.BeginEdit(); }

void TDBEdit::Change() {
  // showing_ filters out the changes ShowField itself makes, so only the user's typing marks the
  // link modified.
  if (!showing_ && Field() != nullptr) dataLink_.SetModified();
  TCustomMaskEdit::Change();
}

void TDBEdit::FocusLeaving() {
  if (dataLink_.Modified() && Field() != nullptr) dataLink_.UpdateRecord();
}

void TDBEdit::HandleKeyDown(uint16_t& key, TShiftState shift) {
  // Escape is consumed only when there is a pending change; otherwise it falls through to the
  // base.
  if (key == VK_ESCAPE && dataLink_.Modified()) {
    key = 0;
    dataLink_.Reset();
    SelectAll();
    return;
  }
  TCustomMaskEdit::HandleKeyDown(key, shift);
}

// ---- TDBComboBox ----------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TDBComboBox, TCustomComboBox);

void TDBComboBox::DefineProperties(PropertyBuilder<TDBComboBox>& p) {
  DefineDBControlProperties(p, static_cast<TDBFieldControl& (TDBComboBox::*)()>(&TDBComboBox::DataLink));
  p.Enum("Style", kComboBoxStyleInfo, &TDBComboBox::Style, &TDBComboBox::SetStyle)
      .Strings("Items", &TDBComboBox::ItemLines, &TDBComboBox::SetItemLines)
      .Integer("DropDownCount", &TDBComboBox::DropDownCount, &TDBComboBox::SetDropDownCount)
      .Integer("ClearKey", &TDBComboBox::ClearKey, &TDBComboBox::SetClearKey);
}

TDBComboBox::TDBComboBox(TComponent* owner) : TCustomComboBox(owner) {
  SetTabStop(true);
  dataLink_.OnDataChange = [this] { ShowField(); };
  dataLink_.OnEditingChange = [this] { ShowField(); };
  dataLink_.OnActiveChange = [this] { ShowField(); };
  dataLink_.OnUpdateData = [this] { WriteField(); };
  dataLink_.OnFocusControl = [this] { return FocusControl(this); };
}

void TDBComboBox::SetItemLines(const TStringList& lines) {
  lines_ = lines;
  values_.clear();
  TStringList shown;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& line = lines[i];
    // For "Yes\tY" the list shows "Yes" and the value is "Y"; for "Maybe" there is no tab, so
    // substr(0, npos) gives the whole line and both parts are "Maybe".
    const size_t tab = line.find('\t');
    shown.Add(line.substr(0, tab));
    values_.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
  }
  // Replacing the items is not the user's change; ShowField afterwards reselects against the new
  // values_.
  WhileShowing(showing_, [&] { SetItems(shown); });
  Changed("Items");
  ShowField();
}

const std::string& TDBComboBox::ItemValue(int index) const {
  if (index < 0 || index >= static_cast<int>(values_.size())) {
    throw EComponentError("List index out of bounds (" + std::to_string(index) + ")");
  }
  return values_[index];
}

std::string TDBComboBox::Value() const {
  if (ItemIndex() >= 0) return ItemValue(ItemIndex());
  return HasEditPart() ? TControl::Text() : std::string();
}

void TDBComboBox::SetClearKey(TShortCut clearKey) {
  if (clearKey == clearKey_) return;
  clearKey_ = clearKey;
  Changed("ClearKey");
}

void TDBComboBox::ShowField() {
  WhileShowing(showing_, [this] {
    TField* field = Field();
    const std::string value = field == nullptr || field->IsNull() ? std::string() : field->Text();
    for (size_t i = 0; i < values_.size(); ++i) {
      // A null field never matches, even an item whose value is "", so with values {"", "A"} a
      // null field leaves ItemIndex at -1.
      if (field != nullptr && !field->IsNull() && values_[i] == value) {
        SetItemIndex(static_cast<int>(i));
        return;
      }
    }
    SetItemIndex(-1);
    if (HasEditPart()) TCustomComboBox::SetText(field == nullptr ? std::string() : dataLink_.FieldText());
  });
}

void TDBComboBox::WriteField() {
  if (Field() == nullptr) return;
  const std::string value = Value();
  // An empty value writes Null rather than an empty text, so choosing an item whose value is ""
  // clears the field.
  if (value.empty()) {
    dataLink_.WriteValue(Variant::Null());
  } else {
    dataLink_.WriteText(value);
  }
}

bool TDBComboBox::EditCanModify() { return Field() != nullptr && dataLink_.BeginEdit(); }

void TDBComboBox::Change() {
  if (!showing_ && Field() != nullptr) dataLink_.SetModified();
  TCustomComboBox::Change();
}

void TDBComboBox::Select() {
  if (!showing_ && Field() != nullptr) dataLink_.SetModified();
  TCustomComboBox::Select();
}

void TDBComboBox::FocusLeaving() {
  if (dataLink_.Modified() && Field() != nullptr) dataLink_.UpdateRecord();
}

void TDBComboBox::HandleKeyDown(uint16_t& key, TShiftState shift) {
  // Escape is left to the base while the list is dropped down.
  if (key == VK_ESCAPE && !DroppedDown() && dataLink_.Modified()) {
    key = 0;
    dataLink_.Reset();
    return;
  }
  // The clear key is consumed even when editing is refused; the index reset runs under showing_ so
  // it does not set Modified, and Null is written at once rather than on leaving.
  if (clearKey_ != scNone && ShortCut(key, shift) == clearKey_) {
    key = 0;
    if (!EditCanModify()) return;
    WhileShowing(showing_, [this] { SetItemIndex(-1); });
    dataLink_.WriteValue(Variant::Null());
    return;
  }
  TCustomComboBox::HandleKeyDown(key, shift);
}

}  // namespace pellor
