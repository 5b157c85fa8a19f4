/*
 * Owns one TFormWindow per form and turns Qt input into model input. An application-wide event
 * filter catches key, input-method, mouse and wheel events for widgets whose top-level window
 * belongs to a live form. Keys, typed text and window activation go through Deliver, which runs
 * each piece of input inside the application's DeliverInput and then delivers the messages it
 * posted. A 15 ms timer delivers posted messages when no input comes. Windows are owned by the
 * map; removal takes a window out before destroying it.
 */
#include "gui/qt/qt_platform_core.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWheelEvent>

#include "gui/qt/control_text.h"
#include "gui/qt/key_map.h"
#include "platform/ui/menus.h"

namespace pellor::qt {
namespace {

// How often the loop looks for posted messages when nothing else wakes it.
constexpr int kPostedPollMs = 15;

// Empty text or any control character makes text untyped; Enter's "\r" fails, while "a" passes.
bool IsTypedText(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar ch : text) {
    if (ch.unicode() < 0x20 || ch.unicode() == 0x7F) return false;
  }
  return true;
}

}  // namespace

TQtPlatformCore::TQtPlatformCore() {
  // The filter sees events for every object in the application before their targets do.
  qApp->installEventFilter(this);
  postedTimer_.setInterval(kPostedPollMs);
  // The timer fires every 15 ms but delivers only when messages are pending.
  QObject::connect(&postedTimer_, &QTimer::timeout, this, [this] {
    if (PendingMessageCount() > 0) DeliverPosted();
  });
  postedTimer_.start();
}

TQtPlatformCore::~TQtPlatformCore() {
  // qApp may already be gone when the core is destroyed.
  if (qApp != nullptr) qApp->removeEventFilter(this);
  CloseAllWindows();
}

TFormWindow& TQtPlatformCore::WindowOf(TCustomForm& form) {
  auto found = windows_.find(&form);
  if (found != windows_.end()) return *found->second;
  auto window = std::make_unique<TFormWindow>(*this, form);
  TFormWindow& made = *window;
  windows_[&form] = std::move(window);
  return made;
}

TFormWindow* TQtPlatformCore::FindWindow(const TCustomForm& form) const {
  auto found = windows_.find(&form);
  return found != windows_.end() ? found->second.get() : nullptr;
}

void TQtPlatformCore::ForgetWindow(const TCustomForm& form) {
  auto found = windows_.find(&form);
  if (found == windows_.end()) return;
  // The entry is erased before the window is destroyed at the end of the function, so windows_ no
  // longer holds it by then.
  std::unique_ptr<TFormWindow> window = std::move(found->second);
  windows_.erase(found);
}

void TQtPlatformCore::CloseAllWindows() {
  while (!windows_.empty()) {
    std::unique_ptr<TFormWindow> window = std::move(windows_.begin()->second);
    windows_.erase(windows_.begin());
  }
}

void TQtPlatformCore::Deliver(const std::function<void()>& input) {
  ++delivering_;
  Application().DeliverInput(input);
  --delivering_;
  // After each input, the messages it posted are delivered at once.
  DeliverPosted();
}

void TQtPlatformCore::DeliverPosted() {
  if (PendingMessageCount() == 0) return;
  Application().DeliverInput([] { ProcessPostedMessages(); });
}

void TQtPlatformCore::Beep() {
  ++beeps_;
  // beeps_ counts before forwarding, so BeepCount includes beeps the delegate plays.
  if (delegate_ != nullptr) {
    delegate_->Beep();
  } else {
    QApplication::beep();
  }
}

TFormWindow* TQtPlatformCore::WindowOfWidget(QWidget* widget) const {
  if (widget == nullptr) return nullptr;
  // Any widget is matched through its top-level window; windows whose Form() is null are skipped,
  // so their widgets get no model input.
  QWidget* top = widget->window();
  for (const auto& [form, window] : windows_) {
    if (window->TopLevel() == top && window->Form() != nullptr) return window.get();
  }
  return nullptr;
}

bool TQtPlatformCore::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr) return false;
  switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    // Only these event types are considered; all others go on to Qt untouched.
    case QEvent::Wheel: break;
    default: return false;
  }
  TFormWindow* window = WindowOfWidget(widget);
  // Widgets outside form windows, such as Qt's own dialogs and menus, keep their normal handling.
  if (window == nullptr) return false;
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // Every key goes to the form, whose own order (menu shortcuts, dialog
      // keys, the control) decides; Qt's shortcuts never see it.
      event->accept();
      return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return KeyEvent(widget, static_cast<QKeyEvent&>(*event));
    case QEvent::InputMethod: return InputMethodEvent(widget, static_cast<QInputMethodEvent&>(*event));
    case QEvent::Wheel: {
      TControlView* view = TControlView::Of(widget);
      return view != nullptr && view->Wheel(static_cast<QWheelEvent&>(*event));
    }
    // The remaining cases are the three mouse-button events.
    default: return MouseEvent(widget, static_cast<QMouseEvent&>(*event));
  }
}

