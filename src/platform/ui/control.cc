/*
 * Implements the control tree: TControl keeps its position, visibility, inherited font and hint
 * settings, and a link to its parent; TWinControl holds the child list and a separate tab-order
 * list of its windowed children. Font and ShowHint changes flow down to children that follow their
 * parent. Moving or showing an aligned control asks its parent to Realign, which is guarded
 * against re-entry and can be deferred while alignment is disabled. Context menus are resolved by
 * walking up the parent chain. Window handles are allocated lazily from a shared counter and
 * registered in a table guarded by a mutex, which FindControl reads.
 */
#include "platform/ui/control.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "platform/ui/menus.h"

namespace pellor {

namespace {

// Handles start well above small numbers so that a handle is never mistaken
// for a count or an index in a log.
std::atomic<WindowHandle> nextHandle{0x10000};

// A function-local static, created on first use, so that handle registration works from any static
// initialisation order.
std::mutex& HandleMutex() {
  static std::mutex mutex;
  return mutex;
}

std::unordered_map<WindowHandle, TWinControl*>& HandleTable() {
  static std::unordered_map<WindowHandle, TWinControl*> table;
  return table;
}

}  // namespace

// ---- TControl -------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TControl, TComponent);

void TControl::DefineProperties(PropertyBuilder<TControl>& p) {
  p.Integer("Left", &TControl::Left, &TControl::SetLeft)
      .Integer("Top", &TControl::Top, &TControl::SetTop)
      .Integer("Width", &TControl::Width, &TControl::SetWidth)
      .Integer("Height", &TControl::Height, &TControl::SetHeight)
      .Enum("Align", kAlignInfo, &TControl::Align, &TControl::SetAlign)
      .Bool("Visible", &TControl::Visible, &TControl::SetVisible)
      .Bool("Enabled", &TControl::Enabled, &TControl::SetEnabled)
      .Text("Hint", &TControl::Hint, &TControl::SetHint)
      .Bool("ShowHint", &TControl::ShowHint, &TControl::SetShowHint)
      .Bool("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint)
      .Font("Font", &TControl::Font)
      .Bool("ParentFont", &TControl::ParentFont, &TControl::SetParentFont)
      .Color("Color", kColorIdents, &TControl::Color, &TControl::SetColor)
      .Integer("HelpContext", &TControl::HelpContext, &TControl::SetHelpContext)
      .Reference("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu)
      .Event("OnClick", &TControl::OnClick)
      .Event("OnDblClick", &TControl::OnDblClick)
      .Event("OnContextPopup", &TControl::OnContextPopup)
      .Event("OnMouseDown", &TControl::OnMouseDown)
      .Event("OnMouseMove", &TControl::OnMouseMove)
      .Event("OnMouseUp", &TControl::OnMouseUp);
}

// The font calls OnFontChange on every change, which is how font edits reach ParentFont and the
// children.
TControl::TControl(TComponent* owner)
    : TComponent(owner), font_(std::make_unique<TFont>([this] { OnFontChange(); })) {}

TControl::~TControl() {
  MarkDestroying();
  if (parent_ != nullptr) parent_->RemoveControl(this);
}

// Both cycle checks run before the old parent is left, so a refused move leaves the tree as it
// was.
void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent == this) throw EInvalidOperation("A control cannot be its own parent");
  // ContainsControl also holds for this itself, so this check covers any descendant.
  if (auto* self = dynamic_cast<TWinControl*>(this); self != nullptr && self->ContainsControl(parent)) {
    throw EInvalidOperation("A control cannot be placed on one of its own children");
  }
  if (parent_ != nullptr) parent_->RemoveControl(this);
  parent_ = parent;
  if (parent_ != nullptr) {
    parent_->InsertControl(this);
    // Inherited settings are taken only after the control is inserted under its new parent.
    if (parentFont_) TakeParentFont();
    if (parentShowHint_) TakeParentShowHint();
  }
  Changed("Parent");
}

void TControl::SetBounds(int left, int top, int width, int height) {
  // Negative sizes are clamped to zero, so SetBounds(10, 10, -5, 20) stores a width of 0.
  width = std::max(width, 0);
  height = std::max(height, 0);
  const bool moved[] = {left != left_, top != top_, width != width_, height != height_};
  if (!(moved[0] || moved[1] || moved[2] || moved[3])) return;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  static constexpr const char* kNames[] = {"Left", "Top", "Width", "Height"};
  for (int i = 0; i < 4; ++i) {
    if (moved[i]) Changed(kNames[i]);
  }
  // An aligned control's new size changes the layout of its siblings.
  if (align_ != alNone) RealignParent();
}

void TControl::RealignParent() {
  // Skipped while the parent is aligning, because AlignControls itself calls SetBounds on its
  // children and would otherwise recurse.
  if (parent_ != nullptr && !parent_->aligning_) parent_->Realign();
}

void TControl::SetAlign(TAlign align) {
  if (align == align_) return;
  align_ = align;
  Changed("Align");
  RealignParent();
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Changed("Visible");
  // Hidden aligned controls take no space in the layout, so the siblings must be placed again.
  if (align_ != alNone) RealignParent();
}

bool TControl::Showing() const {
  // True only when this control and every ancestor are visible.
  for (const TControl* c = this; c != nullptr; c = c->parent_) {
    if (!c->visible_) return false;
  }
  return true;
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Changed("Enabled");
}

void TControl::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Changed("Caption");
}

