/*
 * Models forms, the screen and the application without a real window system: the platform object
 * receives only show, hide, invalidate and modal-loop calls. A form registers with Screen when
 * constructed and leaves it when destroyed; Screen keeps the front-to-back form list, the modal
 * stack and the active form, and hands activation on whenever a form hides or goes away. Input
 * enters through PressKey, SendKeyDown/Press/Up, TypeText and the click methods, which check
 * AcceptsInput and route a key through menu shortcuts, dialog keys, the KeyPreview handler, the
 * control's handler and IKeyHandling, in that order. Every event handler may free or refocus
 * anything, so each step after a handler checks TComponentWatch guards and the active control
 * before going on.
 */
#include "platform/ui/forms.h"

#include <algorithm>
#include <optional>

#include "platform/rtl/strutils.h"
#include "platform/ui/comctrls_pages.h"
#include "platform/ui/stdctrls.h"

namespace pellor {

namespace {

// Names for the ModalResult property, read and written through kModalResultIdents.
constexpr TIdentEntry kModalResultEntries[] = {
    {kModalNone, "mrNone"},   {kModalOk, "mrOk"},   {kModalCancel, "mrCancel"},   {kModalAbort, "mrAbort"},
    {kModalRetry, "mrRetry"}, {kModalIgnore, "mrIgnore"}, {kModalYes, "mrYes"}, {kModalNo, "mrNo"},
    {kModalAll, "mrAll"},     {kModalNoToAll, "mrNoToAll"}, {kModalYesToAll, "mrYesToAll"},
};

// Both "crSizeAll" and "crSize" map to crSizeAll, so either name reads back as the same value.
constexpr TIdentEntry kCursorEntries[] = {
    {crDefault, "crDefault"},   {crNone, "crNone"},         {crArrow, "crArrow"},
    {crCross, "crCross"},       {crIBeam, "crIBeam"},       {crSizeNESW, "crSizeNESW"},
    {crSizeNS, "crSizeNS"},     {crSizeNWSE, "crSizeNWSE"}, {crSizeWE, "crSizeWE"},
    {crUpArrow, "crUpArrow"},   {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"},
    {crNoDrop, "crNoDrop"},     {crHSplit, "crHSplit"},     {crVSplit, "crVSplit"},
    {crMultiDrag, "crMultiDrag"}, {crSQLWait, "crSQLWait"}, {crNo, "crNo"},
    {crAppStart, "crAppStart"}, {crHelp, "crHelp"},         {crHandPoint, "crHandPoint"},
    {crSizeAll, "crSizeAll"},   {crSizeAll, "crSize"},
};

// The non-client metrics of the headless model (see ClientWidth).
constexpr int kThinFrame = 3;
constexpr int kSizingFrame = 4;
constexpr int kCaptionHeight = 19;
constexpr int kToolCaptionHeight = 16;
constexpr int kMenuBarHeight = 19;
// The bounds a new form starts with.
constexpr int kDefaultWidth = 320;
constexpr int kDefaultHeight = 240;

// x in the low 16 bits and y in the high 16, each cut to 16 bits, so -1 becomes 0xFFFF; the lParam
// of WM_MOVE.
intptr_t PointParam(int x, int y) {
  return static_cast<intptr_t>(static_cast<uint16_t>(x) | (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16));
}

// A published boolean property of the control, or nullopt without one.
std::optional<bool> BoolProp(TControl* control, std::string_view name) {
  const TPropInfo* info = FindPropInfo(*control, name);
  // A property of another kind, or one without a getter, counts as absent.
  if (info == nullptr || info->kind != PropKind::kBoolean || !info->getOrdinal) return std::nullopt;
  return info->getOrdinal(*control) != 0;
}

// The keys that ask the focused control for its context menu.
bool IsContextMenuKey(uint16_t key, TShiftState shift) {
  // Ctrl or Alt rules the key out; the Apps key needs no Shift while F10 needs it.
  if (shift.Contains(ssCtrl) || shift.Contains(ssAlt)) return false;
  return key == VK_APPS || (key == VK_F10 && shift.Contains(ssShift));
}

bool EnabledChain(const TControl* control) {
  // A control counts as enabled only when it and every parent up to the top are enabled.
  for (const TControl* c = control; c != nullptr; c = c->Parent()) {
    if (!c->Enabled()) return false;
  }
  return true;
}

// The first control below `parent`, in control order, whose boolean property
// `name` is set and which a user could press.
TControl* FindButton(const TWinControl& parent, std::string_view name) {
  // Depth first: a control is tested before its children, and an invisible or disabled control
  // hides its whole subtree.
  for (int i = 0; i < parent.ControlCount(); ++i) {
    TControl* control = parent.Controls(i);
    if (!control->Visible() || !control->Enabled()) continue;
    if (BoolProp(control, name).value_or(false)) return control;
    if (auto* win = dynamic_cast<TWinControl*>(control)) {
      if (TControl* found = FindButton(*win, name)) return found;
    }
  }
  return nullptr;
}

// The Name, or the class name when the form has none, used in every error message.
std::string FormName(const TCustomForm& form) { return form.ModalWindowName(); }

// Buttons, check boxes and radio buttons pass the focus among themselves
// with the arrow keys, as a dialog's row of buttons does.
bool TakesArrowFocus(const TWinControl* control) {
  return dynamic_cast<const TButton*>(control) != nullptr || dynamic_cast<const TCustomCheckBox*>(control) != nullptr ||
         dynamic_cast<const TRadioButton*>(control) != nullptr;
}

// The sibling of `control` before or after it in tab order that takes the
// focus from arrow keys, wrapping; nullptr when it has none.
TWinControl* ArrowSibling(TWinControl* control, bool forward) {
  TWinControl* parent = control->Parent();
  if (parent == nullptr) return nullptr;
  // The loop ends on reaching `control` again, so a full circle without a match returns nullptr
  // instead of running forever.
  for (TWinControl* next = parent->FindNextControl(control, forward, false, true); next != nullptr && next != control;
       next = parent->FindNextControl(next, forward, false, true)) {
    if (TakesArrowFocus(next)) return next;
  }
  return nullptr;
}

}  // namespace

const TIdentMap kModalResultIdents{"TModalResult", kModalResultEntries};
const TIdentMap kCursorIdents{"TCursor", kCursorEntries};

// Clears heldByCreator_ so the form no longer counts as held, then frees it; errors from its
// destroy handlers are dropped because a deleter cannot pass them on.
void TFormFree::operator()(TCustomForm* form) const {
  if (form == nullptr) return;
  form->heldByCreator_ = false;
  try {
    form->Free();
  } catch (...) {
  }
}

// ---- TCustomForm ------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TCustomForm, TWinControl);
PELLOR_DEFINE_CLASS(TForm, TCustomForm);

void TCustomForm::DefineProperties(PropertyBuilder<TCustomForm>& p) {
  p.Text("Caption", &TControl::Caption, &TControl::SetCaption)
      .Enum("BorderStyle", kFormBorderStyleInfo, &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle)
      .Set("BorderIcons", kBorderIconInfo, &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons)
      .Enum("Position", kPositionInfo, &TCustomForm::Position, &TCustomForm::SetPosition)
      .Enum("WindowState", kWindowStateInfo, &TCustomForm::WindowState, &TCustomForm::SetWindowState)
      .Enum("FormStyle", kFormStyleInfo, &TCustomForm::FormStyle, &TCustomForm::SetFormStyle)
      .Bool("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview)
      .Bool("Scaled", &TCustomForm::Scaled, &TCustomForm::SetScaled)
      .Integer("PixelsPerInch", &TCustomForm::PixelsPerInch, &TCustomForm::SetPixelsPerInch)
      .Integer("ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth)
      .Integer("ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight)
      .Reference("Menu", &TCustomForm::Menu, &TCustomForm::SetMenu)
      .Reference("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl)
      .Integer("ModalResult", &TCustomForm::ModalResult, &TCustomForm::SetModalResult, &kModalResultIdents)
      .Event("OnCreate", &TCustomForm::OnCreate)
      .Event("OnShow", &TCustomForm::OnShow)
      .Event("OnHide", &TCustomForm::OnHide)
      .Event("OnClose", &TCustomForm::OnClose)
      .Event("OnCloseQuery", &TCustomForm::OnCloseQuery)
      .Event("OnDestroy", &TCustomForm::OnDestroy)
      .Event("OnResize", &TCustomForm::OnResize)
      .Event("OnPaint", &TCustomForm::OnPaint)
      .Event("OnActivate", &TCustomForm::OnActivate)
      .Event("OnDeactivate", &TCustomForm::OnDeactivate)
      .Event("OnShortCut", &TCustomForm::OnShortCut);
}

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
  // The control-level setter skips positioning, OnShow and the platform, so a new form is simply
  // hidden.
  TControl::SetVisible(false);
  SetParentFont(false);
  SetColor(clBtnFace);
  SetBounds(0, 0, kDefaultWidth, kDefaultHeight);
  // The form joins the back of Screen's list.
  Screen().AddForm(this);
}

TCustomForm::~TCustomForm() {
  // Marking first makes Perform, SetBounds and SetVisible short-circuit during the teardown.
  MarkDestroying();
  // Owned forms run OnDestroy while this form still exists.
  FreeOwnedFormsHandlers();
  try {
    if (Visible()) CurrentPlatform().HideWindow(*this);
  } catch (...) {
  }
  // Last, so that Screen can hand the input to another form only after this one is out of its
  // lists.
  Screen().RemoveForm(this);
}

void TCustomForm::AfterConstruction() {
  // OnCreate runs at most once however often this is called.
  if (created_) return;
  created_ = true;
  DoCreate();
}

void TCustomForm::Free() {
  if (freed_) return;
  // A destructor is already running, called by the owner.
  if (Destroying()) {
    // Its owner is freeing it: only the handlers are left to run here.
    RunDestroyHandlers();
    return;
  }
  if (modalShowing_) {
    // Freeing the window under its own modal loop would pull it out from
    // under the loop: end the loop, and free the form once it returned.
    releaseAfterModal_ = true;
    endModalNow_ = true;
    if (modalResult_ == kModalNone) SetModalResult(kModalCancel);
    return;
  }
  freed_ = true;
  // Marked before the handlers, so they run against a form that already refuses showing and
  // messages.
  MarkDestroying();
  struct DeleteAtEnd {
    TCustomForm* form;
    // The delete runs when Free leaves, even if OnDestroy throws; the error then still propagates
    // after the form is gone.
    ~DeleteAtEnd() { delete form; }
  } deleteAtEnd{this};
  RunDestroyHandlers();
}

void TCustomForm::Release() {
  // A form held by its creator is freed only by TFormFree, so a caFree close or CM_RELEASE is
  // refused here.
  if (heldByCreator_) {
    throw EInvalidOperation("Form '" + FormName(*this) +
                            "' is held by its creator and cannot free itself; close it with caHide");
  }
  if (freed_ || Destroying()) return;
  const WindowHandle handle = Handle();
  // At most one CM_RELEASE is pending, so repeated calls free the form once; DefaultMessage
  // answers it with Free.
  if (!MessagePending(handle, CM_RELEASE)) PostMessage(handle, CM_RELEASE, 0, 0);
}

void TCustomForm::RunDestroyHandlers() {
  // OnDestroy runs once whether Free, an owner form's destructor or the application's destructor
  // reaches it first.
  if (destroyHandled_) return;
  destroyHandled_ = true;
  DoDestroy();
}

void TCustomForm::FreeOwnedFormsHandlers() {
  // Backwards, because a handler may free components and shrink the list under the loop.
  for (int i = ComponentCount() - 1; i >= 0; --i) {
    if (i >= ComponentCount()) continue;  // a handler freed more than itself
    if (auto* form = dynamic_cast<TCustomForm*>(Components(i))) {
      try {
        form->RunDestroyHandlers();
      } catch (...) {
        // A destructor has nowhere to pass it.
      }
    }
  }
}

// ---- Appearance -----------------------------------------------------------------------------

void TCustomForm::NonClientSize(int& width, int& height) const {
  // Example: bsSizeable with a menu gives 8 by 46 (frame 4 per side, caption 19, menu 19);
  // bsToolWindow without a menu gives 6 by 22; bsNone gives 0, plus 19 for a menu.
  int frame = 0;
  int caption = 0;
  switch (borderStyle_) {
    case bsNone: break;
    case bsSizeable:
    case bsSizeToolWin: frame = kSizingFrame; break;
    default: frame = kThinFrame; break;
  }
  if (borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin) {
    caption = kToolCaptionHeight;
  } else if (borderStyle_ != bsNone) {
    caption = kCaptionHeight;
  }
  width = 2 * frame;
  height = 2 * frame + caption + (menu_.Get() != nullptr ? kMenuBarHeight : 0);
}

int TCustomForm::ClientWidth() const {
  int w = 0;
  int h = 0;
  NonClientSize(w, h);
  // Clamped so that a form smaller than its frame reports 0, never a negative client width.
  return std::max(Width() - w, 0);
}

int TCustomForm::ClientHeight() const {
  int w = 0;
  int h = 0;
  NonClientSize(w, h);
  return std::max(Height() - h, 0);
}

void TCustomForm::SetClientWidth(int clientWidth) {
  int w = 0;
  int h = 0;
  NonClientSize(w, h);
  // A negative client width is treated as 0.
  SetWidth(std::max(clientWidth, 0) + w);
}

void TCustomForm::SetClientHeight(int clientHeight) {
  int w = 0;
  int h = 0;
  NonClientSize(w, h);
  SetHeight(std::max(clientHeight, 0) + h);
}

// Outer bounds are recomputed from the current frame, so a border or menu change keeps the client
// area; adding a menu, for instance, makes the form 19 taller.
void TCustomForm::KeepClientSize(int clientWidth, int clientHeight) {
  int w = 0;
  int h = 0;
  NonClientSize(w, h);
  SetBounds(Left(), Top(), clientWidth + w, clientHeight + h);
}

void TCustomForm::SetBounds(int left, int top, int width, int height) {
  // Both flags are taken before the base call changes the bounds; negative sizes are compared as
  // 0.
  const bool moved = left != Left() || top != Top();
  const bool resized = std::max(width, 0) != Width() || std::max(height, 0) != Height();
  TWinControl::SetBounds(left, top, width, height);
  if (Destroying()) return;
  TComponentWatch self(this);
  // WM_MOVE is sent only to a registered handler; DefaultMessage would ignore it anyway.
  if (moved && handlers_.count(WM_MOVE) != 0) Perform(WM_MOVE, 0, PointParam(Left(), Top()));
  // Resize is skipped when the WM_MOVE handler freed the form.
  if (resized && self) Resize();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle borderStyle) {
  if (borderStyle == borderStyle_) return;
  // Read under the old style, so the client area keeps its size through the change.
  const int cw = ClientWidth();
  const int ch = ClientHeight();
  borderStyle_ = borderStyle;
  Changed("BorderStyle");
  KeepClientSize(cw, ch);
}

void TCustomForm::SetBorderIcons(TBorderIcons borderIcons) {
  if (borderIcons == borderIcons_) return;
  borderIcons_ = borderIcons;
  Changed("BorderIcons");
}

void TCustomForm::SetPosition(TPosition position) {
  if (position == position_) return;
  position_ = position;
  Changed("Position");
}

void TCustomForm::SetWindowState(TWindowState windowState) {
  if (windowState == windowState_) return;
  windowState_ = windowState;
  Changed("WindowState");
}

void TCustomForm::SetFormStyle(TFormStyle formStyle) {
  if (formStyle == formStyle_) return;
  formStyle_ = formStyle;
  Changed("FormStyle");
}

void TCustomForm::SetKeyPreview(bool keyPreview) {
  if (keyPreview == keyPreview_) return;
  keyPreview_ = keyPreview;
  Changed("KeyPreview");
}

void TCustomForm::SetScaled(bool scaled) {
  if (scaled == scaled_) return;
  scaled_ = scaled;
  Changed("Scaled");
}

void TCustomForm::SetPixelsPerInch(int pixelsPerInch) {
  if (pixelsPerInch == pixelsPerInch_) return;
  pixelsPerInch_ = pixelsPerInch;
  Changed("PixelsPerInch");
}

void TCustomForm::SetMenu(TMainMenu* menu) {
  if (menu == menu_.Get()) return;
  const int cw = ClientWidth();
  const int ch = ClientHeight();
  menu_.Set(menu);
  // The plain copy is what Notification compares against when the menu is removed.
  menuRaw_ = menu_.Get();
  Changed("Menu");
  KeepClientSize(cw, ch);
}

TPoint TCustomForm::ClientOffset() const {
  int w = 0;
  int h = 0;
  NonClientSize(w, h);
  // The frame is even on all four sides; caption and menu bar sit on top.
  return {w / 2, h - w / 2};
}

void TCustomForm::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  // Only removals count, and none while the form itself is being torn down.
  if (operation != opRemove || component == nullptr || Destroying()) return;
  if (component == activeRaw_) {
    activeRaw_ = nullptr;
    Changed("ActiveControl");
    // Screen passes this on only when this form is the active one.
    Screen().ActiveControlChanged(this);
  }
  if (component == menuRaw_) {
    menuRaw_ = nullptr;
    Changed("Menu");
  }
}

// ---- Showing ---------------------------------------------------------------------------

void TCustomForm::ApplyPosition() {
  int areaLeft = 0;
  int areaTop = 0;
  int areaWidth = Screen().Width();
  int areaHeight = Screen().Height();
  const TCustomForm* over = nullptr;
  switch (position_) {
    case poScreenCenter:
    case poDesktopCenter: break;
    case poMainFormCenter: over = Application().MainForm(); break;
    case poOwnerFormCenter: over = dynamic_cast<const TCustomForm*>(Owner()); break;
    // Any other position leaves the bounds as they are.
    default: return;
  }
  // A missing, hidden or self reference falls back to the whole screen.
  if (over != nullptr && over != this && over->Visible()) {
    areaLeft = over->Left();
    areaTop = over->Top();
    areaWidth = over->Width();
    areaHeight = over->Height();
  }
  // Example: a 320 by 240 form on a 1024 by 768 screen lands at (352, 264).
  int left = areaLeft + (areaWidth - Width()) / 2;
  int top = areaTop + (areaHeight - Height()) / 2;
  // A form larger than the screen keeps its caption on the screen.
  left = std::max(left, 0);
  top = std::max(top, 0);
  SetBounds(left, top, Width(), Height());
}

void TCustomForm::SetVisible(bool visible) {
  if (visible == Visible()) return;
  if (Destroying()) {
    TControl::SetVisible(visible);
    return;
  }
  TComponentWatch self(this);
  if (visible) {
    ApplyPosition();
    TControl::SetVisible(true);
    // Records the modal depth at showing time, which AcceptsInput compares with the current depth;
    // a form shown inside a modal loop is thereby usable.
    showLevel_ = Screen().ModalLevel();
    DoShow();
    // OnShow may hide or free the form; then the platform never shows it.
    if (!self || !Visible()) return;
    CurrentPlatform().ShowWindow(*this);
    if (!self || !Visible()) return;
    // A form shown behind a modal window becomes visible but not active.
    if (AcceptsInput()) Activate(true);
  } else {
    if (modalShowing_ && modalResult_ == kModalNone) {
      // A modal form that is hidden cannot be answered any more: its loop ends.
      endModalNow_ = true;
      SetModalResult(kModalCancel);
    }
    // The flag drops before OnHide, so the handler sees a hidden form.
    TControl::SetVisible(false);
    DoHide();
    if (!self) return;
    CurrentPlatform().HideWindow(*this);
    // If this form was active, another visible form that takes input becomes active.
    Screen().FormHidden(this);
  }
}

void TCustomForm::Show() {
  TComponentWatch self(this);
  SetVisible(true);
  // Also puts an already visible form to the front.
  if (self && Visible()) BringToFront();
}

void TCustomForm::BringToFront() {
  if (Destroying()) return;
  // The list order changes even for a hidden form.
  Screen().MoveToFront(this);
  if (!Visible()) return;
  TComponentWatch self(this);
  CurrentPlatform().BringWindowToFront(*this);
  if (self && AcceptsInput()) Activate();
}

void TCustomForm::Activate(bool shown) {
  TComponentWatch self(this);
  // May run activation handlers that hide, free or deactivate this form.
  Screen().SetActiveForm(this);
  if (!self || !Active()) return;
  TWinControl* current = ActiveControl();
  // A missing or no longer focusable active control is replaced by the first tab stop.
  if (current == nullptr || !current->CanFocus()) {
    SelectFirst();
  } else if (shown) {
    // Only a form just shown tells its kept control that the focus arrived again.
    current->FocusArrived(false);
  }
}

bool TCustomForm::Active() const { return Screen().ActiveForm() == this; }

bool TCustomForm::AcceptsInput() const {
  if (!Visible() || !Enabled() || Destroying()) return false;
  // Example: the main form shown at depth 0 refuses input once a modal form is pushed (depth 1),
  // while the modal form, shown after its push, recorded 1 and accepts it.
  return Screen().ModalLevel() == 0 || showLevel_ >= Screen().ModalLevel();
}

void TCustomForm::CheckAcceptsInput() const {
  // The first failing condition names the reason in the error.
  if (Destroying()) throw EInvalidOperation("Form '" + FormName(*this) + "' is being destroyed");
  if (!Visible()) throw EInvalidOperation("Form '" + FormName(*this) + "' is not shown and takes no input");
  if (!Enabled()) throw EInvalidOperation("Form '" + FormName(*this) + "' is disabled and takes no input");
  if (!AcceptsInput()) {
    const TCustomForm* modal = Screen().ModalForm();
    throw EInvalidOperation("Form '" + FormName(*this) + "' takes no input while the modal window '" +
                            (modal != nullptr ? FormName(*modal) : std::string("?")) + "' is shown");
  }
}

int TCustomForm::ShowModal() { return ExecuteModal(true); }

int TCustomForm::ExecuteModal(bool runCloseProtocol) {
  const std::string name = FormName(*this);
  if (Destroying()) throw EInvalidOperation("Form '" + name + "' is being destroyed and cannot be shown");
  if (modalShowing_) throw EInvalidOperation("Form '" + name + "' is already shown modally");
  if (Visible()) throw EInvalidOperation("Cannot make the visible form '" + name + "' modal");
  if (!Enabled()) throw EInvalidOperation("Cannot make the disabled form '" + name + "' modal");

  // The previous active form gets the input back after the loop, if it still exists.
  TCustomForm* previous = Screen().ActiveForm();
  TComponentWatch previousWatch(previous);
  modalResult_ = kModalNone;
  modalShowing_ = true;
  closeOnModalResult_ = runCloseProtocol;
  releaseAfterModal_ = false;
  endModalNow_ = false;
  // Pushed before SetVisible, so showLevel_ counts this form and it accepts input in its own loop.
  Screen().PushModal(this);
  // The form may be freed under its loop with its owner; the screen has then
  // forgotten it and given the input to another window, and nothing of the
  // form may be touched.
  TComponentWatch self(this);
  try {
    SetVisible(true);
    CurrentPlatform().RunModalLoop(*this);
  } catch (...) {
    try {
      // Ends the loop state before rethrowing, so the modal stack and visibility are restored on
      // error.
      if (self) EndModal(previousWatch ? previous : nullptr);
    } catch (...) {
      // The first error is the one worth reporting.
    }
    throw;
  }
  if (!self) return kModalCancel;
  EndModal(previousWatch ? previous : nullptr);
  const int result = modalResult_;
  if (releaseAfterModal_) {
    releaseAfterModal_ = false;
    // Set by a Free call or a caFree close during the loop; posts CM_RELEASE, so the form is freed
    // after the caller has its result.
    Release();
  }
  return result;
}

void TCustomForm::EndModal(TCustomForm* previousActive) {
  // Cleared before the hide, or SetVisible would take the form for a live modal one and replace
  // its result with kModalCancel.
  modalShowing_ = false;
  endModalNow_ = false;
  Screen().PopModal(this);
  TComponentWatch previousWatch(previousActive);
  if (Visible()) SetVisible(false);
  if (previousWatch && previousActive != this && previousActive->AcceptsInput()) previousActive->Activate();
}

void TCustomForm::SetModalResult(int result) {
  if (result == modalResult_) return;
  modalResult_ = result;
  Changed("ModalResult");
}

// Tells the modal loop whether it may end. Without a result it goes on; outside a modal loop,
// without the close protocol or when forced, it ends without asking. Otherwise OnCloseQuery and
// OnClose may each veto by resetting the result, caFree defers a release, and the final test
// catches an OnClose handler that reset the result itself.
bool TCustomForm::ConfirmModalEnd() {
  if (modalResult_ == kModalNone) return false;
  if (!modalShowing_ || !closeOnModalResult_ || endModalNow_) return true;
  if (!CloseQuery()) {
    SetModalResult(kModalNone);
    return false;
  }
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) {
    SetModalResult(kModalNone);
    return false;
  }
  if (action == caFree) releaseAfterModal_ = true;
  return modalResult_ != kModalNone;
}

std::string TCustomForm::ModalWindowName() const { return Name().empty() ? ClassName() : Name(); }

bool TCustomForm::ModalWindowIs(std::string_view key) const {
  // Case-insensitive match on the name, when set, or on the class name.
  return (!Name().empty() && SameText(key, Name())) || SameText(key, ClassName());
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) {
    // A copy, so the handler may reassign OnCloseQuery while it runs; the same holds for every
    // handler copied below.
    TCloseQueryEvent handler = OnCloseQuery;
    handler(this, canClose);
  }
  return canClose;
}

void TCustomForm::Close() {
  if (freed_ || Destroying()) return;
  if (modalShowing_) {
    // A modal form only sets its result; its close protocol runs in ConfirmModalEnd.
    SetModalResult(kModalCancel);
    return;
  }
  TComponentWatch self(this);
  if (!CloseQuery() || !self) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (!self) return;
  ApplyCloseAction(action);
}

bool TCustomForm::CloseByUser() {
  // A form behind a modal window, or hidden or disabled, refuses a user's close.
  if (!AcceptsInput()) return false;
  Close();
  return true;
}

void TCustomForm::ApplyCloseAction(TCloseAction action) {
  if (action == caNone) return;
  // Closing the main form ends the application whatever the action, except caNone, and leaves it
  // shown.
  if (Application().MainForm() == this) {
    Application().Terminate();
    return;
  }
  switch (action) {
    case caHide: SetVisible(false); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    case caNone: break;
  }
}

void TCustomForm::DoCreate() {
  if (OnCreate) {
    TNotifyEvent handler = OnCreate;
    handler(this);
  }
}

void TCustomForm::DoShow() {
  if (OnShow) {
    TNotifyEvent handler = OnShow;
    handler(this);
  }
}

void TCustomForm::DoHide() {
  if (OnHide) {
    TNotifyEvent handler = OnHide;
    handler(this);
  }
}

void TCustomForm::DoClose(TCloseAction& action) {
  if (OnClose) {
    TCloseEvent handler = OnClose;
    handler(this, action);
  }
}

void TCustomForm::DoDestroy() {
  if (OnDestroy) {
    TNotifyEvent handler = OnDestroy;
    handler(this);
  }
}

void TCustomForm::Resize() {
  if (OnResize) {
    TNotifyEvent handler = OnResize;
    handler(this);
  }
}

// ---- Focus -------------------------------------------------------------------------------

void TCustomForm::SetActiveControl(TWinControl* control) {
  // The form itself stands for no active control.
  if (control == this) control = nullptr;
  TWinControl* old = ActiveControl();
  if (control == old) return;
  if (control != nullptr) {
    if (!ContainsControl(control)) {
      throw EInvalidOperation("Control '" + control->Name() + "' is not on form '" + FormName(*this) + "'");
    }
    if (!control->CanFocus()) {
      throw EInvalidOperation("Cannot focus a disabled or invisible window ('" + control->Name() + "')");
    }
  }
  TComponentWatch self(this);
  TComponentWatch target(control);
  TComponentWatch oldWatch(old);

  if (old != nullptr) {
    std::vector<TWinControl*> exits;
    // The exit chain runs from the old control up, stopping below the first ancestor that also
    // holds the new control, or at the form.
    for (TWinControl* c = old; c != nullptr && c != this; c = c->Parent()) {
      if (control != nullptr && c->ContainsControl(control)) break;
      exits.push_back(c);
    }
    std::vector<std::unique_ptr<TComponentWatch>> watches;
    std::vector<bool> skip;
    for (TWinControl* c : exits) {
      watches.push_back(std::make_unique<TComponentWatch>(c));
      // Controls already running an exit in an outer call are skipped, so a handler that moves the
      // focus does not run their exits twice.
      skip.push_back(std::find(exiting_.begin(), exiting_.end(), c) != exiting_.end());
    }
    const size_t mark = exiting_.size();
    exiting_.insert(exiting_.end(), exits.begin(), exits.end());
    struct Unmark {
      TComponentWatch& self;
      std::vector<TWinControl*>& list;
      size_t mark;
      ~Unmark() {
        // exiting_ is restored on every way out, but not when the form itself was freed.
        if (self) list.resize(mark);
      }
    } unmark{self, exiting_, mark};
    for (size_t i = 0; i < exits.size(); ++i) {
      if (skip[i] || !watches[i]->Alive()) continue;
      exits[i]->FocusLeaving();
      if (!self) return;
      if (ActiveControl() != (oldWatch ? old : nullptr)) return;  // it moved the focus itself
      if (!watches[i]->Alive() || !exits[i]->OnExit) continue;
      TNotifyEvent handler = exits[i]->OnExit;
      handler(exits[i]);
      if (!self) return;
      if (ActiveControl() != (oldWatch ? old : nullptr)) return;  // the handler moved the focus itself
    }
  }
  // A target freed or made unfocusable by an exit handler leaves the focus on no control change.
  if (control != nullptr && (!target || !control->CanFocus())) return;

  activeControl_.Set(control);
  activeRaw_ = control;
  Changed("ActiveControl");
  Screen().ActiveControlChanged(this);
  if (control == nullptr) return;
  // Tells the control whether a mouse click brought the focus.
  control->FocusArrived(focusByMouse_);
  if (!self || !target || ActiveControl() != control) return;

  std::vector<TWinControl*> enters;
  // The enter chain is the mirror of the exit chain: ancestors that also hold the old control are
  // left out.
  for (TWinControl* c = control; c != nullptr && c != this; c = c->Parent()) {
    if (oldWatch && c->ContainsControl(old)) break;
    enters.push_back(c);
  }
  // Outermost container first, so OnEnter of a panel runs before that of the edit inside it.
  std::reverse(enters.begin(), enters.end());
  std::vector<std::unique_ptr<TComponentWatch>> watches;
  for (TWinControl* c : enters) watches.push_back(std::make_unique<TComponentWatch>(c));
  for (size_t i = 0; i < enters.size(); ++i) {
    if (!watches[i]->Alive() || !enters[i]->OnEnter) continue;
    TNotifyEvent handler = enters[i]->OnEnter;
    handler(enters[i]);
    if (!self || ActiveControl() != control) return;
  }
}

void TCustomForm::SetActiveControlByMouse(TWinControl* control) {
  // The flag is reset when the call leaves, even by an exception, unless the form was freed.
  struct Unmark {
    TComponentWatch self;
    bool& flag;
    ~Unmark() {
      if (self) flag = false;
    }
  } unmark{TComponentWatch(this), focusByMouse_};
  focusByMouse_ = true;
  SetActiveControl(control);
}

void TCustomForm::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
  // Passing the form, or nullptr, starts from the beginning of the tab order; without a next
  // control the focus stays.
  TWinControl* next = FindNextControl(current == this ? nullptr : current, goForward, checkTabStop, false);
  if (next != nullptr) SetActiveControl(next);
}

void TCustomForm::SelectFirst() { SelectNext(nullptr, true, true); }

TWinControl* TCustomForm::FocusTarget() const {
  TWinControl* control = ActiveControl();
  if (control != nullptr && control != this && ContainsControl(control) && control->CanFocus()) return control;
  // Key input falls back to the form itself.
  return const_cast<TCustomForm*>(this);
}

// ---- Input ---------------------------------------------------------------------------------

bool TCustomForm::IsShortCut(TShortCut shortCut) {
  if (shortCut == scNone) return false;
  TComponentWatch self(this);
  if (OnShortCut) {
    bool handled = false;
    TShortCutEvent handler = OnShortCut;
    handler(shortCut, handled);
    // A handled shortcut, or a handler that freed the form, counts as used.
    if (handled || !self) return true;
  }
  if (TMainMenu* menu = Menu()) return menu->IsShortCut(shortCut);
  return false;
}

bool TCustomForm::MenuShortCut(TWinControl* target, TShortCut shortCut) {
  // A shortcut whose key part is empty or a bare modifier matches no menu item.
  const uint16_t key = shortCut & 0x1FFF;
  if (key == 0 || key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) return false;
  std::vector<TPopupMenu*> popups;
  for (TControl* c = target; c != nullptr; c = c->Parent()) {
    TPopupMenu* popup = c->PopupMenu();
    // Nearest popup first; a popup shared by a control and its parent is tried once.
    if (popup != nullptr && std::find(popups.begin(), popups.end(), popup) == popups.end()) popups.push_back(popup);
    if (c == this) break;
  }
  std::vector<std::unique_ptr<TComponentWatch>> watches;
  for (TPopupMenu* popup : popups) watches.push_back(std::make_unique<TComponentWatch>(popup));
  TComponentWatch self(this);
  for (size_t i = 0; i < popups.size(); ++i) {
    if (!watches[i]->Alive()) continue;
    if (popups[i]->IsShortCut(shortCut)) return true;
    if (!self) return true;
  }
  return IsShortCut(shortCut);
}

bool TCustomForm::DialogKey(TWinControl* target, uint16_t key, TShiftState shift) {
  TDialogCodes wanted;
  // The form itself wants no keys.
  if (target != this) {
    if (auto* handling = dynamic_cast<IKeyHandling*>(target)) wanted = handling->WantedKeys();
  }
  const bool ctrlOrAlt = shift.Contains(ssCtrl) || shift.Contains(ssAlt);
  // Tab and Shift+Tab move through tab stops unless the control wants Tab.
  if (key == VK_TAB && !ctrlOrAlt && !wanted.Contains(dcWantTab)) {
    SelectNext(target, !shift.Contains(ssShift), true);
    return true;
  }
  if (key == VK_TAB && shift.Contains(ssCtrl) && !shift.Contains(ssAlt) && !wanted.Contains(dcWantTab)) {
    // Ctrl+Tab belongs to the nearest container that pages (a page control
    // around the focused edit), whatever has the focus inside it.
    TComponentWatch self(this);
    for (TWinControl* c = target != this ? target->Parent() : nullptr; c != nullptr && c != this; c = c->Parent()) {
      if (auto* handling = dynamic_cast<IKeyHandling*>(c)) {
        uint16_t k = key;
        handling->HandleKeyDown(k, shift);
        // Handled when the container zeroes the key; otherwise the search goes on up, then past
        // the Ctrl+Tab case.
        if (k == 0 || !self) return true;
      }
    }
  }
  const bool arrow = key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
  // An arrow is taken for focus moves only between buttons, check boxes and radio buttons, and
  // only with no modifier.
  if (arrow && shift.Empty() && target != this && !wanted.Contains(dcWantArrows) && TakesArrowFocus(target)) {
    if (TWinControl* next = ArrowSibling(target, key == VK_RIGHT || key == VK_DOWN)) SetActiveControl(next);
    return true;
  }
  if (shift == TShiftState{ssAlt} && ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) &&
      Accelerator(static_cast<char>(key))) {
    return true;
  }
  if (key == VK_F4 && shift == TShiftState{ssAlt}) {
    CloseByUser();
    return true;
  }
  if ((key == VK_RETURN || key == VK_ESCAPE) && !ctrlOrAlt && !shift.Contains(ssShift) &&
      !wanted.Contains(dcWantAllKeys)) {
    TControl* button = nullptr;
    // Any control with a Default property takes Enter itself, whatever that property's value.
    if (key == VK_RETURN && target != this && BoolProp(target, "Default").has_value()) {
      button = target;  // a focused button takes Enter itself
    } else {
      button = FindButton(*this, key == VK_RETURN ? "Default" : "Cancel");
    }
    // The found button must be enabled up its parent chain and showing, else the key goes on.
    if (button != nullptr && EnabledChain(button) && button->Showing()) {
      button->Click();
      return true;
    }
  }
  return false;
}

