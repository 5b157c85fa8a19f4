// The labelled editors of the record forms: each carries its own caption
// label ("EditLabel"), placed beside it by LabelPosition and LabelSpacing,
// and following it in parent, enabled state and visibility. TKvBtnDBEdit
// adds a look-up button ("F2Button") on its right that asks the form for the
// look-up window (message 1034).
//
// The editor's Caption is its label's text however it is set (by name, a
// language package, a converter, or through a TControl*), so SetCaption is
// taken over here. A label or button freed elsewhere is forgotten, and every
// operation on it then does nothing.
#ifndef PEVF_CONTROLS_KVC_EDIT_H_
#define PEVF_CONTROLS_KVC_EDIT_H_

#include <functional>
#include <string>

#include "module/controls/glyph_buttons.h"
#include "module/controls/placement.h"
#include "platform/ui/dbctrls.h"
#include "platform/ui/stdctrls.h"

namespace pevf {

// What every labelled editor adds to its base control.
template <class Base>
class TLabelledEditor : public Base {
 public:
  explicit TLabelledEditor(pellor::TComponent* owner) : Base(owner) {
    auto* label = pellor::TComponent::Create<pellor::TLabel>(this);
    label->SetName("EditLabel");
    label->SetFocusControl(this);
    label_.Set(label);
  }

  pellor::TLabel* EditLabel() const { return label_.Get(); }

  void SetCaption(const std::string& caption) override {
    Base::SetCaption(caption);
    if (pellor::TLabel* label = EditLabel()) label->SetCaption(caption);
    AlignLabel();
  }
  TLabelPosition LabelPosition() const { return labelPosition_; }
  void SetLabelPosition(TLabelPosition position) {
    if (position == labelPosition_) return;
    labelPosition_ = position;
    this->Changed("LabelPosition");
    AlignLabel();
  }
  int LabelSpacing() const { return labelSpacing_; }
  // A negative spacing is ignored.
  void SetLabelSpacing(int spacing) {
    if (spacing < 0 || spacing == labelSpacing_) return;
    labelSpacing_ = spacing;
    this->Changed("LabelSpacing");
    AlignLabel();
  }

  void SetBounds(int left, int top, int width, int height) override {
    Base::SetBounds(left, top, width, height);
    AlignLabel();
    PartsMoved();
  }
  void SetParent(pellor::TWinControl* parent) override {
    Base::SetParent(parent);
    ForEachPart([parent](pellor::TControl& part) { part.SetParent(parent); });
    AlignLabel();
  }
  void SetEnabled(bool enabled) override {
    Base::SetEnabled(enabled);
    ForEachPart([enabled](pellor::TControl& part) { part.SetEnabled(enabled); });
  }
  void SetVisible(bool visible) override {
    Base::SetVisible(visible);
    ForEachPart([visible](pellor::TControl& part) { part.SetVisible(visible); });
  }

  void AlignLabel() {
    pellor::TLabel* label = EditLabel();
    if (label == nullptr) return;
    pellor::TPoint at =
        EditLabelPlace(labelPosition_, pellor::Bounds(this->Left(), this->Top(), this->Width(), this->Height()),
                       {label->Width(), label->Height()}, labelSpacing_);
    label->SetBounds(at.X, at.Y, label->Width(), label->Height());
  }

  // Copies the display label of the bound field into Caption, as setting
  // DataField does while a form is designed.
  void CaptionFromField(pellor::TField* field) {
    if (field != nullptr && field->DisplayLabel() != this->Caption()) SetCaption(field->DisplayLabel());
  }

 protected:
  // The parts besides the label that follow the editor (a look-up button).
  virtual void ForEachExtraPart(const std::function<void(pellor::TControl&)>& visit) {}
  virtual void PartsMoved() {}

 private:
  void ForEachPart(const std::function<void(pellor::TControl&)>& visit) {
    if (pellor::TLabel* label = EditLabel()) visit(*label);
    ForEachExtraPart(visit);
  }

  pellor::TComponentRef<pellor::TLabel> label_{this};
  TLabelPosition labelPosition_ = lpLeft;
  int labelSpacing_ = 4;
};

// Publishes Caption, LabelPosition and LabelSpacing of a labelled editor.
template <class T>
void DefineLabelProperties(pellor::PropertyBuilder<T>& p) {
  p.Text("Caption", &T::Caption, &T::SetCaption)
      .Enum("LabelPosition", kLabelPositionInfo, &T::LabelPosition, &T::SetLabelPosition)
      .Integer("LabelSpacing", &T::LabelSpacing, &T::SetLabelSpacing);
}

// A data-aware masked edit with its label.
class TKvDBEdit : public TLabelledEditor<pellor::TDBEdit> {
  PELLOR_CLASS(TKvDBEdit);

 public:
  explicit TKvDBEdit(pellor::TComponent* owner);

 private:
  static void DefineProperties(pellor::PropertyBuilder<TKvDBEdit>& p);
};

// A TKvDBEdit with a look-up button "F2Button" (flat, picture 8) on its
// right: ButtonSpacing away, as high and as wide as the edit is high.
class TKvBtnDBEdit : public TKvDBEdit {
  PELLOR_CLASS(TKvBtnDBEdit);

 public:
  explicit TKvBtnDBEdit(pellor::TComponent* owner);

  TGSpeedButton* F2Button() const { return button_.Get(); }
  int ButtonSpacing() const { return buttonSpacing_; }
  void SetButtonSpacing(int spacing);
  int GlyphIndex() const { return glyphIndex_; }
  void SetGlyphIndex(int glyphIndex);
  std::string ButtonHint() const;
  void SetButtonHint(const std::string& hint);

  // The look-up request of the button: OnDialog when assigned, else the
  // edit takes the focus and asks its form (message 1034).
  void RequestDialog();

  pellor::TNotifyEvent OnDialog;

 protected:
  void ForEachExtraPart(const std::function<void(pellor::TControl&)>& visit) override;
  void PartsMoved() override { PlaceButton(); }

 private:
  static void DefineProperties(pellor::PropertyBuilder<TKvBtnDBEdit>& p);
  void PlaceButton();

  pellor::TComponentRef<TGSpeedButton> button_{this};
  int buttonSpacing_ = 2;
  int glyphIndex_ = 8;
};

// A data-aware combo box ("display TAB value" items) with its label.
class TKvDBComboBox : public TLabelledEditor<pellor::TDBComboBox> {
  PELLOR_CLASS(TKvDBComboBox);

 public:
  explicit TKvDBComboBox(pellor::TComponent* owner);

 private:
  static void DefineProperties(pellor::PropertyBuilder<TKvDBComboBox>& p);
};

// A plain combo box with its label.
class TKvComboBox : public TLabelledEditor<pellor::TComboBox> {
  PELLOR_CLASS(TKvComboBox);

 public:
  explicit TKvComboBox(pellor::TComponent* owner);

 private:
  static void DefineProperties(pellor::PropertyBuilder<TKvComboBox>& p);
};

}  // namespace pevf

#endif  // PEVF_CONTROLS_KVC_EDIT_H_
