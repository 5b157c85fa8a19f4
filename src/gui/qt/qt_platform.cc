/*
 * Implements the Platform interface on Qt Widgets. Forms get real windows through TQtPlatformCore,
 * dialogs, input queries and pop-up menus are Qt dialogs, and the clipboard and cursor are the
 * desktop's. Most entry points first ask the core for a delegate. With one set, dialogs, modal
 * loops, menus, queries, the clipboard and documents go to it, while showing, hiding, raising and
 * repainting still act on the real widgets and are then forwarded. Model strings are byte strings
 * decoded into QString by a code page and encoded again on the way back.
 */
#include "gui/qt/qt_platform.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <cstdlib>

#include "gui/qt/control_text.h"
#include "gui/qt/font_substitutes.h"
#include "gui/qt/form_window.h"
#include "gui/qt/qt_platform_core.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/forms.h"
#include "platform/ui/headless_platform.h"
#include "platform/ui/menus.h"
#include "platform/ui/stdctrls.h"

namespace pellor::qt {
namespace {

// kPlain, and any value not listed, shows no icon.
QMessageBox::Icon IconOf(DialogKind kind) {
  switch (kind) {
    case DialogKind::kWarning: return QMessageBox::Warning;
    case DialogKind::kError: return QMessageBox::Critical;
    case DialogKind::kInformation: return QMessageBox::Information;
    case DialogKind::kConfirmation: return QMessageBox::Question;
    case DialogKind::kPlain: break;
  }
  return QMessageBox::NoIcon;
}

// The role comes from the button's modal result. OK, Yes, All and YesToAll accept, Cancel and
// Abort reject, No and NoToAll take NoRole, kModalNone takes HelpRole, and any other result is an
// action. Qt places buttons by role.
QMessageBox::ButtonRole RoleOf(const std::string& name) {
  const int result = ModalResultOfButton(name);
  switch (result) {
    case kModalOk:
    case kModalYes:
    case kModalAll:
    case kModalYesToAll: return QMessageBox::AcceptRole;
    case kModalCancel:
    case kModalAbort: return QMessageBox::RejectRole;
    case kModalNo:
    case kModalNoToAll: return QMessageBox::NoRole;
    case kModalNone: return QMessageBox::HelpRole;
  }
  return QMessageBox::ActionRole;
}

// crDefault, and any cursor not listed, falls to the arrow.
Qt::CursorShape ShapeOf(TCursor cursor) {
  switch (cursor) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait: return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag: return Qt::DragMoveCursor;
    case crNoDrop:
    case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
  }
  return Qt::ArrowCursor;
}

}  // namespace

// A variable counts only when it is set and not empty; DISPLAY set to "" counts as absent.
bool DisplayAvailable() {
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

TQtPlatform::TQtPlatform(int& argc, char** argv) {
  LoadFontSubstitutes();
  // A QApplication that already exists stays the caller's: ownApplication_ stays null and the
  // destructor leaves it alone.
  if (QApplication::instance() == nullptr) ownApplication_ = std::make_unique<QApplication>(argc, argv);
  // Closing the last window is the program's business (its main form's
  // close ends it), not Qt's.
  QApplication::setQuitOnLastWindowClosed(false);
  // The model screen takes the primary screen's size; with no screen it keeps its own.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    Screen().SetSize(screen->geometry().width(), screen->geometry().height());
  }
  // The core is made after the application exists, because its constructor installs a filter on
  // qApp and starts a timer.
  core_ = std::make_unique<TQtPlatformCore>();
}

TQtPlatform::~TQtPlatform() {
  // Pops the one override cursor SetCursor may have pushed.
  if (overrideCursor_) QGuiApplication::restoreOverrideCursor();
  // No window outlives the platform: the views the windows leave go now,
  // with their widgets, before the application does.
  core_.reset();
  // Widgets scheduled with deleteLater while the core went are deleted here, while the application
  // still exists.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ownApplication_.reset();
}

void TQtPlatform::SetScriptedAnswers(Platform* delegate) { core_->SetDelegate(delegate); }