void TControl::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  Changed("Text");
}

void TControl::SetHint(const std::string& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  Changed("Hint");
}

void TControl::SetShowHint(bool showHint) {
  // Setting ShowHint explicitly stops following the parent.
  if (parentShowHint_) {
    parentShowHint_ = false;
    Changed("ParentShowHint");
  }
  ApplyShowHint(showHint);
}

void TControl::SetParentShowHint(bool parentShowHint) {
  if (parentShowHint == parentShowHint_) return;
  parentShowHint_ = parentShowHint;
  Changed("ParentShowHint");
  if (parentShowHint_) TakeParentShowHint();
}

void TControl::TakeParentShowHint() {
  if (parent_ != nullptr) ApplyShowHint(parent_->showHint_);
}

void TControl::ApplyShowHint(bool showHint) {
  if (showHint == showHint_) return;
  showHint_ = showHint;
  Changed("ShowHint");
  // The new value passes down recursively, but only to children that follow their parent's
  // ShowHint.
  if (auto* self = dynamic_cast<TWinControl*>(this)) {
    for (TControl* child : self->controls_) {
      if (child->parentShowHint_) child->ApplyShowHint(showHint_);
    }
  }
}

void TControl::SetParentFont(bool parentFont) {
  if (parentFont == parentFont_) return;
  parentFont_ = parentFont;
  Changed("ParentFont");
  if (parentFont_) TakeParentFont();
}

void TControl::TakeParentFont() {
  if (parent_ == nullptr) return;
  // The flag tells OnFontChange that this font change is inherited, so ParentFont stays set. It is
  // cleared on the way out even if Assign throws.
  takingParentFont_ = true;
  try {
    font_->Assign(*parent_->font_);
  } catch (...) {
    takingParentFont_ = false;
    throw;
  }
  takingParentFont_ = false;
}

void TControl::OnFontChange() {
  // A font change not made by TakeParentFont counts as an explicit choice and ends ParentFont.
  if (!takingParentFont_ && parentFont_) {
    parentFont_ = false;
    Changed("ParentFont");
  }
  Changed("Font");
  FontChanged();
  if (auto* self = dynamic_cast<TWinControl*>(this)) {
    // Each following child reaches its own OnFontChange through Assign, so the font spreads down
    // the whole subtree.
    for (TControl* child : self->controls_) {
      if (child->parentFont_) child->TakeParentFont();
    }
  }
}

void TControl::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed("Color");
}

void TControl::SetHelpContext(int helpContext) {
  if (helpContext == helpContext_) return;
  helpContext_ = helpContext;
  Changed("HelpContext");
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::MouseDown(TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, shift, x, y);
}