bool TQtPlatformCore::KeyEvent(QWidget* target, QKeyEvent& event) {
  TFormWindow* window = WindowOfWidget(target);
  TCustomForm* form = window->Form();
  // A key for a form that takes no input is still swallowed, so the native widget does not act on
  // it.
  if (!form->AcceptsInput()) return true;
  uint16_t key = VirtualKeyOf(event);
  TShiftState shift = ShiftStateOf(event.modifiers());
  // Qt reports Shift+Tab as Key_Backtab; Shift is added so the model sees it held.
  if (event.key() == Qt::Key_Backtab) shift.Include(ssShift);
  TComponentWatch watch(form);
  if (event.type() == QEvent::KeyRelease) {
    // Auto-repeat releases are ignored, so a held key gives one key-up.
    if (key != 0 && !event.isAutoRepeat()) Deliver([form, key, shift] { form->SendKeyUp(key, shift); });
    return true;
  }
  bool used = false;
  if (key != 0) Deliver([form, key, shift, &used] { used = form->SendKeyDown(key, shift); });
  // A handled key-down, a form that went away or one that stopped taking input gets no character.
  if (used || !watch || !form->AcceptsInput()) return true;
  const QString text = event.text();
  // Printable text without Ctrl or Alt is typed through the code page. Otherwise KeyToChar
  // supplies the character, and a zero result sends nothing.
  if (IsTypedText(text) && !shift.Contains(ssCtrl) && !shift.Contains(ssAlt)) {
    TypeInto(*form, text);
  } else if (key != 0) {
    if (const char ch = KeyToChar(key, shift)) Deliver([form, ch] { form->SendKeyPress(ch); });
  }
  return true;
}

bool TQtPlatformCore::InputMethodEvent(QWidget* target, QInputMethodEvent& event) {
  // eventFilter has already checked that the widget belongs to a form window, so the lookup is not
  // null.
  TCustomForm* form = WindowOfWidget(target)->Form();
  // What the input method composes is its own until committed; the commit
  // reaches the control as one typed text.
  if (!event.commitString().isEmpty() && form->AcceptsInput()) TypeInto(*form, event.commitString());
  // The event is accepted even when the form takes no input, so the composition never reaches the
  // native widget.
  event.accept();
  return true;
}

void TQtPlatformCore::WindowActivated(TCustomForm& form) {
  // The user brought a window to the front: the model's active form follows.
  // A scripted run leaves that to the script, as the headless run does.
  if (delegate_ != nullptr || Screen().ActiveForm() == &form || !form.Visible() || !form.AcceptsInput()) return;
  TCustomForm* activated = &form;
  Deliver([activated] { activated->BringToFront(); });
}

void TQtPlatformCore::TypeInto(TCustomForm& form, const QString& text) {
  TWinControl* target = form.ActiveControl();
  // The code page is the focused control's, or the form's when nothing has focus.
  const int codePage = CodePageOfControl(target != nullptr ? static_cast<TControl&>(*target) : form);
  const EncodedText encoded = EncodeTyped(text, codePage);
  for (int i = 0; i < encoded.refused; ++i) Beep();
  // When every character was refused, nothing is typed.
  if (encoded.bytes.empty()) return;
  TCustomForm* f = &form;
  std::string bytes = encoded.bytes;
  Deliver([f, bytes] { f->TypeText(bytes); });
}

bool TQtPlatformCore::MouseEvent(QWidget* target, QMouseEvent& event) {
  TControlView* view = TControlView::Of(target);
  // A widget with no view swallows the click.
  if (view == nullptr || view->Widget() == nullptr) return true;
  // The view reads positions in its own widget.
  const QPointF local = target->mapTo(view->Widget(), event.position());
  QMouseEvent mapped(event.type(), local, event.scenePosition(), event.globalPosition(), event.button(),
                     event.buttons(), event.modifiers());
  bool used = true;
  switch (event.type()) {
    case QEvent::MouseButtonPress: used = view->MousePress(mapped); break;
    case QEvent::MouseButtonRelease: used = view->MouseRelease(mapped); break;
    default: used = view->MouseDoubleClick(mapped); break;
  }
  // A press the view does not use returns false, so Qt delivers it normally.
  return used;
}

}  // namespace pellor::qt