namespace {

// The first control below `parent`, in control order, that shows the
// accelerator and that a user can reach.
TControl* FindAccelerated(const TWinControl& parent, char letter) {
  // Depth first, skipping invisible and disabled controls with their children.
  for (int i = 0; i < parent.ControlCount(); ++i) {
    TControl* control = parent.Controls(i);
    if (!control->Visible() || !control->Enabled()) continue;
    if (AcceleratorOf(control->Caption()) == letter) return control;
    auto* win = dynamic_cast<TWinControl*>(control);
    // Only the active page of a page control shows its controls.
    if (auto* pages = dynamic_cast<TPageControl*>(control)) {
      for (int p = 0; p < pages->PageCount(); ++p) {
        TTabSheet* sheet = pages->Pages(p);
        // Tabs with a negative TabIndex are not shown and match nothing.
        if (sheet->TabIndex() >= 0 && sheet->Enabled() && AcceleratorOf(sheet->Caption()) == letter) return sheet;
      }
      // Only the active page is searched, not every page; without one the search stops here.
      win = pages->ActivePage();
    }
    if (win != nullptr) {
      if (TControl* found = FindAccelerated(*win, letter)) return found;
    }
  }
  return nullptr;
}

}  // namespace

bool TCustomForm::Accelerator(char letter) {
  TControl* control = FindAccelerated(*this, letter);
  // Without a control, the top-level items of the main menu are tried.
  if (control == nullptr) {
    TMainMenu* menu = Menu();
    if (menu == nullptr) return false;
    for (int i = 0; i < menu->Items()->Count(); ++i) {
      TMenuItem* item = menu->Items()->Items(i);
      if (item->Visible() && item->Enabled() && AcceleratorOf(item->Caption()) == letter) {
        item->Click();  // opens it
        return true;
      }
    }
    return false;
  }
  TComponentWatch watch(control);
  if (auto* sheet = dynamic_cast<TTabSheet*>(control)) {
    // The accelerator of a tab selects that tab.
    sheet->PageControl()->SelectTab(sheet->TabIndex());
  } else if (auto* label = dynamic_cast<TLabel*>(control)) {
    // A label passes the focus to its FocusControl; the accelerator counts as used even when that
    // control cannot focus.
    if (TWinControl* target = label->FocusControl(); target != nullptr && target->CanFocus()) SetActiveControl(target);
  } else if (dynamic_cast<TCustomCheckBox*>(control) != nullptr || dynamic_cast<TRadioButton*>(control) != nullptr) {
    auto* box = static_cast<TWinControl*>(control);
    if (box->CanFocus()) SetActiveControl(box);
    // The box is clicked only when the focus really landed on it.
    if (watch && ActiveControl() == box) box->Click();
  } else {
    control->Click();
  }
  return true;
}

