/*
 * Registers the labelled editors' published properties and builds the look-up edit, whose
 * constructor creates a flat speed button it owns and wires its click to RequestDialog.
 * PlaceButton sets the button's bounds from the edit's bounds and ButtonSpacing, both when
 * ButtonSpacing changes and when the labelled base moves the editor through PartsMoved. The button
 * follows the editor's parent, enabled state and visibility through ForEachExtraPart, and the hint
 * and glyph setters reach it only while it still exists.
 */
#include "module/controls/kvc_edit.h"

#include "module/controls/control_messages.h"

namespace pevf {

// ---- TKvDBEdit --------------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TKvDBEdit, pellor::TDBEdit);

void TKvDBEdit::DefineProperties(pellor::PropertyBuilder<TKvDBEdit>& p) {
  // The mask and the size come from the field.
  DefineLabelProperties(p);
  p.Enum("CharCase", pellor::kEditCharCaseInfo, &TKvDBEdit::CharCase, &TKvDBEdit::SetCharCase);
}

TKvDBEdit::TKvDBEdit(pellor::TComponent* owner) : TLabelledEditor(owner) {}

// ---- TKvBtnDBEdit -----------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TKvBtnDBEdit, TKvDBEdit);

void TKvBtnDBEdit::DefineProperties(pellor::PropertyBuilder<TKvBtnDBEdit>& p) {
  p.Integer("ButtonSpacing", &TKvBtnDBEdit::ButtonSpacing, &TKvBtnDBEdit::SetButtonSpacing)
      .Integer("GlyphIndex", &TKvBtnDBEdit::GlyphIndex, &TKvBtnDBEdit::SetGlyphIndex)
      .Text("ButtonHint", &TKvBtnDBEdit::ButtonHint, &TKvBtnDBEdit::SetButtonHint)
      .Event("OnDialog", &TKvBtnDBEdit::OnDialog);
}

TKvBtnDBEdit::TKvBtnDBEdit(pellor::TComponent* owner) : TKvDBEdit(owner) {
  auto* button = pellor::TComponent::Create<TGSpeedButton>(this);
  button->SetName("F2Button");
  button->SetFlat(true);
  // The button starts with the field's default picture number, so GlyphIndex and the button agree
  // before any setter runs.
  button->SetGlyphIndex(glyphIndex_);
  button->OnClick = [this](pellor::TObject*) { RequestDialog(); };
  button_.Set(button);
  // Placed once here from the current bounds; later moves place it again through PartsMoved.
  PlaceButton();
}

void TKvBtnDBEdit::SetButtonSpacing(int spacing) {
  if (spacing == buttonSpacing_) return;
  buttonSpacing_ = spacing;
  Changed("ButtonSpacing");
  PlaceButton();
}

void TKvBtnDBEdit::SetGlyphIndex(int glyphIndex) {
  if (glyphIndex == glyphIndex_) return;
  glyphIndex_ = glyphIndex;
  Changed("GlyphIndex");
  // The stored index is kept even when the button is gone, so GlyphIndex still reports the value
  // that was set.
  if (TGSpeedButton* button = F2Button()) button->SetGlyphIndex(glyphIndex);
}

std::string TKvBtnDBEdit::ButtonHint() const {
  TGSpeedButton* button = F2Button();
  // With the button freed, the hint reads as empty and SetButtonHint does nothing.
  return button != nullptr ? button->Hint() : std::string();
}

void TKvBtnDBEdit::SetButtonHint(const std::string& hint) {
  if (TGSpeedButton* button = F2Button()) button->SetHint(hint);
}

void TKvBtnDBEdit::ForEachExtraPart(const std::function<void(pellor::TControl&)>& visit) {
  if (TGSpeedButton* button = F2Button()) visit(*button);
}

void TKvBtnDBEdit::PlaceButton() {
  TGSpeedButton* button = F2Button();
  if (button == nullptr) return;
  // Example: an edit with its right edge at 110, top 20 and height 21, with spacing 2, gets a 21
  // by 21 button at 112, 20.
  pellor::TRect rect = EditButtonRect(pellor::Bounds(Left(), Top(), Width(), Height()), buttonSpacing_);
  button->SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
}

void TKvBtnDBEdit::RequestDialog() {
  if (OnDialog) {
    // The handler is called through a copy, so it can reassign OnDialog while it runs without
    // destroying the function being called.
    pellor::TNotifyEvent handler = OnDialog;
    handler(this);
    return;
  }
  RequestLookup(this, this);
}

// ---- TKvDBComboBox, TKvComboBox ----------------------------------------------------------------

PELLOR_DEFINE_CLASS(TKvDBComboBox, pellor::TDBComboBox);

void TKvDBComboBox::DefineProperties(pellor::PropertyBuilder<TKvDBComboBox>& p) { DefineLabelProperties(p); }

TKvDBComboBox::TKvDBComboBox(pellor::TComponent* owner) : TLabelledEditor(owner) {}

PELLOR_DEFINE_CLASS(TKvComboBox, pellor::TComboBox);

void TKvComboBox::DefineProperties(pellor::PropertyBuilder<TKvComboBox>& p) { DefineLabelProperties(p); }

TKvComboBox::TKvComboBox(pellor::TComponent* owner) : TLabelledEditor(owner) {}

}  // namespace pevf