void TControl::SetPopupMenu(TPopupMenu* popupMenu) {
  if (popupMenu == popupMenu_.Get()) return;
  popupMenu_.Set(popupMenu);
  // Keeps the menu pointer so that Notification can recognise the menu when it is removed.
  popupRaw_ = popupMenu_.Get();
  Changed("PopupMenu");
}

void TControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component != nullptr && component == popupRaw_) {
    popupRaw_ = nullptr;
    Changed("PopupMenu");
  }
}

TPoint TControl::ClientToScreen(TPoint point) const {
  // Adds each level's position and client offset on the way up to the root control.
  for (const TControl* c = this; c != nullptr; c = c->parent_) {
    const TPoint offset = c->ClientOffset();
    point.X += c->left_ + offset.X;
    point.Y += c->top_ + offset.Y;
  }
  return point;
}

bool TControl::ContextPopup(TPoint mousePos) {
  const bool fromKeyboard = mousePos == kKeyboardContextPos;
  TPoint at = mousePos;
  TComponentWatch self(this);
  // In this loop, at holds the point in c's client coordinates, or the keyboard marker unchanged.
  for (TControl* c = this; c != nullptr;) {
    TComponentWatch level(c);
    if (c->OnContextPopup) {
      bool handled = false;
      // A copy: the handler may free the control, and its slot with it.
      TContextPopupEvent handler = c->OnContextPopup;
      handler(c, at, handled);
      if (handled) return true;
      // What the user pointed at is gone with its window: nothing is left to
      // open a menu for.
      if (!self || !level) return true;
    }
    TPopupMenu* menu = c->PopupMenu();
    if (menu != nullptr && menu->AutoPopup()) {
      TPoint screen;
      if (fromKeyboard) {
        const auto* win = dynamic_cast<const TWinControl*>(this);
        // A menu opened from the keyboard is placed at the centre of the clicked control's client
        // area, not the ancestor's.
        screen = ClientToScreen({(win != nullptr ? win->ClientWidth() : width_) / 2,
                                 (win != nullptr ? win->ClientHeight() : height_) / 2});
      } else {
        screen = ClientToScreen(mousePos);
      }
      menu->SetPopupComponent(this);
      menu->Popup(screen.X, screen.Y);
      return true;
    }
    // With the keyboard marker the position is not translated, so every handler up the chain still
    // sees the marker.
    if (!fromKeyboard) {
      const TPoint offset = c->ClientOffset();
      at.X += c->left_ + offset.X;
      at.Y += c->top_ + offset.Y;
    }
    c = c->parent_;
  }
  return false;
}

// ---- TWinControl ----------------------------------------------------------------

PELLOR_DEFINE_CLASS(TWinControl, TControl);

void TWinControl::DefineProperties(PropertyBuilder<TWinControl>& p) {
  p.Integer("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder)
      .Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop)
      .Event("OnEnter", &TWinControl::OnEnter)
      .Event("OnExit", &TWinControl::OnExit)
      .Event("OnKeyDown", &TWinControl::OnKeyDown)
      .Event("OnKeyUp", &TWinControl::OnKeyUp)
      .Event("OnKeyPress", &TWinControl::OnKeyPress);
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  MarkDestroying();
  // parent_ is cleared here so that ~TControl does not try to leave the parent a second time.
  if (Parent() != nullptr) {
    Parent()->RemoveControl(this);
    parent_ = nullptr;
  }
  // The children belong to their owners; they only lose their place.
  while (!controls_.empty()) {
    TControl* child = controls_.back();
    controls_.pop_back();
    child->parent_ = nullptr;
    child->Changed("Parent");
  }
  tabList_.clear();
  // The handle leaves the lookup table so FindControl cannot return a destroyed control.
  if (handle_ != 0) {
    std::lock_guard<std::mutex> lock(HandleMutex());
    HandleTable().erase(handle_);
  }
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  // Computed with the same clamping as the base before it updates the size, so children are
  // realigned only when the size really changed.
  const bool resized = std::max(width, 0) != Width() || std::max(height, 0) != Height();
  TControl::SetBounds(left, top, width, height);
  if (resized) Realign();
}