// kUsed means a shortcut, dialog key or context menu consumed the key; kSwallowed means a handler
// zeroed it or an object was freed; kPassed means nobody took it. Each stage may change the key
// the next one sees.
TCustomForm::KeyRoute TCustomForm::RouteKeyDown(uint16_t key, TShiftState shift) {
  CheckAcceptsInput();
  TWinControl* target = FocusTarget();
  TComponentWatch self(this);
  TComponentWatch targetWatch(target);
  if (MenuShortCut(target, ShortCut(key, shift))) return KeyRoute::kUsed;
  if (!self || !targetWatch) return KeyRoute::kUsed;
  if (DialogKey(target, key, shift)) return KeyRoute::kUsed;
  if (!self || !targetWatch) return KeyRoute::kUsed;

  uint16_t k = key;
  // When the form itself has the focus, its OnKeyDown runs below as the target's handler instead,
  // so it runs once.
  if (target != this && keyPreview_ && OnKeyDown) {
    TKeyEvent handler = OnKeyDown;
    handler(this, k, shift);
    if (!self || k == 0) return KeyRoute::kSwallowed;
  }
  if (!targetWatch) return KeyRoute::kSwallowed;
  if (target->OnKeyDown) {
    TKeyEvent handler = target->OnKeyDown;
    handler(target, k, shift);
    if (!targetWatch || k == 0) return KeyRoute::kSwallowed;
  }
  if (auto* handling = dynamic_cast<IKeyHandling*>(target)) {
    handling->HandleKeyDown(k, shift);
    if (k == 0) return KeyRoute::kSwallowed;
  }
  // The key the control left alone may still be the one a user presses for
  // the context menu; a handler above that changed it asked for another key.
  if (IsContextMenuKey(k, shift) && targetWatch && target->ContextPopup(kKeyboardContextPos)) {
    return KeyRoute::kUsed;
  }
  return KeyRoute::kPassed;
}

