/*
 * Runs a page control, which keeps an ordered list of tab sheets, one active page, and a row of
 * tabs for the sheets whose TabVisible is set. A sheet joins or leaves a control only through
 * SetParent, which calls InsertPage and RemovePage, and each of these keeps pageControl_ and
 * pages_ in step. Every change of the active page goes through SetActivePage, which moves the
 * focus off the old page before hiding it. User actions pass through ChangeByUser, which wraps
 * SetActivePage with the OnChanging and OnChange events. TabRect is the single source of tab
 * geometry, used by hit testing and painting.
 */
#include "platform/ui/comctrls_pages.h"

#include <algorithm>
#include <string>

#include "platform/ui/forms.h"

namespace pellor {

namespace {

// Builds the out-of-range error thrown for page and tab indexes, naming the index given.
EComponentError IndexError(const char* what, int index) {
  return EComponentError(std::string(what) + " index out of bounds (" + std::to_string(index) + ")");
}

// The form holding a control: the nearest parent that is a form.
TCustomForm* ParentForm(TControl* control) {
  // Starts at the control's parent, so a form passed in itself is not returned.
  for (TWinControl* p = control->Parent(); p != nullptr; p = p->Parent()) {
    if (auto* form = dynamic_cast<TCustomForm*>(p)) return form;
  }
  return nullptr;
}

}  // namespace

// ---- TTabSheet ------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TTabSheet, TWinControl);

void TTabSheet::DefineProperties(PropertyBuilder<TTabSheet>& p) {
  p.Text("Caption", &TTabSheet::Caption, &TTabSheet::SetCaption)
      .Reference("PageControl", &TTabSheet::PageControl, &TTabSheet::SetPageControl)
      .Integer("PageIndex", &TTabSheet::PageIndex, &TTabSheet::SetPageIndex)
      .Bool("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible);
}

// New sheets take the button-face colour.
TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) { SetColor(clBtnFace); }

TTabSheet::~TTabSheet() {
  // Marked before leaving the pages, because RemovePage may activate another page while this one
  // is being torn down.
  MarkDestroying();
  if (pageControl_ != nullptr) pageControl_->RemovePage(this);
}

void TTabSheet::SetParent(TWinControl* parent) {
  TPageControl* old = pageControl_;
  // The base call throws on a cycle before anything changed, so the page lists are touched only
  // after the new parent is accepted.
  TWinControl::SetParent(parent);  // refuses cycles before anything changed
  auto* next = dynamic_cast<TPageControl*>(parent);
  // Moving between two parents that are not page controls, or back into the same one, leaves the
  // page lists alone.
  if (next == old) return;
  if (old != nullptr) old->RemovePage(this);
  if (next != nullptr) next->InsertPage(this);
  Changed("PageControl");
}

void TTabSheet::SetPageControl(TPageControl* pageControl) { SetParent(pageControl); }

int TTabSheet::PageIndex() const {
  if (pageControl_ == nullptr) return -1;
  const auto& pages = pageControl_->pages_;
  // Finds the sheet's own slot in its control's page list.
  return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetPageIndex(int pageIndex) {
  if (pageControl_ == nullptr) {
    throw EInvalidOperation("Tab sheet '" + Name() + "' has no page control to take a page index in");
  }
  // MovePage checks the range and throws EComponentError outside 0..PageCount-1.
  pageControl_->MovePage(this, pageIndex);
}

int TTabSheet::TabIndex() const {
  if (pageControl_ == nullptr || !tabVisible_) return -1;
  int index = 0;
  // Counts only visible tabs before this one. With pages A, B (hidden) and C, C's tab index is 1.
  for (const TTabSheet* page : pageControl_->pages_) {
    if (page == this) return index;
    if (page->tabVisible_) ++index;
  }
  return -1;
}

void TTabSheet::SetTabVisible(bool tabVisible) {
  if (tabVisible == tabVisible_) return;
  // Read before the flag changes, because a hidden tab has no index and TabHidden needs the slot
  // it used to hold.
  const int oldTabIndex = TabIndex();
  tabVisible_ = tabVisible;
  Changed("TabVisible");
  if (pageControl_ == nullptr) return;
  if (tabVisible_) {
    pageControl_->TabShown(this);
  } else {
    pageControl_->TabHidden(this, oldTabIndex);
  }
}

// ---- TPageControl ---------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TPageControl, TWinControl);

void TPageControl::DefineProperties(PropertyBuilder<TPageControl>& p) {
  p.Reference("ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage)
      .Integer("ActivePageIndex", &TPageControl::ActivePageIndex, &TPageControl::SetActivePageIndex)
      .Integer("TabIndex", &TPageControl::TabIndex, &TPageControl::SetTabIndex)
      .Integer("PageCount", &TPageControl::PageCount)
      .Enum("Style", kTabStyleInfo, &TPageControl::Style, &TPageControl::SetStyle)
      .Bool("OwnerDraw", &TPageControl::OwnerDraw, &TPageControl::SetOwnerDraw)
      .Integer("TabHeight", &TPageControl::TabHeight, &TPageControl::SetTabHeight)
      .Integer("TabWidth", &TPageControl::TabWidth, &TPageControl::SetTabWidth)
      .Bool("MultiLine", &TPageControl::MultiLine, &TPageControl::SetMultiLine)
      .Event("OnChanging", &TPageControl::OnChanging)
      .Event("OnChange", &TPageControl::OnChange);
}

// The default size is 289 by 193, and the control takes part in tab stops.
TPageControl::TPageControl(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 289, 193);
  SetTabStop(true);
}

TPageControl::~TPageControl() {
  MarkDestroying();
  // Detaches the pages so that a sheet destroyed or reparented later never calls RemovePage on
  // this control.
  for (TTabSheet* page : pages_) page->pageControl_ = nullptr;
  pages_.clear();
  activePage_ = nullptr;
}

TTabSheet* TPageControl::Pages(int index) const {
  // Throws EComponentError outside 0..PageCount-1.
  if (index < 0 || index >= PageCount()) throw IndexError("Page", index);
  return pages_[index];
}

void TPageControl::SetActivePage(TTabSheet* page) {
  if (page != nullptr && page->pageControl_ != this) {
    throw EInvalidOperation("Tab sheet '" + page->Name() + "' is not a page of '" + Name() + "'");
  }
  if (page == activePage_) return;
  TTabSheet* old = activePage_;
  // The focus leaves the page that goes out of sight first; a control that
  // refuses to let it go keeps its page.
  TCustomForm* form = ParentForm(this);
  // The focus counts as on the old page when the form's active control is the page itself or sits
  // anywhere inside it.
  const bool focusOnOld = form != nullptr && old != nullptr && form->ActiveControl() != nullptr &&
                          old->ContainsControl(form->ActiveControl());
  if (focusOnOld) {
    form->SetActiveControl(old);
    // The form kept the focus elsewhere, so the old page stays active and nothing changes.
    if (form->ActiveControl() != old) return;
  }
  activePage_ = page;
  // The new page is shown before the old one is hidden, so there is never a moment with both pages
  // hidden.
  if (page != nullptr) page->SetVisible(true);
  if (old != nullptr) old->SetVisible(false);
  Changed("ActivePage");
  // The focus is still on the old, now hidden page, so it moves to the new page, or to this
  // control when no page is active, but only if that target can take it.
  if (focusOnOld && form->ActiveControl() == old) {
    TWinControl* target = page != nullptr ? static_cast<TWinControl*>(page) : this;
    if (target->CanFocus()) form->SetActiveControl(target);
  }
}

// The index is derived from the page list each time, so it follows MovePage without any
// bookkeeping.
int TPageControl::ActivePageIndex() const { return activePage_ != nullptr ? activePage_->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int index) {
  if (index < -1 || index >= PageCount()) throw IndexError("Page", index);
  // Index -1 clears the active page.
  SetActivePage(index >= 0 ? pages_[index] : nullptr);
}

int TPageControl::TabCount() const {
  return static_cast<int>(std::count_if(pages_.begin(), pages_.end(), [](TTabSheet* p) { return p->tabVisible_; }));
}

TTabSheet* TPageControl::PageForTab(int tabIndex) const {
  if (tabIndex < 0) return nullptr;
  for (TTabSheet* page : pages_) {
    // The post-decrement counts down once per visible tab and picks the one where the count
    // reaches zero. For tab 1 with pages A (visible), B (hidden) and C (visible), the result is C.
    if (page->tabVisible_ && tabIndex-- == 0) return page;
  }
  return nullptr;
}

void TPageControl::SetTabIndex(int tabIndex) {
  // Unlike SelectTab, -1 is accepted here and clears the active page.
  if (tabIndex < -1 || tabIndex >= TabCount()) throw IndexError("Tab", tabIndex);
  SetActivePage(PageForTab(tabIndex));
}

TTabSheet* TPageControl::FindNextPage(const TTabSheet* current, bool goForward, bool checkTabVisible) const {
  const int n = PageCount();
  if (n == 0) return nullptr;
  auto it = std::find(pages_.begin(), pages_.end(), current);
  // When current is not in the list, the start sits just before the first page (forward) or just
  // after the last (backward). The first step therefore lands on page 0 or on page n-1.
  int i = it != pages_.end() ? static_cast<int>(it - pages_.begin()) : (goForward ? n - 1 : 0);
  for (int step = 0; step < n; ++step) {
    // Wraps round. With 3 pages, going back from index 0 gives (0+2)%3, which is 2.
    i = goForward ? (i + 1) % n : (i + n - 1) % n;
    // With a single page, the only step lands back on current, which is returned.
    if (!checkTabVisible || pages_[i]->tabVisible_) return pages_[i];
  }
  return nullptr;
}

bool TPageControl::CanChange() {
  bool allow = true;
  // A handler sets allow to false to veto the change.
  if (OnChanging) OnChanging(this, allow);
  return allow;
}

void TPageControl::Change() {
  if (OnChange) OnChange(this);
}

bool TPageControl::ChangeByUser(TTabSheet* page) {
  // Asks OnChanging only when there is a real change to make.
  if (page == nullptr || page == activePage_ || !CanChange()) return false;
  SetActivePage(page);
  // SetActivePage returns silently when the focus could not leave the old page, so the check here
  // keeps OnChange from firing for a change that did not happen.
  if (activePage_ != page) return false;  // the focus could not leave the old page
  Change();
  return true;
}

bool TPageControl::SelectNextPage(bool goForward, bool checkTabVisible) {
  return ChangeByUser(FindNextPage(activePage_, goForward, checkTabVisible));
}

bool TPageControl::SelectTab(int tabIndex) {
  // Unlike SetTabIndex, -1 is rejected here.
  if (tabIndex < 0 || tabIndex >= TabCount()) throw IndexError("Tab", tabIndex);
  return ChangeByUser(PageForTab(tabIndex));
}

void TPageControl::InsertPage(TTabSheet* page) {
  pages_.push_back(page);
  page->pageControl_ = this;
  // The first page with a visible tab becomes active. Every other page is hidden so its controls
  // cannot take the focus.
  if (activePage_ == nullptr && page->tabVisible_) {
    SetActivePage(page);
  } else {
    page->SetVisible(false);
  }
  Realign();
}

void TPageControl::RemovePage(TTabSheet* page) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  TTabSheet* next = nullptr;
  if (page == activePage_) {
    // The successor is found before erasing the page, while its position still exists. A sole page
    // finds itself, which is then discarded.
    next = FindNextPage(page, true, true);
    if (next == page) next = nullptr;
  }
  pages_.erase(it);
  page->pageControl_ = nullptr;
  if (page != activePage_) return;
  activePage_ = nullptr;
  // During the control's own destruction no new page is activated.
  if (next != nullptr && !Destroying()) {
    SetActivePage(next);
  } else {
    Changed("ActivePage");
  }
}

void TPageControl::MovePage(TTabSheet* page, int index) {
  if (index < 0 || index >= PageCount()) throw IndexError("Page", index);
  auto it = std::find(pages_.begin(), pages_.end(), page);
  const int from = static_cast<int>(it - pages_.begin());
  if (from == index) return;
  pages_.erase(it);
  pages_.insert(pages_.begin() + index, page);
  // Every page between the old and the new slot shifted by one, so each reports a change. Moving A
  // from 0 to 2 in A, B, C gives B, C, A, and all three report.
  for (int i = std::min(from, index); i <= std::max(from, index); ++i) pages_[i]->Changed("PageIndex");
}

void TPageControl::TabHidden(TTabSheet* page, int oldTabIndex) {
  if (page != activePage_) return;
  // The tab that moves into the hidden tab's place, or the last one.
  const int count = TabCount();
  // Hiding B (tab 1) among A, B and C activates C, which takes tab slot 1. Hiding C (tab 2) clamps
  // to slot 1, which is B.
  SetActivePage(count == 0 ? nullptr : PageForTab(std::min(oldTabIndex, count - 1)));
}

void TPageControl::TabShown(TTabSheet* page) {
  // A newly shown tab becomes active only when no page is active.
  if (activePage_ == nullptr) SetActivePage(page);
}

void TPageControl::SetStyle(TTabStyle style) {
  if (style == style_) return;
  style_ = style;
  Changed("Style");
}

void TPageControl::SetOwnerDraw(bool ownerDraw) {
  if (ownerDraw == ownerDraw_) return;
  ownerDraw_ = ownerDraw;
  Changed("OwnerDraw");
}

void TPageControl::SetTabHeight(int tabHeight) {
  // Negative heights throw. Zero means the default row height.
  if (tabHeight < 0) throw EPropertyError("TabHeight cannot be negative (" + std::to_string(tabHeight) + ")");
  if (tabHeight == tabHeight_) return;
  tabHeight_ = tabHeight;
  Changed("TabHeight");
  Realign();
}

void TPageControl::SetTabWidth(int tabWidth) {
  if (tabWidth < 0) throw EPropertyError("TabWidth cannot be negative (" + std::to_string(tabWidth) + ")");
  if (tabWidth == tabWidth_) return;
  tabWidth_ = tabWidth;
  Changed("TabWidth");
}

void TPageControl::SetMultiLine(bool multiLine) {
  if (multiLine == multiLine_) return;
  multiLine_ = multiLine;
  Changed("MultiLine");
}

namespace {
constexpr int kDefaultTabRow = 20;
constexpr int kTabPadding = 12;
}  // namespace

TRect TPageControl::TabRect(int tabIndex) const {
  const TTabSheet* page = PageForTab(tabIndex);
  if (page == nullptr) return {};
  // Tabs are laid side by side, each starting at the sum of the widths of the tabs before it. With
  // TabWidth 0 and captions measuring, say, 40 and 55, tab 0 spans 0..52 and tab 1 spans 52..119.
  const int row = tabHeight_ > 0 ? tabHeight_ : kDefaultTabRow;
  auto width = [this](const TTabSheet& sheet) {
    return tabWidth_ > 0 ? tabWidth_ : TCanvas::TextExtentOf(*Font(), sheet.Caption()).cx + kTabPadding;
  };
  int left = 0;
  for (int i = 0; i < tabIndex; ++i) left += width(*PageForTab(i));
  return Bounds(left, 0, width(*page), row);
}

int TPageControl::TabAtPos(TPoint point) const {
  // The tabs do not overlap, so the first hit is the only one.
  for (int i = 0; i < TabCount(); ++i) {
    if (TabRect(i).Contains(point)) return i;
  }
  return -1;
}

TCanvas& TPageControl::Canvas() {
  // Inside PaintTabs, DrawTab overrides that call Canvas() draw on the real target.
  if (paintCanvas_ != nullptr) return *paintCanvas_;
  if (!measureCanvas_) measureCanvas_ = std::make_unique<TRecordingCanvas>();
  // The measuring canvas takes the control's font on every call, so measurements follow font
  // changes.
  measureCanvas_->Font().Assign(*Font());
  return *measureCanvas_;
}

void TPageControl::PaintTabs(TCanvas& canvas) {
  paintCanvas_ = &canvas;
  // Clears paintCanvas_ when PaintTabs leaves, even if DrawTab throws, so Canvas() never returns a
  // canvas that is no longer being painted.
  struct Restore {
    TCanvas*& slot;
    ~Restore() { slot = nullptr; }
  } restore{paintCanvas_};
  const int active = TabIndex();
  for (int i = 0; i < TabCount(); ++i) {
    const TRect rect = TabRect(i);
    // Font and brush are reset for every tab, so changes one DrawTab call makes do not leak into
    // the next tab.
    canvas.Font().Assign(*Font());
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(clBtnFace);
    if (ownerDraw_) {
      DrawTab(canvas, i, rect, i == active);
      continue;
    }
    canvas.FillRect(rect);
    canvas.DrawText(rect, PageForTab(i)->Caption(), dtCenter, dtVCenter);
  }
}

void TPageControl::AlignControls() {
  // A tab row of TabHeight (20 when it follows the font), and a frame of 4
  // pixels round the page area.
  const int row = tabHeight_ > 0 ? tabHeight_ : kDefaultTabRow;
  // With TabHeight 0 and a 289 by 193 control, the row is 20 and top is 24. Each page gets bounds
  // (4, 24, 281, 165).
  const int top = row + 4;
  for (TTabSheet* page : pages_) {
    page->SetBounds(4, top, std::max(0, Width() - 8), std::max(0, Height() - top - 4));
  }
}

void TPageControl::HandleKeyDown(uint16_t& key, TShiftState shift) {
  const bool ctrl = shift.Contains(ssCtrl);
  int direction = 0;
  if (ctrl && key == VK_TAB) direction = shift.Contains(ssShift) ? -1 : 1;
  if (ctrl && key == VK_NEXT) direction = 1;
  if (ctrl && key == VK_PRIOR) direction = -1;
  if (!ctrl && key == VK_RIGHT) direction = 1;
  if (!ctrl && key == VK_LEFT) direction = -1;
  if (direction == 0) return;
  // The key is consumed even when OnChanging vetoes the change or no other page exists.
  key = 0;
  SelectNextPage(direction > 0);
}

}  // namespace pellor