int TQtPlatform::MessageDialog(const MessageDialogRequest& request) {
  if (Platform* delegate = core_->Delegate()) return delegate->MessageDialog(request);
  // Caption, text, font name and button captions are all decoded with the code page of the
  // request's font charset.
  const int codePage = CodePageOfCharset(request.fontCharset);
  QMessageBox box(IconOf(request.kind), DecodeText(request.caption, codePage), DecodeText(request.text, codePage),
                  QMessageBox::NoButton, QApplication::activeWindow());
  if (!request.fontName.empty()) {
    QFont font = box.font();
    font.setFamily(DecodeText(request.fontName, codePage));
    box.setFont(font);
  }
  // Each made button is paired with its model name so the clicked one maps back to a modal result.
  std::vector<std::pair<QPushButton*, std::string>> buttons;
  for (const DialogButton& button : request.buttons) {
    // A button without a caption shows its name.
    const QString caption = DecodeText(button.caption.empty() ? button.name : button.caption, codePage);
    QPushButton* made = box.addButton(caption, RoleOf(button.name));
    buttons.emplace_back(made, button.name);
    if (button.name == request.defaultButton) box.setDefaultButton(made);
    // A button whose result is kModalCancel also answers Escape.
    if (ModalResultOfButton(button.name) == kModalCancel) box.setEscapeButton(made);
  }
  // With no buttons requested, Qt's own OK is added. It is not in `buttons`, so the choice falls
  // through to the end and answers kModalOk.
  if (buttons.empty()) box.addButton(QMessageBox::Ok);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (const auto& [button, name] : buttons) {
    if (button == clicked) return ModalResultOfButton(name);
  }
  // Closed by the window manager without a choice.
  return buttons.empty() ? kModalOk : kModalCancel;
}

bool TQtPlatform::InputQuery(const std::string& caption, const std::string& prompt, bool secret, std::string& value) {
  if (Platform* delegate = core_->Delegate()) return delegate->InputQuery(caption, prompt, secret, value);
  // Unlike MessageDialog, a query uses the system code page.
  const int codePage = SystemCodePage();
  bool ok = false;
  const QString answer =
      QInputDialog::getText(QApplication::activeWindow(), DecodeText(caption, codePage), DecodeText(prompt, codePage),
                            secret ? QLineEdit::Password : QLineEdit::Normal, DecodeText(value, codePage), &ok);
  // Cancelling returns false and leaves `value` as it was.
  if (!ok) return false;
  const EncodedText encoded = EncodeTyped(answer, codePage);
  // Each refused character beeps once, through the core, so BeepCount counts it.
  for (int i = 0; i < encoded.refused; ++i) core_->Beep();
  value = encoded.bytes;
  return true;
}