bool TCustomForm::RouteKeyPress(TWinControl* target, char& key) {
  TComponentWatch self(this);
  TComponentWatch targetWatch(target);
  if (target != this && keyPreview_ && OnKeyPress) {
    TKeyPressEvent handler = OnKeyPress;
    handler(this, key);
    if (!self || key == 0) return true;
  }
  if (!targetWatch) return true;
  if (target->OnKeyPress) {
    TKeyPressEvent handler = target->OnKeyPress;
    handler(target, key);
    if (!targetWatch || key == 0) return true;
  }
  if (auto* handling = dynamic_cast<IKeyHandling*>(target)) {
    handling->HandleKeyPress(key);
    if (key == 0) return true;
  }
  return false;
}

bool TCustomForm::SendKeyDown(uint16_t key, TShiftState shift) {
  // Swallowed and used keys both count as handled.
  return RouteKeyDown(key, shift) != KeyRoute::kPassed;
}

bool TCustomForm::SendKeyPress(char key) {
  CheckAcceptsInput();
  // Checked after input acceptance, so a zero key on a form that refuses input still throws.
  if (key == 0) return false;
  char k = key;
  return RouteKeyPress(FocusTarget(), k);
}

bool TCustomForm::SendKeyUp(uint16_t key, TShiftState shift) {
  CheckAcceptsInput();
  TWinControl* target = FocusTarget();
  TComponentWatch self(this);
  TComponentWatch targetWatch(target);
  uint16_t k = key;
  if (target != this && keyPreview_ && OnKeyUp) {
    TKeyEvent handler = OnKeyUp;
    handler(this, k, shift);
    if (!self || k == 0) return true;
  }
  if (!targetWatch) return true;
  if (target->OnKeyUp) {
    TKeyEvent handler = target->OnKeyUp;
    handler(target, k, shift);
    if (!targetWatch || k == 0) return true;
  }
  if (auto* handling = dynamic_cast<IKeyHandling*>(target)) {
    handling->HandleKeyUp(k, shift);
    if (k == 0) return true;
  }
  return false;
}

