/*
 * TControlView mirrors one control onto a Qt widget. It registers as the control's observer when
 * constructed. Build makes the widget through the subclass's CreateWidget and tags it with a back
 * pointer so Of can find the view, then runs SyncAll. PropertyChanged sends each property name to
 * the narrowest sync, inside a SyncScope so the widget's own signals are not taken for input.
 * Mouse input becomes model calls run through Deliver. Detach and ComponentDestroying clear
 * control_, after which the syncs and input handlers do nothing.
 */
#include "gui/qt/control_view.h"

#include <QApplication>
#include <QPalette>
#include <QVariant>

#include "gui/qt/control_text.h"
#include "gui/qt/form_window.h"
#include "gui/qt/qt_canvas.h"
#include "gui/qt/qt_platform_core.h"
#include "platform/ui/forms.h"

namespace pellor::qt {
namespace {

constexpr const char* kViewProperty = "pellorView";

bool IsGeometry(std::string_view property) {
  return property == "Left" || property == "Top" || property == "Width" || property == "Height" || property == "Align";
}

bool IsLook(std::string_view property) {
  return property == "Font" || property == "ParentFont" || property == "Color" || property == "Hint" ||
         property == "ShowHint" || property == "ParentShowHint";
}

}  // namespace

TControlView::TControlView(TFormWindow& window, TControl& control) : window_(window), control_(&control) {
  control.AddObserver(this);
}

TControlView::~TControlView() {
  Detach();
  // widget_ is a QPointer, so it is already null if Qt deleted the widget, for example with its
  // parent.
  if (widget_ != nullptr) delete widget_.data();
}

void TControlView::Detach() {
  // Both steps are skipped once control_ is null, so a second Detach, or one after
  // ComponentDestroying, neither unregisters again nor calls Detached twice.
  if (control_ != nullptr) control_->RemoveObserver(this);
  if (control_ != nullptr) Detached();
  control_ = nullptr;
  if (widget_ != nullptr) widget_->hide();
}

void TControlView::Build(QWidget* parentArea) {
  widget_ = CreateWidget(parentArea);
  // Of reads this QObject* back with qobject_cast while walking up from any inner widget.
  widget_->setProperty(kViewProperty, QVariant::fromValue<QObject*>(this));
  SyncAll();
}

TControlView* TControlView::Of(QWidget* widget) {
  for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    QVariant value = w->property(kViewProperty);
    if (!value.isValid()) continue;
    auto* view = qobject_cast<TControlView*>(value.value<QObject*>());
    // The walk stops at the nearest tagged widget, so an inner widget without a view of its own is
    // answered for by its ancestor's view.
    if (view != nullptr && view->control_ != nullptr) return view;
    // A view waiting to be deleted answers for nothing inside it.
    if (view != nullptr) return nullptr;
  }
  return nullptr;
}

void TControlView::SyncAll() {
  if (control_ == nullptr || widget_ == nullptr) return;
  SyncScope scope(*this);
  SyncGeometry();
  SyncLook();
  SyncContent();
  widget_->setEnabled(control_->Enabled());
  SyncVisible();
}

void TControlView::SyncGeometry() {
  widget_->setGeometry(control_->Left(), control_->Top(), control_->Width(), control_->Height());
}

void TControlView::SyncVisible() {
  // A top-level window is shown and hidden by the platform.
  if (widget_->isWindow()) return;
  widget_->setVisible(control_->Visible());
}

void TControlView::SyncLook() {
  const int codePage = CodePageOfControl(*control_);
  widget_->setFont(ToQFont(*control_->Font()));
  widget_->setToolTip(control_->ShowHint() ? DecodeText(control_->Hint(), codePage) : QString());
  QPalette palette = widget_->palette();
  // System colours are the desktop's: the widget keeps its style's.
  if (!IsSystemColor(control_->Color())) palette.setColor(BackgroundRole(), ToQColor(control_->Color()));
  if (!IsSystemColor(control_->Font()->Color())) {
    palette.setColor(QPalette::WindowText, ToQColor(control_->Font()->Color()));
    palette.setColor(QPalette::Text, ToQColor(control_->Font()->Color()));
    palette.setColor(QPalette::ButtonText, ToQColor(control_->Font()->Color()));
  }
  widget_->setPalette(palette);
}

