/*
 * Plays a parsed script against the program's windows and hosts the platform hooks it needs. The
 * constructor attaches the runner to the platform. RunToEnd then takes steps off the shared cursor
 * next_. A step that opens a modal window enters the platform's RunModalLoop, which calls
 * RunModal; that keeps taking steps from the same cursor until the window closes, so steps nest
 * inside modal loops. Each step resolves its names, checks that a user could reach the target, and
 * sends its input through Deliver. Fail records the message and throws ScriptFailure, and failed_
 * stays set so that every later Deliver or RunModal rethrows it.
 */
#include "host/script_runner.h"

#include <cstring>
#include <exception>
#include <fstream>

#include "platform/classes/properties.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/comctrls_pages.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/forms.h"
#include "platform/ui/grids.h"
#include "platform/ui/menus.h"

namespace tamlo {
namespace {

std::string Quoted(const std::string& utf8) { return "\"" + utf8 + "\""; }

// Splits at every dot and keeps empty parts: "Main.Grid1" gives {"Main", "Grid1"}, "a..b" gives
// {"a", "", "b"} and "" gives {""}; Resolve rejects any empty part.
std::vector<std::string> SplitPath(const std::string& name) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t dot = name.find('.', start);
    parts.push_back(name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

// The component with that name among those `owner` owns, at any depth (a
// frame owns its own controls); forms owned by the form are windows of their
// own and are not searched.
pellor::TComponent* FindDeep(const pellor::TComponent& owner, std::string_view name) {
  // The owner's direct components are tried first, so a name on the form itself wins over the same
  // name inside a frame; after that the search goes depth-first in component order.
  if (pellor::TComponent* found = owner.FindComponent(name)) return found;
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    pellor::TComponent* child = owner.Components(i);
    if (dynamic_cast<pellor::TCustomForm*>(child) != nullptr) continue;
    if (pellor::TComponent* found = FindDeep(*child, name)) return found;
  }
  return nullptr;
}

}  // namespace

// Only the modifier flags of the step's held keys count; their key code is not read.
pellor::TShiftState HeldKeys(const ScriptStep& step) {
  pellor::TShiftState keys;
  if (step.held.shift) keys.Include(pellor::ssShift);
  if (step.held.ctrl) keys.Include(pellor::ssCtrl);
  if (step.held.alt) keys.Include(pellor::ssAlt);
  return keys;
}

// Unnamed components are reported by class name, so failure messages always name something.
std::string NameOf(const pellor::TComponent& component) {
  return component.Name().empty() ? component.ClassName() : component.Name();
}

// ---- THostPlatform --------------------------------------------------------------------

int THostPlatform::MessageDialog(const pellor::MessageDialogRequest& request) {
  // Echoed and flushed at once, so dialog lines interleave in order with snapshots written to the
  // same stream; the request and its answer are kept for `expect dialog`, `expect no dialog` and
  // snapshots.
  std::fprintf(out_, "dialog (%s): %s\n", pellor::DialogKindName(request.kind),
               ToUtf8(request.text, CodePageOf(request)).c_str());
  std::fflush(out_);
  int answer = THeadlessPlatform::MessageDialog(request);
  shown_.push_back({request, answer});
  return answer;
}

void THostPlatform::RunModalLoop(pellor::IModalWindow& window) {
  // With no runner attached (before construction or after destruction), the plain headless loop
  // runs.
  if (runner_ == nullptr) {
    THeadlessPlatform::RunModalLoop(window);
    return;
  }
  // The headless loop, with the script as its only source of user actions.
  RunModalSteps(window, [&] { runner_->RunModal(window); });
}

// ---- ScriptRunner ----------------------------------------------------------------------

ScriptRunner::ScriptRunner(Script script, THostPlatform& platform, std::FILE* out)
    : script_(std::move(script)), platform_(platform), out_(out) {
  // From here on, modal loops take their user actions from this script; the destructor detaches
  // again.
  platform_.AttachRunner(this);
}

ScriptRunner::~ScriptRunner() { platform_.AttachRunner(nullptr); }

// The message takes the form "FILE:LINE: message". failed_ stays set, so if program code catches
// the exception, the next Deliver or RunModal throws it again.
void ScriptRunner::Fail(const ScriptStep& step, const std::string& message) {
  failed_ = true;
  failure_ = script_.fileName + ":" + std::to_string(step.line) + ": " + message;
  throw ScriptFailure{failure_};
}

// Settling first lets messages pending from start-up run before the first step. A step run inside
// a modal loop advances next_ there, so this loop resumes after it.
void ScriptRunner::RunToEnd() {
  Settle();
  while (!Finished()) {
    const ScriptStep& step = script_.steps[next_++];
    Run(step);
    Settle();
  }
}

// Plays steps until the window has gone or has a modal result. When the script is used up with the
// window still open, the window is cancelled. cancelsAtEnd_ counts these per window, and the third
// time this point is reached for the same window the run fails.
void ScriptRunner::RunModal(pellor::IModalWindow& window) {
  pellor::TModalWindowWatch watch(window);
  while (!watch.Gone() && window.ModalResult() == pellor::kModalNone) {
    // A failure raised in a nested step and swallowed by the program ends the loop here.
    if (failed_) throw ScriptFailure{failure_};
    if (Finished()) {
      if (++cancelsAtEnd_[&window] > 2) {
        failed_ = true;
        failure_ = script_.fileName + ": the script ended and the modal window " +
                   window.ModalWindowName() + " refuses to close";
        throw ScriptFailure{failure_};
      }
      window.SetModalResult(pellor::kModalCancel);
      return;
    }
    const ScriptStep& step = script_.steps[next_++];
    Run(step);
    Settle();
  }
}

// Input runs through the application's input entry, so handlers and exceptions behave as under
// real input.
void ScriptRunner::Deliver(const std::function<void()>& input) {
  pellor::Application().DeliverInput(input);
  // The program may have caught a failure of a step nested in this input.
  if (failed_) throw ScriptFailure{failure_};
}

// Pending messages also go through Deliver, so a failure raised while they run is not lost.
void ScriptRunner::Settle() {
  Deliver([] { pellor::Application().ProcessMessages(); });
}

// Preference order: the modal form, then the active form if visible, then the first visible form
// in screen order. Fail throws, so control never falls off the end.
pellor::TCustomForm& ScriptRunner::InputWindow(const ScriptStep& step) {
  pellor::TScreen& screen = pellor::Screen();
  if (pellor::TCustomForm* modal = screen.ModalForm()) return *modal;
  pellor::TCustomForm* active = screen.ActiveForm();
  if (active != nullptr && active->Visible()) return *active;
  for (int i = 0; i < screen.FormCount(); ++i) {
    if (screen.Forms(i)->Visible()) return *screen.Forms(i);
  }
  Fail(step, "no window is open");
}

// A visible form with the name wins; otherwise the first hidden one is returned, else nullptr.
// Callers that need an open window check Visible themselves.
pellor::TCustomForm* ScriptRunner::FindWindow(std::string_view name) const {
  pellor::TScreen& screen = pellor::Screen();
  pellor::TCustomForm* hidden = nullptr;
  for (int i = 0; i < screen.FormCount(); ++i) {
    pellor::TCustomForm* form = screen.Forms(i);
    if (!form->ModalWindowIs(name)) continue;
    if (form->Visible()) return form;
    if (hidden == nullptr) hidden = form;
  }
  return hidden;
}

// Example: "Orders.Grid1" looks for Grid1 on the window Orders if such a window exists. Otherwise
// the whole path is searched from the input window, so "Frame1.Grid1" finds Frame1 there and then
// Grid1 inside it. A single name is tried as the input window itself, then as a component on it at
// any depth, then as any window.
pellor::TComponent& ScriptRunner::Resolve(const ScriptStep& step, const std::string& name) {
  std::vector<std::string> parts = SplitPath(name);
  for (const std::string& part : parts) {
    if (part.empty()) Fail(step, "'" + name + "' is no component name");
  }
  pellor::TComponent* current = nullptr;
  size_t first = 0;
  // Only a dotted name can start with a window; when no window matches, its first part is taken as
  // a component of the input window.
  if (parts.size() > 1) {
    current = FindWindow(parts[0]);
    if (current != nullptr) first = 1;
  }
  if (current == nullptr) {
    pellor::TCustomForm& input = InputWindow(step);
    if (parts.size() == 1) {
      if (input.ModalWindowIs(name)) return input;
      if (pellor::TComponent* found = FindDeep(input, name)) return *found;
      if (pellor::TCustomForm* window = FindWindow(name)) return *window;
      Fail(step, "no component '" + name + "' on window " + NameOf(input));
    }
    current = &input;
  }
  for (size_t i = first; i < parts.size(); ++i) {
    pellor::TComponent* found = FindDeep(*current, parts[i]);
    if (found == nullptr) Fail(step, "no component '" + parts[i] + "' on " + NameOf(*current));
    current = found;
  }
  return *current;
}

template <class T>
T& ScriptRunner::ResolveAs(const ScriptStep& step, const std::string& name, const char* what) {
  pellor::TComponent& component = Resolve(step, name);
  if (T* typed = dynamic_cast<T*>(&component)) return *typed;
  // Fail throws, so no return is needed after it.
  Fail(step, name + " is a " + component.ClassName() + ", not " + what);
}

// What a user can reach: a showing, enabled control on a window that takes
// input, or a visible, enabled menu item of such a window.
void ScriptRunner::CheckUsable(const ScriptStep& step, pellor::TComponent& component) {
  // A control needs a parent form, must be showing, and must sit on a chain of parents that are
  // all enabled. A menu item needs each item up to its menu's root to be visible and enabled, and
  // an owner form that is visible. Either way the form must accept input.
  pellor::TCustomForm* form = nullptr;
  if (auto* control = dynamic_cast<pellor::TControl*>(&component)) {
    form = pellor::GetParentForm(control);
    if (form == nullptr) Fail(step, NameOf(component) + " is on no window");
    if (!control->Showing()) Fail(step, NameOf(component) + " is not showing");
    for (const pellor::TControl* c = control; c != nullptr; c = c->Parent()) {
      if (!c->Enabled()) {
        Fail(step, c == control ? NameOf(component) + " is disabled"
                                : NameOf(component) + " is on " + NameOf(*c) + ", which is disabled");
      }
    }
  } else if (auto* item = dynamic_cast<pellor::TMenuItem*>(&component)) {
    // The root item of a menu has no parent and is not checked.
    for (const pellor::TMenuItem* i = item; i != nullptr && i->Parent() != nullptr; i = i->Parent()) {
      if (!i->Visible()) Fail(step, "menu item " + NameOf(*i) + " is hidden");
      if (!i->Enabled()) Fail(step, "menu item " + NameOf(*i) + " is disabled");
    }
    form = pellor::GetOwnerForm(item);
    if (form == nullptr || !form->Visible()) Fail(step, "menu item " + NameOf(*item) + " is on no open window");
  } else {
    Fail(step, NameOf(component) + " is a " + component.ClassName() + ", which a user cannot use");
  }
  if (!form->AcceptsInput()) {
    Fail(step, "window " + NameOf(*form) + " takes no input" +
                   (pellor::Screen().ModalForm() != nullptr
                        ? " (the modal window " + NameOf(*pellor::Screen().ModalForm()) + " is in front)"
                        : ""));
  }
}

// byMouse picks the form's mouse path for moving the focus; afterwards the active control is read
// back, and the step fails, naming where the focus is, if the program kept it elsewhere.
void ScriptRunner::Focus(const ScriptStep& step, pellor::TComponent& component, bool byMouse) {
  auto* control = dynamic_cast<pellor::TWinControl*>(&component);
  if (control == nullptr) Fail(step, NameOf(component) + " cannot take the focus");
  CheckUsable(step, component);
  if (!control->CanFocus()) Fail(step, NameOf(component) + " cannot take the focus");
  pellor::TCustomForm* form = pellor::GetParentForm(control);
  Deliver([&] {
    // An inactive form is brought to front first, as a user's click or Tab would land on a form in
    // front.
    if (!form->Active()) form->BringToFront();
    if (byMouse) {
      form->SetActiveControlByMouse(control);
    } else {
      form->SetActiveControl(control);
    }
  });
  if (form->ActiveControl() != control) {
    pellor::TWinControl* holder = form->ActiveControl();
    Fail(step, "the focus did not move to " + NameOf(component) + "; it stayed on " +
                   (holder != nullptr ? NameOf(*holder) : NameOf(*form)));
  }
}

// The script's UTF-8 is converted to the target's code page; text with a character the page lacks
// fails the step rather than arriving altered.
std::string ScriptRunner::Host(const ScriptStep& step, const std::string& utf8, int codePage) {
  std::optional<std::string> text = FromUtf8(utf8, codePage);
  if (!text.has_value()) {
    Fail(step, "the text " + Quoted(utf8) + " has characters that code page " +
                   std::to_string(codePage) + " lacks");
  }
  return *text;
}

// `answer` and `popup` only queue a choice on the platform, so they must come before the step that
// opens the dialog or menu.
void ScriptRunner::Run(const ScriptStep& step) {
  switch (step.kind) {
    case StepKind::kKey: Key(step); break;
    case StepKind::kType: Type(step); break;
    case StepKind::kClick: Click(step); break;
    case StepKind::kPress:
    case StepKind::kMove:
    case StepKind::kRelease: Pointer(step); break;
    case StepKind::kDblClick: DblClick(step); break;
    case StepKind::kRightClick: RightClick(step); break;
    case StepKind::kChoose: Choose(step); break;
    case StepKind::kCheck:
    case StepKind::kUncheck: Check(step); break;
    case StepKind::kFocus: Focus(step, Resolve(step, step.words[0])); break;
    case StepKind::kPage: Page(step); break;
    case StepKind::kCell:
    case StepKind::kRow: Cell(step); break;
    case StepKind::kAnswer: platform_.QueueAnswer(step.words[0]); break;
    case StepKind::kPopup: platform_.QueuePopupChoice(step.words[0]); break;
    case StepKind::kClose: Close(step); break;
    case StepKind::kSnapshot: Snapshot(step); break;
    case StepKind::kExpectProperty: ExpectProperty(step); break;
    case StepKind::kExpectCell: ExpectCell(step); break;
    case StepKind::kExpectDialog: ExpectDialog(step, false); break;
    case StepKind::kExpectNoDialog: ExpectDialog(step, true); break;
    case StepKind::kExpectWindow: ExpectWindow(step); break;
    case StepKind::kExpectBeeps: ExpectBeeps(step); break;
  }
}

// Every keystroke is followed by a settle, so the next key sees the windows its predecessor opened
// or closed.
void ScriptRunner::Key(const ScriptStep& step) {
  for (const KeyStroke& stroke : step.keys) {
    // Each key goes to the window that has the input by then: the key
    // before it may have opened or closed one.
    pellor::TCustomForm& form = InputWindow(step);
    if (!form.AcceptsInput()) Fail(step, "window " + NameOf(form) + " takes no input");
    pellor::TShiftState shift;
    if (stroke.shift) shift.Include(pellor::ssShift);
    if (stroke.ctrl) shift.Include(pellor::ssCtrl);
    if (stroke.alt) shift.Include(pellor::ssAlt);
    Deliver([&] { form.PressKey(stroke.key, shift); });
    Settle();
  }
}

// When a control is named it is focused first; the code page comes from the focused control, or
// from the form when nothing is focused.
void ScriptRunner::Type(const ScriptStep& step) {
  if (!step.words[0].empty()) Focus(step, Resolve(step, step.words[0]));
  pellor::TCustomForm& form = InputWindow(step);
  if (!form.AcceptsInput()) Fail(step, "window " + NameOf(form) + " takes no input");
  pellor::TWinControl* target = form.ActiveControl();
  std::string text = Host(step, step.words[1], CodePageOf(target != nullptr ? *target : form));
  // A line break is the Enter key, which the form may take for its default
  // button; the text between goes as an input method delivers it.
  size_t from = 0;
  // Trace of "ab\rcd": "ab" is typed, Enter is pressed, then "cd" is typed and the loop ends. With
  // "ab\r", from reaches the size and one more pass finds an empty part and stops. Empty text
  // types nothing.
  while (from <= text.size()) {
    const size_t enter = text.find('\r', from);
    const std::string part = text.substr(from, enter == std::string::npos ? std::string::npos : enter - from);
    if (!part.empty()) {
      pellor::TCustomForm& input = InputWindow(step);
      Deliver([&] { input.TypeText(part); });
    }
    if (enter == std::string::npos) break;
    // The input window is looked up again, since the typed part may have opened or closed one.
    pellor::TCustomForm& input = InputWindow(step);
    Deliver([&] { input.PressKey(pellor::VK_RETURN); });
    Settle();
    from = enter + 1;
  }
}

void ScriptRunner::Click(const ScriptStep& step) {
  pellor::TComponent& component = Resolve(step, step.words[0]);
  CheckUsable(step, component);
  if (auto* item = dynamic_cast<pellor::TMenuItem*>(&component)) {
    // A user reaches an item through the menus above it, and opening a menu
    // runs its OnClick, which may enable or rebuild what is below it.
    std::vector<pellor::TMenuItem*> path;
    // Collects the ancestors below the menu's root, each inserted at the front, so the outermost
    // menu is clicked first.
    for (pellor::TMenuItem* i = item->Parent(); i != nullptr && i->Parent() != nullptr; i = i->Parent()) {
      path.insert(path.begin(), i);
    }
    pellor::TComponentWatch watch(item);
    for (pellor::TMenuItem* menu : path) Deliver([&] { menu->Click(); });
    if (!watch) Fail(step, "menu item " + step.words[0] + " went away when its menu opened");
    // Checked again: opening the menus may have hidden or disabled the item.
    CheckUsable(step, *item);
    Deliver([&] { item->Click(); });
    return;
  }
  // CheckUsable has already failed any non-control, so this reference cast cannot throw.
  auto& control = dynamic_cast<pellor::TControl&>(component);
  pellor::TCustomForm* form = pellor::GetParentForm(&control);
  // A non-negative col means X and Y were given. For a 100 x 20 control, (100, 5) is rejected,
  // since points run from 0 to width and height minus one.
  if (step.col >= 0) {
    if (step.col >= control.Width() || step.row >= control.Height()) {
      Fail(step, "(" + std::to_string(step.col) + ", " + std::to_string(step.row) + ") is outside " +
                     NameOf(control) + " (" + std::to_string(control.Width()) + " x " +
                     std::to_string(control.Height()) + ")");
    }
    Deliver([&] { form->ClickControlAt(&control, pellor::TPoint{step.col, step.row}, HeldKeys(step)); });
    return;
  }
  Deliver([&] { form->ClickControl(&control); });
}

// A word of only digits is a tab index, so a sheet named with digits only cannot be picked by
// name. Names match case-insensitively, and a sheet with a hidden tab has TabIndex -1.
void ScriptRunner::Page(const ScriptStep& step) {
  auto& pages = ResolveAs<pellor::TPageControl>(step, step.words[0], "a page control");
  CheckUsable(step, pages);
  const std::string& page = step.words[1];
  int tab = -1;
  bool number = !page.empty() && page.find_first_not_of("0123456789") == std::string::npos;
  if (number) {
    tab = std::atoi(page.c_str());
    if (tab >= pages.TabCount()) {
      Fail(step, NameOf(pages) + " has " + std::to_string(pages.TabCount()) + " tabs, no tab " + page);
    }
  } else {
    pellor::TTabSheet* sheet = nullptr;
    for (int i = 0; i < pages.PageCount() && sheet == nullptr; ++i) {
      if (pellor::SameText(pages.Pages(i)->Name(), page)) sheet = pages.Pages(i);
    }
    if (sheet == nullptr) Fail(step, NameOf(pages) + " has no page " + page);
    tab = sheet->TabIndex();
    if (tab < 0) Fail(step, "the tab of page " + page + " is hidden");
  }
  Deliver([&] { pages.SelectTab(tab); });
}

// For `row`, the column stays the grid's current one. Only data cells pass: with FixedCols 1 and
// ColCount 5, columns 1 to 4 are allowed.
void ScriptRunner::Cell(const ScriptStep& step) {
  auto& grid = ResolveAs<pellor::TCustomGrid>(step, step.words[0], "a grid");
  int col = step.kind == StepKind::kCell ? step.col : grid.Col();
  int row = step.row;
  if (col < grid.FixedCols() || col >= grid.ColCount() || row < grid.FixedRows() ||
      row >= grid.RowCount()) {
    Fail(step, "cell (" + std::to_string(col) + ", " + std::to_string(row) + ") is no data cell of " +
                   NameOf(grid) + " (columns " + std::to_string(grid.FixedCols()) + ".." +
                   std::to_string(grid.ColCount() - 1) + ", rows " + std::to_string(grid.FixedRows()) +
                   ".." + std::to_string(grid.RowCount() - 1) + ")");
  }
  CheckUsable(step, grid);
  // A data grid's rows are its dataset's records, and keys change what a
  // press does: both go the way of the mouse, a press on the cell's middle.
  auto* dataGrid = dynamic_cast<pellor::TCustomDBGrid*>(&grid);
  // A data grid, or any grid with keys held, gets a press at the middle of the cell. Other grids
  // are focused and then have the cell made current directly.
  if (dataGrid != nullptr || !HeldKeys(step).Empty()) {
    // A negative browse row means the grid row lies beyond the dataset's records on screen.
    if (dataGrid != nullptr && dataGrid->BrowseRowOf(row) < 0) {
      Fail(step, "row " + std::to_string(row) + " of " + NameOf(grid) + " shows no record");
    }
    const pellor::TRect rect = grid.CellRect(col, row);
    pellor::TCustomForm* form = pellor::GetParentForm(&grid);
    const pellor::TPoint at{(rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2};
    Deliver([&] { form->ClickControlAt(&grid, at, HeldKeys(step)); });
    return;
  }
  // A click on a cell gives the grid the focus first.
  if (grid.CanFocus() && grid.TabStop()) Focus(step, grid);
  Deliver([&] { grid.FocusCell(col, row); });
}

void ScriptRunner::Close(const ScriptStep& step) {
  pellor::TCustomForm* form = nullptr;
  // With no name given, the window with the input is closed.
  if (step.words[0].empty()) {
    form = &InputWindow(step);
  } else {
    form = FindWindow(step.words[0]);
    if (form == nullptr || !form->Visible()) Fail(step, "no open window " + step.words[0]);
  }
  // A user cannot close a window that a modal window blocks (its close box
  // does nothing), so neither can a script.
  if (!form->AcceptsInput()) {
    const pellor::TCustomForm* modal = pellor::Screen().ModalForm();
    Fail(step, "window " + NameOf(*form) + " takes no input and cannot be closed" +
                   (modal != nullptr ? " (the modal window " + NameOf(*modal) + " is in front)" : ""));
  }
  Deliver([&] { form->CloseByUser(); });
}

// With no file, the JSON goes to the output stream and is flushed. A file is truncated and written
// byte for byte, and a failed write fails the step with the system's error text.
void ScriptRunner::Snapshot(const ScriptStep& step) {
  std::string json = SnapshotJson(platform_.Shown(), platform_.BeepCount());
  const std::string& file = step.words[0];
  if (file.empty()) {
    std::fputs(json.c_str(), out_);
    std::fflush(out_);
    return;
  }
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream << json;
  stream.close();
  if (!stream) Fail(step, "cannot write the snapshot to " + file + ": " + std::strerror(errno));
}

// A published property is read first and converted from the component's code page; an exception
// from reading it becomes this step's failure. Only then is a user-visible state from StateText
// tried.
void ScriptRunner::ExpectProperty(const ScriptStep& step) {
  pellor::TComponent& component = Resolve(step, step.words[0]);
  const std::string& property = step.words[1];
  std::string actual;
  if (pellor::IsPublishedProp(component, property)) {
    try {
      actual = ToUtf8(pellor::GetPropText(component, property), CodePageOf(component));
    } catch (const std::exception& error) {
      Fail(step, error.what());
    }
  } else if (std::optional<std::string> state = StateText(component, property)) {
    actual = *state;
  } else {
    Fail(step, NameOf(component) + " (" + component.ClassName() + ") has no published property or state " +
                   property);
  }
  if (actual != step.words[2]) {
    Fail(step, step.words[0] + "." + property + " is " + Quoted(actual) + ", expected " +
                   Quoted(step.words[2]));
  }
}

void ScriptRunner::ExpectCell(const ScriptStep& step) {
  auto& grid = ResolveAs<pellor::TCustomGrid>(step, step.words[0], "a grid");
  // Only the upper bounds are checked here. GridCellText gives nullopt for a grid that shows no
  // texts of its own.
  if (step.col >= grid.ColCount() || step.row >= grid.RowCount()) {
    Fail(step, NameOf(grid) + " has no cell (" + std::to_string(step.col) + ", " +
                   std::to_string(step.row) + ")");
  }
  std::optional<std::string> text = GridCellText(grid, step.col, step.row);
  if (!text.has_value()) Fail(step, NameOf(grid) + " shows no texts of its own");
  std::string actual = ToUtf8(*text, CodePageOf(grid));
  if (actual != step.words[3]) {
    Fail(step, "cell (" + std::to_string(step.col) + ", " + std::to_string(step.row) + ") of " +
                   NameOf(grid) + " is " + Quoted(actual) + ", expected " + Quoted(step.words[3]));
  }
}

// dialogsExpected_ is a cursor into the platform's list of dialogs shown. Each `expect dialog`
// consumes the next one in order, and `expect no dialog` fails on the first one not yet consumed:
// with 3 shown and 2 expected, it reports the third.
void ScriptRunner::ExpectDialog(const ScriptStep& step, bool none) {
  const std::vector<ShownDialog>& shown = platform_.Shown();
  if (none) {
    if (dialogsExpected_ < shown.size()) {
      const pellor::MessageDialogRequest& request = shown[dialogsExpected_].request;
      Fail(step, "a dialog no expect checked was shown: " + Quoted(ToUtf8(request.text, CodePageOf(request))));
    }
    return;
  }
  if (dialogsExpected_ >= shown.size()) {
    Fail(step, "no further dialog was shown; expected " + Quoted(step.words[0]));
  }
  const pellor::MessageDialogRequest& request = shown[dialogsExpected_++].request;
  std::string actual = ToUtf8(request.text, CodePageOf(request));
  if (actual != step.words[0]) {
    // The cursor was already advanced, so the dialog number in this message counts from 1.
    Fail(step, "dialog " + std::to_string(dialogsExpected_) + " said " + Quoted(actual) + ", expected " +
                   Quoted(step.words[0]));
  }
}

// Counts the beeps since the last `expect beeps`, and moves the baseline even when the check
// fails. Example: BeepCount 5 with baseline 2 gives 3, and the baseline becomes 5.
void ScriptRunner::ExpectBeeps(const ScriptStep& step) {
  const int beeps = platform_.BeepCount() - beepsExpected_;
  beepsExpected_ = platform_.BeepCount();
  if (beeps != step.row) {
    Fail(step, "the program beeped " + std::to_string(beeps) + " times, expected " + std::to_string(step.row));
  }
}

void ScriptRunner::ExpectWindow(const ScriptStep& step) {
  pellor::TCustomForm& form = InputWindow(step);
  // The name is matched with the form's own test, against the window that InputWindow picks.
  if (!form.ModalWindowIs(step.words[0])) {
    Fail(step, "the window with the input is " + NameOf(form) + ", expected " + step.words[0]);
  }
}

}  // namespace tamlo