void TCustomForm::PressKey(uint16_t key, TShiftState shift) {
  CheckAcceptsInput();
  TWinControl* target = FocusTarget();
  TComponentWatch self(this);
  TComponentWatch targetWatch(target);
  const KeyRoute route = RouteKeyDown(key, shift);
  if (!self) return;
  const char typed = KeyToChar(key, shift);
  // A key swallowed by a handler still types its character; only a used key stops it.
  if (route != KeyRoute::kUsed && typed != 0 && AcceptsInput()) {
    // The character goes where the key went down, as the window system posts
    // it to that window, unless that control cannot take it any more.
    TWinControl* to = (targetWatch && ContainsControl(target) && target->CanFocus()) ? target : FocusTarget();
    char c = typed;
    RouteKeyPress(to, c);
    if (!self) return;
  }
  // The key goes up only if the form still takes input after the press.
  if (AcceptsInput()) SendKeyUp(key, shift);
}

// Sends only key presses, without key down or up; each throws once the form stops accepting input,
// and the loop stops if the form is freed.
void TCustomForm::TypeText(std::string_view text) {
  TComponentWatch self(this);
  for (char c : text) {
    if (!self) return;
    SendKeyPress(c);
  }
}

void TCustomForm::ClickControl(TControl* control) { ClickAt(control, nullptr); }