void TQtPlatform::RunModalLoop(IModalWindow& window) {
  if (Platform* delegate = core_->Delegate()) {
    delegate->RunModalLoop(window);
    return;
  }
  // The watch notices if the window is destroyed during the loop; after Gone() the window is never
  // touched again.
  TModalWindowWatch watch(window);
  for (;;) {
    if (watch.Gone()) return;
    if (window.ModalResult() != kModalNone) {
      // A window that clears its result stays open; one that keeps it ends
      // the loop whatever it answered.
      if (window.ConfirmModalEnd() || watch.Gone() || window.ModalResult() != kModalNone) break;
    }
    // Posted messages run before any wait because a handler may set the result. The check after
    // them continues the loop so it does not block when a handler ended the window.
    core_->DeliverPosted();
    if (watch.Gone()) return;
    if (window.ModalResult() != kModalNone) continue;
    // WaitForMoreEvents blocks until an event arrives; the core's posted-message timer is one
    // source of wake-ups.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}

void TQtPlatform::RunUntil(const std::function<bool()>& done) {
  while (!done()) {
    core_->DeliverPosted();
    if (done()) break;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // processEvents called in a plain loop does not run DeferredDelete events, so they are sent
    // here on each turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void TQtPlatform::ShowWindow(TCustomForm& form) {
  // The window is made on first show and told whether the form shows modally. It is shown even
  // when a delegate is set, and the delegate is told afterwards.
  core_->WindowOf(form).Show(form.ModalShowing());
  if (Platform* delegate = core_->Delegate()) delegate->ShowWindow(form);
}

void TQtPlatform::HideWindow(TCustomForm& form) {
  // Hiding only acts on a window that exists and never makes one.
  if (TFormWindow* window = core_->FindWindow(form)) window->Hide();
  if (Platform* delegate = core_->Delegate()) delegate->HideWindow(form);
}

void TQtPlatform::BringWindowToFront(TCustomForm& form) {
  if (TFormWindow* window = core_->FindWindow(form)) window->Raise();
  if (Platform* delegate = core_->Delegate()) delegate->BringWindowToFront(form);
}

void TQtPlatform::InvalidateWindow(TWinControl& control) {
  if (QWidget* widget = WidgetOf(control)) widget->update();
  if (Platform* delegate = core_->Delegate()) {
    delegate->InvalidateWindow(control);
    return;
  }
  // The form's own painting (OnPaint) runs from the message, as it would
  // from the window system's.
  const WindowHandle handle = control.Handle();
  // At most one WM_PAINT waits per handle, so repeated invalidations give one OnPaint. With a
  // delegate nothing is posted here.
  if (!MessagePending(handle, WM_PAINT)) PostMessage(handle, WM_PAINT, 0, 0);
}

void TQtPlatform::RepaintWindow(WindowHandle window) {
  if (TWinControl* control = FindControl(window)) {
    // repaint() paints at once, unlike update() above.
    if (QWidget* widget = WidgetOf(*control)) widget->repaint();
  }
  if (Platform* delegate = core_->Delegate()) delegate->RepaintWindow(window);
}

TMenuItem* TQtPlatform::TrackPopupMenu(TPopupMenu& menu, int x, int y) {
  if (Platform* delegate = core_->Delegate()) return delegate->TrackPopupMenu(menu, x, y);
  QMenu popup;
  FillMenu(popup, *menu.Items(), *core_, false);
  TMenuItem* chosen = MenuItemOf(popup.exec(ScreenPoint(x, y, menu.PopupComponent())));
  // Only a leaf item is returned; choosing an item that has sub-items yields nullptr.
  return chosen != nullptr && chosen->Count() == 0 ? chosen : nullptr;
}

// The model's screen point (x, y) on the real screen: the model places a
// form by its own Left and Top, the window system wherever it likes, so the
// point is taken relative to the control it was asked for at.
QPoint TQtPlatform::ScreenPoint(int x, int y, const TComponent* near) const {
  auto* control = dynamic_cast<const TControl*>(near);
  const TCustomForm* form = control != nullptr ? GetParentForm(control) : nullptr;
  TFormWindow* window = form != nullptr ? core_->FindWindow(*form) : nullptr;
  TControlView* view = window != nullptr ? window->ViewOf(control) : nullptr;
  QWidget* widget = view != nullptr ? view->ChildArea() : nullptr;
  // If any link in the chain is missing or the widget is hidden, the model point is used
  // unchanged.
  if (widget == nullptr || !widget->isVisible()) return QPoint(x, y);
  const TPoint origin = control->ClientToScreen(TPoint{0, 0});
  // Example: control origin (100, 50) in the model and point (110, 60) give widget point (10, 10),
  // which is then mapped to the real screen.
  return widget->mapToGlobal(QPoint(x - origin.X, y - origin.Y));
}

void TQtPlatform::ProcessMessages() {
  // Qt's events go first, then the model's posted messages.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  ProcessPostedMessages();
}

std::u16string TQtPlatform::ClipboardText() {
  if (Platform* delegate = core_->Delegate()) return delegate->ClipboardText();
  // The clipboard is read as UTF-16 directly, with no code page.
  return QGuiApplication::clipboard()->text().toStdU16String();
}

void TQtPlatform::SetClipboardText(std::u16string_view text) {
  if (Platform* delegate = core_->Delegate()) {
    delegate->SetClipboardText(text);
    return;
  }
  QGuiApplication::clipboard()->setText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
}

void TQtPlatform::SetCursor(TCursor cursor) {
  // The delegate is told, but the real cursor is still set below.
  if (Platform* delegate = core_->Delegate()) delegate->SetCursor(cursor);
  // overrideCursor_ keeps at most one override on Qt's stack: the first non-default cursor pushes
  // it, later ones change it, and crDefault pops it.
  if (cursor == crDefault) {
    if (overrideCursor_) QGuiApplication::restoreOverrideCursor();
    overrideCursor_ = false;
  } else if (overrideCursor_) {
    QGuiApplication::changeOverrideCursor(QCursor(ShapeOf(cursor)));
  } else {
    QGuiApplication::setOverrideCursor(QCursor(ShapeOf(cursor)));
    overrideCursor_ = true;
  }
}

void TQtPlatform::Beep() { core_->Beep(); }

bool TQtPlatform::OpenDocument(const std::string& path, std::string_view verb) {
  if (Platform* delegate = core_->Delegate()) return delegate->OpenDocument(path, verb);
  // Without a delegate, the base Platform's handling opens the document.
  return Platform::OpenDocument(path, verb);
}

bool TQtPlatform::SaveScreenshot(const TControl& control, const std::string& fileName) {
  QWidget* widget = WidgetOf(control);
  if (widget == nullptr || !widget->isVisible()) return false;
  // Pending events run first so the picture shows the latest painting.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // save() returns false when the file cannot be written.
  return widget->grab().save(QString::fromStdString(fileName), "PNG");
}

QWidget* TQtPlatform::WidgetOf(const TControl& control) const {
  const TCustomForm* form = GetParentForm(&control);
  if (form == nullptr) return nullptr;
  TFormWindow* window = core_->FindWindow(*form);
  if (window == nullptr) return nullptr;
  // A form is shown by its top-level widget, not by a view.
  if (&control == form) return window->TopLevel();
  TControlView* view = window->ViewOf(&control);
  return view != nullptr ? view->Widget() : nullptr;
}

int TQtPlatform::BeepCount() const { return core_->BeepCount(); }

}  // namespace pellor::qt
