/*
 * Implements the scripted platform. Each user-facing call either takes the next entry from its own
 * queue (dialog answers, input answers, modal actions, pop-up choices) or falls back to a fixed
 * answer. It also records what happened in vectors and in the window log, which tests read
 * afterwards. RunModalLoop picks actions through NextModalAction and drives them with
 * RunModalSteps, which delivers posted messages before each action and stops when
 * TModalWindowWatch reports the window freed. Reset empties the queues and records between runs.
 */
#include "platform/ui/headless_platform.h"

#include "platform/rtl/errors.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/control.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"

namespace pellor {

namespace {

// Joins the button names for error messages: buttons OK and Cancel give "OK, Cancel".
std::string ButtonList(const MessageDialogRequest& request) {
  std::string list;
  for (const DialogButton& button : request.buttons) {
    if (!list.empty()) list += ", ";
    list += button.name;
  }
  return list;
}

}  // namespace

// Only a window that is a TComponent gets a watch; for any other window watch_ stays null.
TModalWindowWatch::TModalWindowWatch(IModalWindow& window) {
  if (auto* component = dynamic_cast<TComponent*>(&window)) watch_ = std::make_unique<TComponentWatch>(component);
}

TModalWindowWatch::~TModalWindowWatch() = default;

// With no watch the window cannot be freed underneath the loop, so this answers false.
bool TModalWindowWatch::Gone() const { return watch_ != nullptr && !watch_->Alive(); }

// The prompt is recorded before the queue is checked, so a query cancelled by an empty queue still
// shows in InputPrompts. On a cancel, value is left untouched.
bool THeadlessPlatform::InputQuery(const std::string&, const std::string& prompt, bool, std::string& value) {
  inputPrompts_.push_back(prompt);
  if (inputs_.empty()) return false;
  // The entry is popped even when it is std::nullopt, so one nullopt cancels exactly one query.
  std::optional<std::string> answer = std::move(inputs_.front());
  inputs_.pop_front();
  if (!answer) return false;
  value = std::move(*answer);
  return true;
}

int THeadlessPlatform::MessageDialog(const MessageDialogRequest& request) {
  // Recorded first, so a dialog that throws below still appears in Dialogs.
  dialogs_.push_back(request);
  if (request.buttons.empty()) {
    throw Exception("Headless dialog \"" + request.text + "\" has no buttons to answer with");
  }

  // Unscripted: the default button is matched with SameText, so buttons Yes and No with default
  // "no" answer No's result. An empty default, or one that names no button, falls through to the
  // first button.
  if (answers_.empty()) {
    for (const DialogButton& button : request.buttons) {
      if (!request.defaultButton.empty() && SameText(button.name, request.defaultButton)) {
        return ModalResultOfButton(button.name);
      }
    }
    return ModalResultOfButton(request.buttons.front().name);
  }

  // The answer is consumed before matching, so a mismatch throws with it already gone. A name is
  // matched with SameText; a number is matched against ModalResultOfButton of each button. The
  // first button that matches wins.
  std::variant<std::string, int> answer = std::move(answers_.front());
  answers_.pop_front();
  for (const DialogButton& button : request.buttons) {
    const int result = ModalResultOfButton(button.name);
    if (const std::string* name = std::get_if<std::string>(&answer)) {
      if (SameText(button.name, *name)) return result;
    } else if (std::get<int>(answer) == result) {
      return result;
    }
  }
  // A name is quoted in the message; a number is shown as "modal result N".
  const std::string wanted = std::holds_alternative<std::string>(answer)
                                 ? "\"" + std::get<std::string>(answer) + "\""
                                 : "modal result " + IntToStr(std::get<int>(answer));
  throw Exception("Scripted answer " + wanted + " fits no button of the dialog \"" + request.text +
                  "\" (buttons: " + ButtonList(request) + ")");
}

void THeadlessPlatform::QueueModalAction(std::string windowKey, ModalAction action) {
  windowActions_.emplace_back(std::move(windowKey), std::move(action));
}

// The default action is not counted.
size_t THeadlessPlatform::PendingModalActions() const { return modalActions_.size() + windowActions_.size(); }

// Order: the earliest keyed action whose key the window accepts, then the common queue, then the
// default with isDefault set. The default may be empty, which RunModalLoop takes as nothing left.
THeadlessPlatform::ModalAction THeadlessPlatform::NextModalAction(const IModalWindow& window, bool& isDefault) {
  isDefault = false;
  for (auto it = windowActions_.begin(); it != windowActions_.end(); ++it) {
    if (window.ModalWindowIs(it->first)) {
      ModalAction action = std::move(it->second);
      windowActions_.erase(it);
      return action;
    }
  }
  if (!modalActions_.empty()) {
    ModalAction action = std::move(modalActions_.front());
    modalActions_.pop_front();
    return action;
  }
  isDefault = true;
  return defaultModalAction_;
}

void THeadlessPlatform::RunModalLoop(IModalWindow& window) {
  const std::string name = window.ModalWindowName();
  modalWindows_.push_back(name);
  windowLog_.push_back("modal " + name);
  // The default may run only once in a row. Default, window still open, default again throws. A
  // scripted action in between lets it run again.
  bool defaultRanLast = false;
  RunModalSteps(window, [&] {
    bool isDefault = false;
    ModalAction action = NextModalAction(window, isDefault);
    if (!action || (isDefault && defaultRanLast)) {
      throw Exception("Headless modal loop of " + name +
                      ": no scripted action left, and nothing else can end the loop");
    }
    defaultRanLast = isDefault;
    action(window);
  });
}

void THeadlessPlatform::RunModalSteps(IModalWindow& window, const std::function<void()>& act) {
  TModalWindowWatch watch(window);
  for (;;) {
    if (watch.Gone()) return;
    if (window.ModalResult() != kModalNone) {
      // A window that clears its result stays open; one that keeps it ends
      // the loop whatever it answered, or the loop would spin.
      if (window.ConfirmModalEnd() || watch.Gone() || window.ModalResult() != kModalNone) break;
    }
    // Posted messages may free the window or give it a result, which is why both are checked again
    // before acting.
    ProcessPostedMessages();
    if (watch.Gone()) return;
    // Goes back to the top, so a result set by a message is confirmed through ConfirmModalEnd
    // instead of being acted on.
    if (window.ModalResult() != kModalNone) continue;
    act();
  }
}

void THeadlessPlatform::ShowWindow(TCustomForm& form) {
  windowLog_.push_back("show " + form.ModalWindowName());
  InvalidateWindow(form);
}

void THeadlessPlatform::HideWindow(TCustomForm& form) { windowLog_.push_back("hide " + form.ModalWindowName()); }

void THeadlessPlatform::BringWindowToFront(TCustomForm& form) {
  windowLog_.push_back("front " + form.ModalWindowName());
}

void THeadlessPlatform::InvalidateWindow(TWinControl& control) {
  const WindowHandle handle = control.Handle();
  // At most one WM_PAINT is pending per handle, so repeated invalidations collapse into one.
  if (!MessagePending(handle, WM_PAINT)) PostMessage(handle, WM_PAINT, 0, 0);
}

// The handle is recorded even when no control owns it; only a found control is invalidated.
void THeadlessPlatform::RepaintWindow(WindowHandle window) {
  repainted_.push_back(window);
  windowLog_.push_back("repaint " + IntToStr(window));
  if (TWinControl* control = FindControl(window)) InvalidateWindow(*control);
}

TMenuItem* THeadlessPlatform::TrackPopupMenu(TPopupMenu& menu, int x, int y) {
  // An unnamed menu is logged by its class name.
  const std::string menuName = menu.Name().empty() ? menu.ClassName() : menu.Name();
  std::string choice;
  if (!popupChoices_.empty()) {
    choice = std::move(popupChoices_.front());
    popupChoices_.pop_front();
  }
  // An empty queue and a "" entry both dismiss the menu and return nullptr.
  if (choice.empty()) {
    windowLog_.push_back("popup " + menuName + " -> none");
    return nullptr;
  }
  TMenuItem* item = menu.FindItemByName(choice);
  bool usable = item != nullptr;
  // Walks from the item up to the menu's root Items, and each level must be visible and enabled. A
  // visible item under a hidden submenu fails, as does a name FindItemByName does not find.
  for (TMenuItem* p = item; usable && p != nullptr && p != menu.Items(); p = p->Parent()) {
    usable = p->Visible() && p->Enabled();
  }
  if (!usable) {
    throw Exception("Scripted pop-up choice \"" + choice + "\" is no visible, enabled item of " + menuName);
  }
  windowLog_.push_back("popup " + menuName + " -> " + item->Name());
  return item;
}

void THeadlessPlatform::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  windowLog_.push_back("cursor " + IntToStr(cursor));
}

bool THeadlessPlatform::OpenDocument(const std::string& path, std::string_view verb) {
  opened_.emplace_back(path, std::string(verb));
  windowLog_.push_back("open " + path + " (" + std::string(verb) + ")");
  // Answers the configured result, true until SetOpenDocumentResult changes it.
  return openDocumentResult_;
}

std::vector<std::string> THeadlessPlatform::DialogTexts() const {
  std::vector<std::string> texts;
  texts.reserve(dialogs_.size());
  for (const MessageDialogRequest& request : dialogs_) texts.push_back(request.text);
  return texts;
}

// Restores the defaults as well: no default modal action, OpenDocument answering true, crDefault
// cursor, and no beeps.
void THeadlessPlatform::Reset() {
  answers_.clear();
  modalActions_.clear();
  windowActions_.clear();
  defaultModalAction_ = nullptr;
  popupChoices_.clear();
  openDocumentResult_ = true;
  dialogs_.clear();
  windowLog_.clear();
  modalWindows_.clear();
  opened_.clear();
  repainted_.clear();
  cursor_ = crDefault;
  beepCount_ = 0;
  clipboard_.clear();
}

}  // namespace pellor