void TCustomForm::ClickControlAt(TControl* control, TPoint at, TShiftState keys) { ClickAt(control, &at, keys); }

void TCustomForm::ClickAt(TControl* control, const TPoint* at, TShiftState keys) {
  CheckAcceptsInput();
  // The form itself is not a clickable control.
  if (control == nullptr || control == this || !ContainsControl(control)) {
    throw EInvalidOperation("Control '" + (control != nullptr ? control->Name() : std::string()) +
                            "' is not on form '" + FormName(*this) + "'");
  }
  if (!control->Showing() || !EnabledChain(control)) {
    throw EInvalidOperation("Cannot click '" + control->Name() + "': it is hidden or disabled");
  }
  TComponentWatch watch(control);
  // Only a tab stop that can focus takes the focus from a click.
  if (auto* win = dynamic_cast<TWinControl*>(control); win != nullptr && win->TabStop() && win->CanFocus()) {
    SetActiveControlByMouse(win);
    // A control whose exit handler kept the focus (or freed the target)
    // swallows the click, as a message box shown on leaving a field does.
    if (!watch || ActiveControl() != win) return;
  }
  // Without a point the click skips MouseDown and MouseUp.
  if (at != nullptr) {
    TShiftState pressed = keys;
    pressed.Include(ssLeft);
    control->MouseDown(pressed, at->X, at->Y);
    if (!watch) return;
    control->MouseUp(pressed, at->X, at->Y);
    if (!watch) return;
  }
  control->Click();
}

