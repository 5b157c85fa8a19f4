// The Qt desktop front end: the Platform that shows every form as a real
// window (Qt 6 Widgets).
//
// Each shown form becomes a top-level widget and each control a native
// widget kept in step through the model's observers (form_window.h,
// control_view.h). User input goes back through the controls' own input
// paths — the same ones a script's steps take — so a key, a click, a typed
// text or a chosen item behaves exactly as in a script. Modal windows run a
// real nested event loop; message dialogs, pop-up menus and input queries
// are Qt's own dialogs; the clipboard is the desktop's.
//
// A scripted run can drive the real windows: with a delegate platform set
// (SetScriptedAnswers), dialogs, modal loops, pop-up menus, input queries,
// the clipboard, the cursor, beeps and opened documents are the delegate's,
// and the windows it shows and hides are shown and hidden here as well, so
// a script gives the same results with and without windows.
#ifndef PELLOR_GUI_QT_QT_PLATFORM_H_
#define PELLOR_GUI_QT_QT_PLATFORM_H_

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/platform.h"

class QApplication;
class QPoint;
class QWidget;

namespace pellor {
class TComponent;
class TControl;
class TCustomForm;
}  // namespace pellor

namespace pellor::qt {

class TQtPlatformCore;

class TQtPlatform : public Platform {
 public:
  // Makes the process's QApplication unless there is one (it then stays
  // the caller's), after adding the project's font substitutions. `argc`
  // and `argv` must live as long as the platform.
  TQtPlatform(int& argc, char** argv);
  ~TQtPlatform() override;
  TQtPlatform(const TQtPlatform&) = delete;
  TQtPlatform& operator=(const TQtPlatform&) = delete;

  int MessageDialog(const MessageDialogRequest& request) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, bool secret, std::string& value) override;
  void RunModalLoop(IModalWindow& window) override;
  void ShowWindow(TCustomForm& form) override;
  void HideWindow(TCustomForm& form) override;
  void BringWindowToFront(TCustomForm& form) override;
  void InvalidateWindow(TWinControl& control) override;
  void RepaintWindow(WindowHandle window) override;
  TMenuItem* TrackPopupMenu(TPopupMenu& menu, int x, int y) override;
  void ProcessMessages() override;
  std::u16string ClipboardText() override;
  void SetClipboardText(std::u16string_view text) override;
  void SetCursor(TCursor cursor) override;
  void Beep() override;
  bool OpenDocument(const std::string& path, std::string_view verb) override;

  // Scripted answers (see the top of this file); nullptr for a user's.
  void SetScriptedAnswers(Platform* delegate);

  // Runs the event loop until `done` answers true (asked whenever the loop
  // wakes, at least every few milliseconds).
  void RunUntil(const std::function<bool()>& done);

  // Writes a PNG picture of the control's widget (a form's: its window);
  // false when it has none shown or the file cannot be written.
  bool SaveScreenshot(const TControl& control, const std::string& fileName);

  // The widget that shows a control (a form: its top-level widget);
  // nullptr when it has none.
  QWidget* WidgetOf(const TControl& control) const;
  // Beeps of refused characters and of the program.
  int BeepCount() const;

 private:
  QPoint ScreenPoint(int x, int y, const TComponent* near) const;

  std::unique_ptr<QApplication> ownApplication_;
  std::unique_ptr<TQtPlatformCore> core_;
  bool overrideCursor_ = false;
};

// True when a desktop display is there for Qt (DISPLAY or WAYLAND_DISPLAY
// set), or Qt is told another platform plugin (QT_QPA_PLATFORM).
bool DisplayAvailable();

}  // namespace pellor::qt

#endif  // PELLOR_GUI_QT_QT_PLATFORM_H_
