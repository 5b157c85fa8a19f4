// The headless platform: the Platform of tests and scripted runs.
//
// It needs no window system at all, which is why it is the platform a process
// has until a front end installs its own (CurrentPlatform), and why `tamlo
// --script` and every test of a form can run a program to its end.
#ifndef PELLOR_UI_HEADLESS_PLATFORM_H_
#define PELLOR_UI_HEADLESS_PLATFORM_H_

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/ui/platform.h"

namespace pellor {

class TComponentWatch;

// Tells a modal loop whether its window went away under it: a form is freed
// with its owner, and its owner may be freed while the loop runs (a program
// freeing itself on a message it posted). A loop that finds its window gone
// ends at once and touches nothing of it. A window that is no component
// cannot go away this way.
class TModalWindowWatch {
 public:
  explicit TModalWindowWatch(IModalWindow& window);
  ~TModalWindowWatch();
  TModalWindowWatch(const TModalWindowWatch&) = delete;
  TModalWindowWatch& operator=(const TModalWindowWatch&) = delete;

  bool Gone() const;

 private:
  std::unique_ptr<TComponentWatch> watch_;  // null for a window that is no component
};

// The platform of tests and scripted runs. It shows nothing; it records what
// a user would have seen and answers from a script.
//
// Dialogs. It records every dialog it shows (the whole request, notices
// included) and answers from a queue of scripted answers. An answer names a
// button ("Cancel") or gives a modal result (2); either must match a button
// of the dialog, otherwise the script and the program disagree and the dialog
// raises pellor::Exception. With the queue empty, a dialog answers with its
// default button, or with its first button when it has no default, as a user
// pressing Enter would.
//
// Modal windows. The modal loop first delivers posted messages (a window
// paints and handles what it posted itself before the user acts), then runs
// the next scripted action on the window, until the window has a modal
// result that it confirms (ConfirmModalEnd), or until the window is gone
// (TModalWindowWatch). An action queued for the window by its key (its name, or its class
// name for a form: ModalWindowIs) comes first, then one of the common queue,
// then the default action, if one is set; the default action runs at most
// once in a row, so one that does not end the loop cannot spin it. When
// nothing is left the loop raises pellor::Exception, since nothing else could
// ever end it.
//
// The clipboard is the process's own: what one control copies another pastes.
//
// Pop-up menus answer from a queue of item names ("" dismisses); without one
// a pop-up menu is dismissed. Windows shown, hidden and brought to the front,
// modal loops, pop-up menus, cursor changes, repaint requests and opened
// documents are recorded in the order they happened (WindowLog). Invalidated
// windows get a WM_PAINT posted, as a window system would send one.
class THeadlessPlatform : public Platform {
 public:
  using ModalAction = std::function<void(IModalWindow& window)>;

  int MessageDialog(const MessageDialogRequest& request) override;
  void RunModalLoop(IModalWindow& window) override;
  void ShowWindow(TCustomForm& form) override;
  void HideWindow(TCustomForm& form) override;
  void BringWindowToFront(TCustomForm& form) override;
  void InvalidateWindow(TWinControl& control) override;
  void RepaintWindow(WindowHandle window) override;
  TMenuItem* TrackPopupMenu(TPopupMenu& menu, int x, int y) override;
  void SetCursor(TCursor cursor) override;
  void Beep() override { ++beepCount_; }
  std::u16string ClipboardText() override { return clipboard_; }
  void SetClipboardText(std::u16string_view text) override { clipboard_ = text; }
  bool OpenDocument(const std::string& path, std::string_view verb) override;

  // Input queries answer from their own queue; an empty entry or an empty
  // queue is a cancel.
  bool InputQuery(const std::string& caption, const std::string& prompt, bool secret, std::string& value) override;
  void QueueInput(std::optional<std::string> answer) { inputs_.push_back(std::move(answer)); }
  // The prompts of the input queries asked so far.
  const std::vector<std::string>& InputPrompts() const { return inputPrompts_; }

  void QueueAnswer(std::string buttonName) { answers_.emplace_back(std::move(buttonName)); }
  void QueueAnswer(int modalResult) { answers_.emplace_back(modalResult); }
  size_t PendingAnswers() const { return answers_.size(); }

  // An action for whichever window runs its modal loop next.
  void QueueModalAction(ModalAction action) { modalActions_.push_back(std::move(action)); }
  // An action for the window with that key only.
  void QueueModalAction(std::string windowKey, ModalAction action);
  // Runs when no queued action fits the window; nullptr removes it.
  void SetDefaultModalAction(ModalAction action) { defaultModalAction_ = std::move(action); }
  // Actions still queued, common and per window.
  size_t PendingModalActions() const;

  // The name of an item of the next pop-up menu to choose ("" dismisses it).
  void QueuePopupChoice(std::string itemName) { popupChoices_.push_back(std::move(itemName)); }
  size_t PendingPopupChoices() const { return popupChoices_.size(); }
  // What OpenDocument answers from now on (true: the program started).
  void SetOpenDocumentResult(bool started) { openDocumentResult_ = started; }

  // Every dialog shown so far, oldest first.
  const std::vector<MessageDialogRequest>& Dialogs() const { return dialogs_; }
  // The texts of the dialogs shown so far, for the common check.
  std::vector<std::string> DialogTexts() const;
  // One line per event: "show frmMain", "hide frmMain", "front frmMain",
  // "modal dlgOptions", "popup pmPrint -> miPreview" (or "-> none"),
  // "cursor -11", "repaint 65537", "open /tmp/a.xls (open)".
  const std::vector<std::string>& WindowLog() const { return windowLog_; }
  // The names of the windows whose modal loop ran, in order.
  const std::vector<std::string>& ModalWindows() const { return modalWindows_; }
  // Files handed to OpenDocument with their verbs, in order.
  const std::vector<std::pair<std::string, std::string>>& OpenedDocuments() const { return opened_; }
  // Handles given to RepaintWindow, in order.
  const std::vector<WindowHandle>& RepaintedWindows() const { return repainted_; }
  TCursor Cursor() const { return cursor_; }
  int BeepCount() const { return beepCount_; }
  // Forgets the record and the queues.
  void Reset();

 protected:
  // The loop of RunModalLoop: posted messages first, then `act` whenever the
  // window still has no result, until the window confirms its end or is gone.
  static void RunModalSteps(IModalWindow& window, const std::function<void()>& act);

 private:
  ModalAction NextModalAction(const IModalWindow& window, bool& isDefault);

  std::deque<std::variant<std::string, int>> answers_;
  std::deque<std::optional<std::string>> inputs_;
  std::vector<std::string> inputPrompts_;
  std::deque<ModalAction> modalActions_;
  std::deque<std::pair<std::string, ModalAction>> windowActions_;
  ModalAction defaultModalAction_;
  std::deque<std::string> popupChoices_;
  bool openDocumentResult_ = true;
  std::vector<MessageDialogRequest> dialogs_;
  std::vector<std::string> windowLog_;
  std::vector<std::string> modalWindows_;
  std::vector<std::pair<std::string, std::string>> opened_;
  std::vector<WindowHandle> repainted_;
  TCursor cursor_ = crDefault;
  int beepCount_ = 0;
  std::u16string clipboard_;
};

}  // namespace pellor

#endif  // PELLOR_UI_HEADLESS_PLATFORM_H_