void TControlView::PropertyChanged(TComponent& component, std::string_view property) {
  if (control_ == nullptr || widget_ == nullptr) return;
  SyncScope scope(*this);
  if (IsGeometry(property)) {
    SyncGeometry();
  } else if (property == "Visible") {
    SyncVisible();
    // Hiding the focused control moves the model's focus; Qt follows.
    window_.SyncFocus();
  } else if (property == "Enabled") {
    widget_->setEnabled(control_->Enabled());
  } else if (IsLook(property)) {
    SyncLook();
    SyncContent();
  } else if (property == "Controls") {
    // Only a windowed control has children; the window then makes views for new ones and moves
    // reparented ones.
    if (auto* windowed = dynamic_cast<TWinControl*>(control_)) window_.Reconcile(*windowed);
  } else if (property == "Parent") {
    window_.Reparent(*control_);
  } else {
    SyncContent();
  }
}

void TControlView::ComponentDestroying(TComponent& component) {
  // The control reports nothing more and must not be touched; its view goes
  // (a new control may take its address).
  TControl* gone = control_;
  // RemoveObserver is not called here; ForgetView then calls Detach, which finds control_ null and
  // skips both RemoveObserver and Detached.
  Detached();
  control_ = nullptr;
  if (widget_ != nullptr) widget_->hide();
  window_.ForgetView(gone);
}

TCustomForm* TControlView::Form() const { return control_ != nullptr ? GetParentForm(control_) : nullptr; }

void TControlView::Deliver(const std::function<void()>& input) { window_.Core().Deliver(input); }

void TControlView::FocusByMouse() {
  auto* windowed = dynamic_cast<TWinControl*>(control_);
  TCustomForm* form = Form();
  if (windowed == nullptr || form == nullptr || !windowed->TabStop() || !windowed->CanFocus()) return;
  if (!form->AcceptsInput() || form->ActiveControl() == windowed) return;
  Deliver([form, windowed] { form->SetActiveControlByMouse(windowed); });
}

bool TControlView::MousePress(QMouseEvent& event) {
  TCustomForm* form = Form();
  if (form == nullptr || !form->AcceptsInput()) return true;
  const TPoint at{static_cast<int>(event.position().x()), static_cast<int>(event.position().y())};
  if (event.button() == Qt::LeftButton) {
    // A press only sets a flag; the click is made on release.
    leftPressed_ = true;
  } else if (event.button() == Qt::RightButton) {
    TControl* control = control_;
    Deliver([form, control, at] { form->RightClickControl(control, at); });
  }
  // Every path returns true, so Qt never gets these presses, even when the form takes no input.
  return true;
}

bool TControlView::MouseRelease(QMouseEvent& event) {
  if (event.button() != Qt::LeftButton || !leftPressed_) return true;
  leftPressed_ = false;
  TCustomForm* form = Form();
  // control_ may have been cleared by ComponentDestroying between the press and the release.
  if (form == nullptr || !form->AcceptsInput() || control_ == nullptr) return true;
  const QPoint local = event.position().toPoint();
  // A release outside the widget cancels the click, as does a control that is hidden or disabled
  // by then.
  if (!widget_->rect().contains(local)) return true;
  TControl* control = control_;
  if (!control->Showing() || !control->Enabled()) return true;
  Deliver([form, control, local] { form->ClickControlAt(control, TPoint{local.x(), local.y()}); });
  return true;
}

bool TControlView::MouseDoubleClick(QMouseEvent& event) {
  if (event.button() != Qt::LeftButton || control_ == nullptr) return true;
  if (control_->OnDblClick) {
    // The handler may free the control with its window: run a copy.
    TNotifyEvent handler = control_->OnDblClick;
    TControl* control = control_;
    Deliver([handler, control] { handler(control); });
  }
  return true;
}

}  // namespace pellor::qt