TControl* TWinControl::Controls(int index) const {
  if (index < 0 || index >= ControlCount()) {
    throw EComponentError("Control index out of bounds (" + std::to_string(index) + ")");
  }
  return controls_[index];
}

// Walks up from control, so it also holds when control is this.
bool TWinControl::ContainsControl(const TControl* control) const {
  for (const TControl* c = control; c != nullptr; c = c->Parent()) {
    if (c == this) return true;
  }
  return false;
}

void TWinControl::InsertControl(TControl* control) {
  controls_.push_back(control);
  if (auto* win = dynamic_cast<TWinControl*>(control)) {
    tabList_.push_back(win);
    int wanted = win->pendingTabOrder_;
    win->pendingTabOrder_ = -1;
    // A TabOrder set before the control had a parent is applied now. A pending 0, for example,
    // moves it from the end of the list to the front.
    if (wanted >= 0) MoveInTabList(win, wanted);
  }
  Changed("Controls");
  if (control->align_ != alNone) Realign();
}

void TWinControl::RemoveControl(TControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
  // Compared as TControl: a control on its way out is no TWinControl any more
  // by the time ~TControl takes it off its parent.
  {
    auto it = std::find_if(tabList_.begin(), tabList_.end(),
                           [control](TWinControl* w) { return static_cast<TControl*>(w) == control; });
    if (it != tabList_.end()) {
      size_t index = it - tabList_.begin();
      tabList_.erase(it);
      // Every control after the removed one moved down one slot, so each reports TabOrder.
      ReportTabOrders(index, tabList_.size());
    }
  }
  // While this control is being destroyed, it sends no notices and does no layout.
  if (!Destroying()) {
    Changed("Controls");
    if (control->align_ != alNone) Realign();
  }
}

int TWinControl::TabOrder() const {
  // Without a parent there is no list, so the value waiting for the next parent is reported.
  if (Parent() == nullptr) return pendingTabOrder_;
  const auto& list = Parent()->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int tabOrder) {
  if (Parent() == nullptr) {
    if (tabOrder == pendingTabOrder_) return;
    pendingTabOrder_ = tabOrder;
    Changed("TabOrder");
    return;
  }
  Parent()->MoveInTabList(this, tabOrder);
}

void TWinControl::MoveInTabList(TWinControl* control, int tabOrder) {
  auto it = std::find(tabList_.begin(), tabList_.end(), control);
  if (it == tabList_.end()) return;
  const size_t from = it - tabList_.begin();
  // Out-of-range orders are clamped. With three entries, 10 becomes 2 and -4 becomes 0.
  const size_t to = static_cast<size_t>(std::clamp(tabOrder, 0, static_cast<int>(tabList_.size()) - 1));
  if (from == to) return;
  tabList_.erase(it);
  tabList_.insert(tabList_.begin() + to, control);
  // Reports every entry from the lower to the higher slot, both included.
  ReportTabOrders(std::min(from, to), std::max(from, to) + 1);
}

void TWinControl::ReportTabOrders(size_t from, size_t to) {
  for (size_t i = from; i < to && i < tabList_.size(); ++i) tabList_[i]->Changed("TabOrder");
}

void TWinControl::SetTabStop(bool tabStop) {
  if (tabStop == tabStop_) return;
  tabStop_ = tabStop;
  Changed("TabStop");
}

void TWinControl::CollectTabOrder(std::vector<TWinControl*>& list) const {
  // Depth first: each child comes just before its own descendants.
  for (TWinControl* child : tabList_) {
    list.push_back(child);
    child->CollectTabOrder(list);
  }
}

std::vector<TWinControl*> TWinControl::TabOrderList() const {
  std::vector<TWinControl*> list;
  CollectTabOrder(list);
  return list;
}