// Leaves the focus where it is and sends no MouseUp. Returns what ContextPopup reports, or true
// when MouseDown freed the control.
bool TCustomForm::RightClickControl(TControl* control, TPoint at) {
  CheckAcceptsInput();
  if (control == nullptr || !ContainsControl(control)) {
    throw EInvalidOperation("Control '" + (control != nullptr ? control->Name() : std::string()) +
                            "' is not on form '" + FormName(*this) + "'");
  }
  if (!control->Showing() || !EnabledChain(control)) {
    throw EInvalidOperation("Cannot right-click '" + control->Name() + "': it is hidden or disabled");
  }
  TComponentWatch watch(control);
  control->MouseDown(TShiftState{ssRight}, at.X, at.Y);
  if (!watch) return true;
  return control->ContextPopup(at);
}

// ---- Messages and painting -------------------------------------------------------------------

void TCustomForm::SetMessageHandler(uint32_t message, TMessageHandler handler) {
  // An empty handler removes the entry, so Perform falls back to DefaultMessage.
  if (handler) {
    handlers_[message] = std::move(handler);
  } else {
    handlers_.erase(message);
  }
}

intptr_t TCustomForm::Perform(uint32_t message, intptr_t wParam, intptr_t lParam) {
  // A form being destroyed answers every message with 0.
  if (Destroying()) return 0;
  auto it = handlers_.find(message);
  if (it == handlers_.end()) return DefaultMessage(message, wParam, lParam);
  TMessageHandler handler = it->second;  // a copy: the handler may replace itself
  TMessage m{message, wParam, lParam, 0};
  handler(m);
  return m.result;
}

// WM_CLOSE closes, WM_PAINT paints and CM_RELEASE frees the form; all others do nothing.
intptr_t TCustomForm::DefaultMessage(uint32_t message, intptr_t wParam, intptr_t lParam) {
  switch (message) {
    case WM_CLOSE: Close(); break;
    case WM_PAINT: Paint(); break;
    case CM_RELEASE: Free(); break;
    default: break;
  }
  return 0;
}

void TCustomForm::Invalidate() {
  if (!Destroying()) CurrentPlatform().InvalidateWindow(*this);
}

void TCustomForm::Paint() {
  if (OnPaint) {
    TNotifyEvent handler = OnPaint;
    handler(this);
  }
}

// ---- TScreen -------------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TScreen, TComponent);

void TScreen::DefineProperties(PropertyBuilder<TScreen>& p) {
  // Width and Height are registered with a getter only; SetSize changes them.
  p.Integer("Cursor", &TScreen::Cursor, &TScreen::SetCursor, &kCursorIdents)
      .Font("IconFont", &TScreen::IconFont)
      .Font("HintFont", &TScreen::HintFont)
      .Font("MenuFont", &TScreen::MenuFont)
      .Integer("Width", &TScreen::Width)
      .Integer("Height", &TScreen::Height)
      .Event("OnActiveFormChange", &TScreen::OnActiveFormChange)
      .Event("OnActiveControlChange", &TScreen::OnActiveControlChange);
}

// Each font reports its own property name when it changes.
TScreen::TScreen(TComponent* owner)
    : TComponent(owner),
      iconFont_(std::make_unique<TFont>([this] { Changed("IconFont"); })),
      hintFont_(std::make_unique<TFont>([this] { Changed("HintFont"); })),
      menuFont_(std::make_unique<TFont>([this] { Changed("MenuFont"); })) {}

TScreen::~TScreen() { MarkDestroying(); }

TCustomForm* TScreen::Forms(int index) const {
  if (index < 0 || index >= FormCount()) {
    throw EComponentError("Form index out of bounds (" + IntToStr(index) + ")");
  }
  // Index 0 is the front form, since MoveToFront rotates a form to the start.
  return forms_[index];
}

TWinControl* TScreen::ActiveControl() const {
  return activeForm_ != nullptr ? activeForm_->ActiveControl() : nullptr;
}

void TScreen::SetCursor(TCursor cursor) {
  if (cursor == cursor_) return;
  cursor_ = cursor;
  Changed("Cursor");
  CurrentPlatform().SetCursor(cursor);
}

void TScreen::SetSize(int width, int height) {
  if (width != width_) {
    width_ = width;
    Changed("Width");
  }
  if (height != height_) {
    height_ = height;
    Changed("Height");
  }
}

void TScreen::AddForm(TCustomForm* form) {
  // A new form starts at the back.
  forms_.push_back(form);
  Changed("Forms");
}

void TScreen::RemoveForm(TCustomForm* form) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
  // Also removed from the modal stack, so a form freed inside its loop leaves no stale entry.
  modal_.erase(std::remove(modal_.begin(), modal_.end(), form), modal_.end());
  Changed("Forms");
  if (activeForm_ != form) return;
  activeForm_ = nullptr;
  Changed("ActiveForm");
  // The form is on its way out; another window takes the input as the window
  // system would give it. Its handlers' errors have nowhere to go.
  try {
    // The first form in front-to-back order that takes input becomes active and fires the change
    // events through SetActiveForm.
    for (TCustomForm* next : forms_) {
      if (next->AcceptsInput()) {
        next->Activate();
        return;
      }
    }
    // Reached only when no form took over; OnActiveControlChange is not fired on this path.
    if (OnActiveFormChange) {
      TNotifyEvent handler = OnActiveFormChange;
      handler(this);
    }
  } catch (...) {
  }
}

void TScreen::MoveToFront(TCustomForm* form) {
  auto it = std::find(forms_.begin(), forms_.end(), form);
  if (it == forms_.end() || it == forms_.begin()) return;
  // Example: [A, B, C] with C moved gives [C, A, B]; the others keep their order.
  std::rotate(forms_.begin(), it, it + 1);
  Changed("Forms");
}

void TScreen::SetActiveForm(TCustomForm* form) {
  if (form == activeForm_) return;
  TCustomForm* old = activeForm_;
  // Set before any handler runs, so OnDeactivate already sees the new active form.
  activeForm_ = form;
  if (form != nullptr) MoveToFront(form);
  Changed("ActiveForm");
  TComponentWatch self(this);
  TComponentWatch oldWatch(old);
  TComponentWatch newWatch(form);
  if (oldWatch && old->OnDeactivate) {
    TNotifyEvent handler = old->OnDeactivate;
    handler(old);
  }
  // OnActivate is skipped when OnDeactivate made another form active.
  if (newWatch && activeForm_ == form && form->OnActivate) {
    TNotifyEvent handler = form->OnActivate;
    handler(form);
  }
  if (OnActiveFormChange) {
    TNotifyEvent handler = OnActiveFormChange;
    handler(this);
  }
  if (OnActiveControlChange) {
    TNotifyEvent handler = OnActiveControlChange;
    handler(this);
  }
}

