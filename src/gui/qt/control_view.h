// The mirror of one control: a native widget kept in step with the control
// through the model's observers, and the user's input handed back through the
// control's own input paths (the form's keys, ClickControlAt, SelectItem ...)
// — the same ones a script's steps use, so a front end adds no behaviour.
//
// One view class serves a control class and everything derived from it: a
// view is chosen by the nearest base class the front end knows (CreateView),
// so a control added later (a data-aware grid is a TCustomGrid, a data-aware
// combo box a TCustomComboBox) comes up without code of its own, and a
// control class nobody knows still shows as a plain container.
#ifndef PELLOR_GUI_QT_CONTROL_VIEW_H_
#define PELLOR_GUI_QT_CONTROL_VIEW_H_

#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/classes/component.h"
#include "platform/ui/control.h"

namespace pellor {
class TCustomForm;
}

namespace pellor::qt {

class TFormWindow;

class TControlView : public QObject, public TComponentObserver {
  Q_OBJECT

 public:
  TControlView(TFormWindow& window, TControl& control);
  ~TControlView() override;

  // Makes the widget (a child of `parentArea`) and brings it in step.
  void Build(QWidget* parentArea);

  // Stops listening to the control and hides the widget; the view is then
  // only waiting to be deleted.
  void Detach();

  // Null once the control began to go away.
  TControl* Control() const { return control_; }
  QWidget* Widget() const { return widget_; }
  // Where the widgets of the control's children go.
  virtual QWidget* ChildArea() const { return widget_; }
  TFormWindow& Window() const { return window_; }

  // The whole state of the control, as after creation.
  void SyncAll();

  // Mouse input on the widget (or one inside it that has no view of its
  // own). True when the view used the event; false lets Qt have it.
  virtual bool MousePress(QMouseEvent& event);
  virtual bool MouseRelease(QMouseEvent& event);
  virtual bool MouseDoubleClick(QMouseEvent& event);
  virtual bool Wheel(class QWheelEvent& event) { return false; }

  void PropertyChanged(TComponent& component, std::string_view property) override;
  void ComponentDestroying(TComponent& component) override;

  // The view of a widget, looking up through its parents; nullptr for a
  // widget no view made.
  static TControlView* Of(QWidget* widget);

 protected:
  virtual QWidget* CreateWidget(QWidget* parentArea) = 0;
  // The view lets go of the control: whatever its widget still reads of the
  // control (a table model, a painted bar) must stop reading now, since the
  // widget may outlive the control until it is deleted.
  virtual void Detached() {}
  // Brings the kind's own state in step (texts, items, checked ...); called
  // for every property that is not one of the common ones.
  virtual void SyncContent() {}
  // The palette role that the control's Color paints.
  virtual QPalette::ColorRole BackgroundRole() const { return QPalette::Window; }
  virtual void SyncGeometry();

  // Runs a piece of user input the way the application's loop does, then
  // delivers what it posted.
  void Deliver(const std::function<void()>& input);
  // Gives the control the focus as a mouse press does (only a windowed
  // control with TabStop that can take it).
  void FocusByMouse();
  TCustomForm* Form() const;
  // True while the view writes into its widget, so that the widget's own
  // signals are not taken for the user's input.
  bool Syncing() const { return syncing_ > 0; }

  struct SyncScope {
    explicit SyncScope(TControlView& view) : view_(view) { ++view_.syncing_; }
    ~SyncScope() { --view_.syncing_; }
    TControlView& view_;
  };

 private:
  void SyncVisible();
  void SyncLook();

  TFormWindow& window_;
  TControl* control_;
  QPointer<QWidget> widget_;
  int syncing_ = 0;
  bool leftPressed_ = false;
};

// The view of a control: the nearest base class the front end knows decides.
std::unique_ptr<TControlView> CreateView(TFormWindow& window, TControl& control);

}  // namespace pellor::qt

#endif  // PELLOR_GUI_QT_CONTROL_VIEW_H_
