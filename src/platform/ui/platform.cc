/*
 * Implements the window-system-independent parts of the platform layer: button-name look-up, the
 * default Platform methods, the process-wide posted-message queue, the xdg-open launcher and the
 * choice of current platform. PostMessage appends to one deque that ProcessPostedMessages drains
 * from the front, handing each entry to whichever control owns the handle at delivery time. The
 * current platform is an atomic pointer; nullptr in it means the built-in headless platform
 * serves.
 */
#include "platform/ui/platform.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <deque>

#include "platform/rtl/errors.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/control.h"
#include "platform/ui/headless_platform.h"

extern char** environ;

namespace pellor {

namespace {

// Parallel to kDialogButtonNames by index, so "Help" at index 10 maps to kModalNone.
constexpr int kButtonResults[kDialogButtonCount] = {
    kModalYes,   kModalNo,  kModalOk,      kModalCancel,   kModalAbort, kModalRetry,
    kModalIgnore, kModalAll, kModalNoToAll, kModalYesToAll, kModalNone};

THeadlessPlatform& BuiltInPlatform() {
  static THeadlessPlatform* platform = new THeadlessPlatform;  // outlives static destructors
  return *platform;
}

std::atomic<Platform*> currentPlatform{nullptr};

struct PostedMessage {
  WindowHandle window;
  uint32_t message;
  intptr_t wParam;
  intptr_t lParam;
};

std::deque<PostedMessage>& PostedQueue() {
  static std::deque<PostedMessage>* queue = new std::deque<PostedMessage>;  // outlives static destructors
  return *queue;
}

constexpr int kMaxDeliveriesPerCall = 10000;

}  // namespace

// Linear, case-ignoring search; "cancel" matches index 3 and yields kModalCancel (2).
int ModalResultOfButton(std::string_view buttonName) {
  for (int i = 0; i < kDialogButtonCount; ++i) {
    if (SameText(buttonName, kDialogButtonNames[i])) return kButtonResults[i];
  }
  return -1;
}

const char* DialogKindName(DialogKind kind) {
  switch (kind) {
    case DialogKind::kWarning: return "warning";
    case DialogKind::kError: return "error";
    case DialogKind::kInformation: return "information";
    case DialogKind::kConfirmation: return "confirmation";
    case DialogKind::kPlain: return "plain";
  }
  // Reached only for a value outside the enumerators, such as a cast integer.
  return "unknown";
}

bool Platform::InputQuery(const std::string&, const std::string&, bool, std::string&) { return false; }

void Platform::Notice(std::string_view text) {
  MessageDialogRequest request;
  request.kind = DialogKind::kPlain;
  request.text = std::string(text);
  request.buttons.push_back(DialogButton{"OK", "OK"});
  request.defaultButton = "OK";
  MessageDialog(request);
}

bool IModalWindow::ModalWindowIs(std::string_view key) const { return SameText(key, ModalWindowName()); }

void PostMessage(WindowHandle window, uint32_t message, intptr_t wParam, intptr_t lParam) {
  PostedQueue().push_back(PostedMessage{window, message, wParam, lParam});
}

// Scans the whole queue, so the cost grows with the number of waiting messages.
bool MessagePending(WindowHandle window, uint32_t message) {
  for (const PostedMessage& posted : PostedQueue()) {
    if (posted.window == window && posted.message == message) return true;
  }
  return false;
}

size_t PendingMessageCount() { return PostedQueue().size(); }

int ProcessPostedMessages() {
  auto& queue = PostedQueue();
  int delivered = 0;
  // Messages that handlers post during the loop join the back and are delivered in this same call
  // while under the cap. Dropped messages for vanished windows count towards the cap too.
  while (!queue.empty() && delivered < kMaxDeliveriesPerCall) {
    PostedMessage posted = queue.front();
    // Popped before Perform, so a handler that raises has already consumed its own message while
    // later ones stay queued.
    queue.pop_front();
    ++delivered;
    // Looked up only now: the window may have gone since the message was posted.
    if (TWinControl* control = FindControl(posted.window)) {
      control->Perform(posted.message, posted.wParam, posted.lParam);
    }
  }
  return delivered;
}

void Platform::ProcessMessages() { ProcessPostedMessages(); }

bool Platform::OpenDocument(const std::string& path, std::string_view verb) {
  if (verb != "open") return false;
  return OpenWithAssociatedProgram(path);
}

bool OpenWithAssociatedProgram(const std::string& path) {
  if (path.empty()) return false;
  // A local file must exist; anything with a scheme ("https://") goes as it is.
  if (path.find("://") == std::string::npos) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return false;
  }
  // The shell starts the opener in the background and returns at once, so the
  // program started is nobody's child here and nothing waits for it. The path
  // is an argument of the shell, never part of its command text.
  static const char kScript[] =
      "command -v xdg-open >/dev/null 2>&1 || exit 127; xdg-open \"$1\" >/dev/null 2>&1 </dev/null &";
  // The argument after the script becomes the shell's $0 and the path its $1, which the script
  // quotes.
  const char* argv[] = {"sh", "-c", kScript, "sh", path.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
  int status = 0;
  // Waits only for the shell, which exits as soon as xdg-open is backgrounded; EINTR retries, and
  // any other failure answers false.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // A missing xdg-open makes the script exit 127, so the result is false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Platform& CurrentPlatform() {
  Platform* platform = currentPlatform.load(std::memory_order_acquire);
  return platform != nullptr ? *platform : BuiltInPlatform();
}

Platform* SetPlatform(Platform* platform) {
  Platform* previous = currentPlatform.exchange(platform, std::memory_order_acq_rel);
  // Never returns nullptr, so ScopedPlatform always has a platform to put back.
  return previous != nullptr ? previous : &BuiltInPlatform();
}

}  // namespace pellor