void TScreen::ActiveControlChanged(TCustomForm* form) {
  // Changes on inactive forms are not reported.
  if (form != activeForm_) return;
  Changed("ActiveControl");
  if (OnActiveControlChange) {
    TNotifyEvent handler = OnActiveControlChange;
    handler(this);
  }
}

void TScreen::FormHidden(TCustomForm* form) {
  // Hiding a form other than the active one changes nothing.
  if (activeForm_ != form) return;
  for (TCustomForm* next : forms_) {
    if (next != form && next->AcceptsInput()) {
      next->Activate();
      return;
    }
  }
  // With no form left to take input, nothing is active and the change events fire.
  SetActiveForm(nullptr);
}

void TScreen::PopModal(TCustomForm* form) {
  auto it = std::find(modal_.rbegin(), modal_.rend(), form);
  // Removes the last matching entry; the next of the reverse iterator, taken as base, points at
  // that same element.
  if (it != modal_.rend()) modal_.erase(std::next(it).base());
}

TScreen& Screen() {
  // Created on the first call.
  static TScreen* screen = TComponent::CreateUnowned<TScreen>().release();  // outlives static destructors
  return *screen;
}

// Sets a cursor for a scope and restores the previous one on leaving it; an error while restoring
// is dropped.
TCursorScope::TCursorScope(TCursor cursor) : previous_(Screen().Cursor()) { Screen().SetCursor(cursor); }

TCursorScope::~TCursorScope() {
  try {
    Screen().SetCursor(previous_);
  } catch (...) {
  }
}

// ---- TApplication ------------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TApplication, TComponent);

void TApplication::DefineProperties(PropertyBuilder<TApplication>& p) {
  p.Text("Title", &TApplication::Title, &TApplication::SetTitle)
      .Integer("HintPause", &TApplication::HintPause, &TApplication::SetHintPause)
      .Integer("HintHidePause", &TApplication::HintHidePause, &TApplication::SetHintHidePause)
      .Integer("HintShortPause", &TApplication::HintShortPause, &TApplication::SetHintShortPause)
      .Bool("ShowHint", &TApplication::ShowHint, &TApplication::SetShowHint)
      .Text("Hint", &TApplication::Hint, &TApplication::SetHint);
}

TApplication::TApplication(TComponent* owner) : TComponent(owner) {}

TApplication::~TApplication() {
  MarkDestroying();
  // Like a form's destructor: owned forms run OnDestroy, last first, tolerating a list shrunk by a
  // handler.
  for (int i = ComponentCount() - 1; i >= 0; --i) {
    if (i >= ComponentCount()) continue;
    if (auto* form = dynamic_cast<TCustomForm*>(Components(i))) {
      try {
        form->RunDestroyHandlers();
      } catch (...) {
      }
    }
  }
}

void TApplication::SetTitle(const std::string& title) {
  if (title == title_) return;
  title_ = title;
  Changed("Title");
}

void TApplication::SetHintPause(int hintPause) {
  if (hintPause == hintPause_) return;
  hintPause_ = hintPause;
  Changed("HintPause");
}

void TApplication::SetHintHidePause(int hintHidePause) {
  if (hintHidePause == hintHidePause_) return;
  hintHidePause_ = hintHidePause;
  Changed("HintHidePause");
}

void TApplication::SetHintShortPause(int hintShortPause) {
  if (hintShortPause == hintShortPause_) return;
  hintShortPause_ = hintShortPause;
  Changed("HintShortPause");
}

void TApplication::SetShowHint(bool showHint) {
  if (showHint == showHint_) return;
  showHint_ = showHint;
  Changed("ShowHint");
}

void TApplication::SetHint(const std::string& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  Changed("Hint");
}

void TApplication::ProcessMessages() { CurrentPlatform().ProcessMessages(); }

void TApplication::Terminate() {
  if (terminated_) return;
  // Reports the change once; later calls do nothing.
  terminated_ = true;
  Changed("Terminated");
}

void TApplication::HandleException(const std::exception& error) {
  // EAbort ends an action silently.
  if (dynamic_cast<const EAbort*>(&error) != nullptr) return;
  if (OnException) {
    // An OnException handler replaces the error dialog.
    std::function<void(const std::exception&)> handler = OnException;
    handler(error);
    return;
  }
  std::string text = error.what();
  // Example: "Disk full" becomes "Disk full."; "Stop!" stays as it is, since "!" sorts below ".".
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  MessageDialogRequest request;
  request.kind = DialogKind::kError;
  request.text = text;
  request.buttons.push_back(DialogButton{"OK", "OK"});
  request.defaultButton = "OK";
  request.caption = title_;
  CurrentPlatform().MessageDialog(request);
}

// Returns false after reporting a std::exception; exceptions of other types pass through
// unreported.
bool TApplication::DeliverInput(const std::function<void()>& input) {
  try {
    input();
    return true;
  } catch (const std::exception& error) {
    HandleException(error);
    return false;
  }
}

TApplication& Application() {
  static TApplication* application = TComponent::CreateUnowned<TApplication>().release();
  return *application;
}

// ---- Helpers -----------------------------------------------------------------------------------

TCustomForm* GetParentForm(const TControl* control) {
  // The topmost ancestor; nullptr when it is not a form.
  const TControl* top = control;
  while (top != nullptr && top->Parent() != nullptr) top = top->Parent();
  return dynamic_cast<TCustomForm*>(const_cast<TControl*>(top));
}

TCustomForm* GetOwnerForm(const TComponent* component) {
  // Starts at the owner, so a form passed in yields the form that owns it, not itself.
  for (TComponent* owner = component != nullptr ? component->Owner() : nullptr; owner != nullptr;
       owner = owner->Owner()) {
    if (auto* form = dynamic_cast<TCustomForm*>(owner)) return form;
  }
  return nullptr;
}

bool Focused(const TWinControl* control) {
  TCustomForm* form = GetParentForm(control);
  // A control counts as focused only on the active form, and never the form itself.
  return control != nullptr && form != nullptr && form != control && form->Active() &&
         form->ActiveControl() == control && control->CanFocus();
}

bool FocusControl(TWinControl* control) {
  TCustomForm* form = GetParentForm(control);
  if (form == nullptr || form == control || !control->CanFocus()) return false;
  form->SetActiveControl(control);
  // False when an exit or enter handler moved the focus elsewhere.
  return form->ActiveControl() == control;
}

intptr_t SendMessage(WindowHandle window, uint32_t message, intptr_t wParam, intptr_t lParam) {
  TWinControl* control = FindControl(window);
  // An unknown window handle answers 0 without sending.
  return control != nullptr ? control->Perform(message, wParam, lParam) : 0;
}

intptr_t SendToOwnerForm(const TComponent* component, uint32_t message, intptr_t wParam, intptr_t lParam) {
  TCustomForm* form = GetOwnerForm(component);
  return form != nullptr ? form->Perform(message, wParam, lParam) : 0;
}

// The pointer travels as an integer; ParamToComponent turns it back, and neither takes ownership.
intptr_t ComponentToParam(const TComponent* component) { return reinterpret_cast<intptr_t>(component); }

TComponent* ParamToComponent(intptr_t param) { return reinterpret_cast<TComponent*>(param); }

}  // namespace pellor