TWinControl* TWinControl::FindNextControl(const TWinControl* current, bool goForward, bool checkTabStop,
                                          bool checkParent) const {
  std::vector<TWinControl*> list = TabOrderList();
  if (list.empty()) return nullptr;
  const size_t n = list.size();
  auto it = std::find(list.begin(), list.end(), current);
  // Without a current control the search starts at the first (or last) one.
  const size_t start = it != list.end() ? static_cast<size_t>(it - list.begin()) : (goForward ? n - 1 : 0);
  size_t i = start;
  do {
    // The do-while checks the start last. With three entries and current at 1, going forward
    // checks 2, 0 and then 1, so current itself is returned when nothing else qualifies.
    i = goForward ? (i + 1) % n : (i + n - 1) % n;
    TWinControl* candidate = list[i];
    if (candidate->CanFocus() && (!checkTabStop || candidate->tabStop_) &&
        (!checkParent || candidate->Parent() == this)) {
      return candidate;
    }
  } while (i != start);
  return nullptr;
}

bool TWinControl::CanFocus() const {
  for (const TWinControl* c = this; c != nullptr; c = c->Parent()) {
    // The root needs only to be enabled; its own Visible flag is not consulted.
    if (c->Parent() == nullptr) return c->Enabled();
    if (!c->Visible() || !c->Enabled()) return false;
  }
  return false;
}

WindowHandle TWinControl::Handle() {
  if (handle_ == 0) {
    // The counter is atomic, and the table entry is written under the mutex.
    handle_ = nextHandle++;
    std::lock_guard<std::mutex> lock(HandleMutex());
    HandleTable()[handle_] = this;
  }
  return handle_;
}

TWinControl* FindControl(WindowHandle handle) {
  std::lock_guard<std::mutex> lock(HandleMutex());
  auto it = HandleTable().find(handle);
  return it == HandleTable().end() ? nullptr : it->second;
}

void TWinControl::EnableAlign() {
  // Only the call that brings the counter to zero runs a realign, and only if one was asked for in
  // the meantime.
  if (alignDisabled_ > 0 && --alignDisabled_ == 0 && alignPending_) Realign();
}

void TWinControl::Realign() {
  if (Destroying() || aligning_) return;
  if (alignDisabled_ > 0) {
    alignPending_ = true;
    return;
  }
  alignPending_ = false;
  aligning_ = true;
  // aligning_ is reset if AlignControls throws, so later realigns are not blocked for good.
  try {
    AlignControls();
  } catch (...) {
    aligning_ = false;
    throw;
  }
  aligning_ = false;
}

void TWinControl::AlignControls() {
  int left = 0;
  int top = 0;
  // The remaining free area shrinks as each group is placed: top, then bottom, then left, then
  // right, and alClient fills what is left. In a 200 by 100 client with an alTop of height 20 and
  // an alLeft of width 50, the alClient control gets (50, 20, 150, 80).
  int right = ClientWidth();
  int bottom = ClientHeight();

  auto placed = [this](TAlign align) {
    std::vector<TControl*> list;
    for (TControl* c : controls_) {
      if (c->align_ == align && c->visible_) list.push_back(c);
    }
    // Controls of one alignment keep the order of their positions, so that
    // moving one past another swaps them; ties keep the child order.
    std::stable_sort(list.begin(), list.end(), [align](const TControl* a, const TControl* b) {
      switch (align) {
        case alTop: return a->top_ < b->top_;
        // Bottom and right groups sort by their far edge, so the control lying lowest (or furthest
        // right) is placed first, against the edge.
        case alBottom: return a->top_ + a->height_ > b->top_ + b->height_;
        case alLeft: return a->left_ < b->left_;
        case alRight: return a->left_ + a->width_ > b->left_ + b->width_;
        default: return false;
      }
    });
    return list;
  };

  for (TControl* c : placed(alTop)) {
    c->SetBounds(left, top, right - left, c->height_);
    top += c->height_;
  }
  for (TControl* c : placed(alBottom)) {
    c->SetBounds(left, bottom - c->height_, right - left, c->height_);
    bottom -= c->height_;
  }
  for (TControl* c : placed(alLeft)) {
    c->SetBounds(left, top, c->width_, bottom - top);
    left += c->width_;
  }
  for (TControl* c : placed(alRight)) {
    c->SetBounds(right - c->width_, top, c->width_, bottom - top);
    right -= c->width_;
  }
  for (TControl* c : placed(alClient)) c->SetBounds(left, top, right - left, bottom - top);
}

}  // namespace pellor
