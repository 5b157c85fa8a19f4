// What the views and windows of the Qt front end share: the windows of the
// forms, the one way user input reaches the model, the beep, and where
// scripted answers come from while a script drives the real windows.
#ifndef PELLOR_GUI_QT_QT_PLATFORM_CORE_H_
#define PELLOR_GUI_QT_QT_PLATFORM_CORE_H_

#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "gui/qt/form_window.h"
#include "platform/ui/forms.h"
#include "platform/ui/platform.h"

namespace pellor::qt {

class TQtPlatformCore : public QObject {
  Q_OBJECT

 public:
  TQtPlatformCore();
  ~TQtPlatformCore() override;

  // The window of a form, made on first use.
  TFormWindow& WindowOf(TCustomForm& form);
  TFormWindow* FindWindow(const TCustomForm& form) const;
  void ForgetWindow(const TCustomForm& form);
  void CloseAllWindows();

  // One piece of user input, as the application's loop runs it: an error
  // shows as the program's error dialog and the window stays usable; then
  // the messages it posted are delivered.
  void Deliver(const std::function<void()>& input);
  // Delivers the posted messages; an error of a handler is shown as above.
  void DeliverPosted();

  // A typed character the control's code page cannot hold.
  void Beep();
  int BeepCount() const { return beeps_; }

  // Scripted answers: while set, dialogs, modal loops, pop-up menus, input
  // queries, the clipboard and beeps are the delegate's (a scripted run).
  Platform* Delegate() const { return delegate_; }
  void SetDelegate(Platform* delegate) { delegate_ = delegate; }

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool KeyEvent(QWidget* target, QKeyEvent& event);
  bool InputMethodEvent(QWidget* target, class QInputMethodEvent& event);
  bool MouseEvent(QWidget* target, QMouseEvent& event);
  TFormWindow* WindowOfWidget(QWidget* widget) const;
  void WindowActivated(TCustomForm& form);
  // The text typed into the form's focused control, encoded in its code
  // page; refused characters beep.
  void TypeInto(TCustomForm& form, const QString& text);

  std::map<const TCustomForm*, std::unique_ptr<TFormWindow>> windows_;
  Platform* delegate_ = nullptr;
  QTimer postedTimer_;
  int beeps_ = 0;
  int delivering_ = 0;
};

}  // namespace pellor::qt

#endif  // PELLOR_GUI_QT_QT_PLATFORM_CORE_H_
