/*
 * Implements a group box that takes a query condition either as a from/to pair of mask edits or as
 * a multi-select list view, with a check box to switch between them in the user-choice style. The
 * constructor builds every child once while building_ is still true, so Layout and the check box
 * handler stay inert until construction ends. Setters that change what is shown then call Layout
 * to recompute child bounds from the current size. List changes go through KeepListInOrder, and
 * FocusLeaving runs CheckRange, which trims the two texts and exchanges them when
 * RangeNeedsExchange finds them reversed.
 */
#include "module/controls/select_panel.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "module/config/text_utils.h"
#include "module/controls/control_messages.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/forms.h"

namespace pevf {

namespace {

// Lists shorter than the index give an empty string, so a short hint or caption list leaves the
// remaining parts blank instead of reading past its end.
std::string LineOr(const pellor::TStringList& lines, int index) {
  return index < lines.Count() ? lines[index] : std::string();
}

// Every occurrence of sign splits and empty pieces are kept, so "a//b" with "/" gives "a", "",
// "b". An empty sign returns the whole text, because find would match at start on every pass and
// the loop would never advance.
std::vector<std::string> Split(std::string_view text, std::string_view sign) {
  std::vector<std::string> parts;
  if (sign.empty()) return {std::string(text)};
  size_t start = 0;
  while (true) {
    const size_t end = text.find(sign, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + sign.size();
  }
  return parts;
}

constexpr int kButtonSize = 23;
constexpr int kEditHeight = 24;

}  // namespace

// ---- The range check --------------------------------------------------------------------------

int ReadRangeDate(std::string_view text, TDateType type, std::string_view sign) {
  // Two pieces read as year and month with day 1, three as a full date; any other count, or a
  // piece that is not an integer after trimming or is negative, gives 0.
  std::vector<std::string> parts = Split(text, sign);
  if (parts.size() != 2 && parts.size() != 3) return 0;
  std::vector<int> numbers;
  for (const std::string& part : parts) {
    std::optional<int> number = pellor::TryStrToInt(pellor::Trim(part));
    if (!number || *number < 0) return 0;
    numbers.push_back(*number);
  }
  const bool withDay = numbers.size() == 3;
  int year = 0, month = 0, day = 1;
  switch (type) {
    case dt_MMDDYYYY:  // M D Y, or M Y
      month = numbers[0];
      if (withDay) day = numbers[1];
      year = numbers.back();
      break;
    case dt_DDMMYYYY:  // D M Y, or M Y
      if (withDay) day = numbers[0];
      month = numbers[withDay ? 1 : 0];
      year = numbers.back();
      break;
    default:  // Y M D, or Y M
      year = numbers[0];
      month = numbers[1];
      if (withDay) day = numbers[2];
      break;
  }
  // These two layouts hold years offset from 1911, so a stored year 1 becomes 1912.
  if (type == dt_YYMMDD || type == dt_YYYMMDD) year += 1911;
  // Only coarse bounds are tested: day 31 passes for every month. The packed number keeps date
  // order: month 7 and day 9 add 709 to year times 10000, so comparing two results as integers
  // orders the dates, and 0 sorts below every readable date.
  if (month < 1 || month > 12 || day < 1 || day > 31 || year > 9999) return 0;
  return year * 10000 + month * 100 + day;
}

// An empty text on either side never exchanges. placeholders is true when either text equals the
// trimmed empty-mask display or, with useDiscard on, the discard text; such a text blocks the
// exchange for strings, times and dates.
bool RangeNeedsExchange(const TRangeRules& rules, const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return false;
  auto placeholders = [&] {
    auto isPlaceholder = [&](const std::string& text) {
      return text == rules.emptyMaskText || (rules.useDiscard && text == rules.discard);
    };
    return isPlaceholder(from) || isPlaceholder(to);
  };
  switch (rules.valueType) {
    // Texts that are not integers count as 0, so "from" "abc" and "to" "-5" exchange, since -5 <
    // 0.
    case vt_Number: return pellor::StrToIntDef(to, 0) < pellor::StrToIntDef(from, 0);
    case vt_Float:
      // Compared as numbers; the texts themselves are never rewritten.
      return pellor::TryStrToFloat(pellor::Trim(to)).value_or(0) <
             pellor::TryStrToFloat(pellor::Trim(from)).value_or(0);
    case vt_String:
    case vt_Time: return !placeholders() && from > to;
    case vt_Date:
      // With autoChangeDateSite off, dates never exchange. Other layouts compare packed numbers,
      // so an unreadable "from" (0) never exchanges, while an unreadable "to" after a readable
      // "from" does.
      if (!rules.autoChangeDateSite || placeholders()) return false;
      if (rules.dateType == dt_NoneCare) return from > to;
      return ReadRangeDate(from, rules.dateType, rules.dateSign) > ReadRangeDate(to, rules.dateType, rules.dateSign);
    case vt_OtherMask: return false;
  }
  return false;
}

// ---- TSelectPanel -------------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TSelectPanel, pellor::TGroupBox);

// Columns has a getter only, so this table reads the list's column count but cannot set it.
void TSelectPanel::DefineProperties(pellor::PropertyBuilder<TSelectPanel>& p) {
  p.Enum("Style", kSelectStyleInfo, &TSelectPanel::Style, &TSelectPanel::SetStyle)
      .Bool("UserChoice", &TSelectPanel::UserChoice, &TSelectPanel::SetUserChoice)
      .Text("HintWord", &TSelectPanel::HintWord, &TSelectPanel::SetHintWord)
      .Strings("BeginWords", &TSelectPanel::BeginWords, &TSelectPanel::SetBeginWords)
      .Strings("FinalWords", &TSelectPanel::FinalWords, &TSelectPanel::SetFinalWords)
      .Strings("ChildHints", &TSelectPanel::ChildHints, &TSelectPanel::SetChildHints)
      .Enum("ValueType", kValueTypeInfo, &TSelectPanel::ValueType, &TSelectPanel::SetValueType)
      .Enum("DateType", kDateTypeInfo, &TSelectPanel::DateType, &TSelectPanel::SetDateType)
      .Text("DateSign", &TSelectPanel::DateSign, &TSelectPanel::SetDateSign)
      .Bool("AutoChangeDateSite", &TSelectPanel::AutoChangeDateSite, &TSelectPanel::SetAutoChangeDateSite)
      .Text("EditMask", &TSelectPanel::EditMask, &TSelectPanel::SetEditMask)
      .Text("Discard", &TSelectPanel::Discard, &TSelectPanel::SetDiscard)
      .Bool("UseDiscard", &TSelectPanel::UseDiscard, &TSelectPanel::SetUseDiscard)
      .Bool("CanOpenWin", &TSelectPanel::CanOpenWin, &TSelectPanel::SetCanOpenWin)
      .Integer("GlyphIndex", &TSelectPanel::GlyphIndex, &TSelectPanel::SetGlyphIndex)
      .Bool("UseVertical", &TSelectPanel::UseVertical, &TSelectPanel::SetUseVertical)
      .Integer("OtherWidth", &TSelectPanel::OtherWidth, &TSelectPanel::SetOtherWidth)
      .Integer("OtherHeight", &TSelectPanel::OtherHeight, &TSelectPanel::SetOtherHeight)
      .Enum("CheckDuplicate", kCheckDuplicateInfo, &TSelectPanel::CheckDuplicate, &TSelectPanel::SetCheckDuplicate)
      .Bool("SortListBox", &TSelectPanel::SortListBox, &TSelectPanel::SetSortListBox)
      .Strings("Items", &TSelectPanel::Items, &TSelectPanel::SetItems)
      .Strings("ColumnCaptions", &TSelectPanel::ColumnCaptions, &TSelectPanel::SetColumnCaptions)
      .Integer("Columns", &TSelectPanel::Columns)
      .Bool("ShowColumnHeader", &TSelectPanel::ShowColumnHeader, &TSelectPanel::SetShowColumnHeader)
      .Bool("ColumnsAutoSize", &TSelectPanel::ColumnsAutoSize, &TSelectPanel::SetColumnsAutoSize)
      .Bool("HideSelection", &TSelectPanel::HideSelection, &TSelectPanel::SetHideSelection);
}

// The second lines of beginWords_ and finalWords_ serve the vertical layout. building_ is cleared
// only after BuildParts, so the SetBounds to 353 by 45 and Layout that follow are the first layout
// to take effect.
TSelectPanel::TSelectPanel(pellor::TComponent* owner) : TGroupBox(owner) {
  hintWord_ = pellor::Cp936("区间选择");
  beginWords_ = Cp936Lines({"起", "起"});
  finalWords_ = Cp936Lines({"止", "止"});
  childHints_ = Cp936Lines({"用户自定输入方式", "区间选择-起始信息", "区间选择-起始信息开窗", "区间选择-截止信息",
                            "区间选择-截止信息开窗", "多选-己选择的信息", "多选-信息开窗", "多选-删除一笔信息",
                            "多选-删除己选信息"});
  BuildParts();
  building_ = false;
  TGroupBox::SetBounds(Left(), Top(), 353, 45);
  Layout();
}

void TSelectPanel::BuildParts() {
  // Each child is owned by this panel and placed under parent. The range and list controls sit on
  // their own panels, so one call shows or hides each group.
  auto make = [this]<class T>(const char* name, pellor::TWinControl* parent) {
    T* part = pellor::TComponent::Create<T>(this);
    part->SetName(name);
    part->SetParent(parent);
    return part;
  };
  choice_ = make.operator()<TBitCheckBox>("chkChoice", this);
  choice_->SetBounds(16, 17, 97, 17);
  choice_->SetCaption(hintWord_);
  choice_->SetChecked(userChoice_);
  // Returns early while building_ is set, so state pushed in from code does not echo back. A user
  // click copies the box into userChoice_, re-lays out, then fires OnTypeClick.
  choice_->OnClick = [this](pellor::TObject*) {
    if (building_) return;
    userChoice_ = choice_->Checked();
    Layout();
    if (OnTypeClick) OnTypeClick(this);
  };
  rangePanel_ = make.operator()<pellor::TPanel>("pnlRange", this);
  rangePanel_->SetBevelOuter(pellor::bvNone);
  beginLabel_ = make.operator()<pellor::TLabel>("lblBegin", rangePanel_);
  fromEdit_ = make.operator()<pellor::TMaskEdit>("edFrom", rangePanel_);
  fromButton_ = make.operator()<TF2Button>("btnFrom", rangePanel_);
  endLabel_ = make.operator()<pellor::TLabel>("lblEnd", rangePanel_);
  toEdit_ = make.operator()<pellor::TMaskEdit>("edTo", rangePanel_);
  toButton_ = make.operator()<TF2Button>("btnTo", rangePanel_);
  listPanel_ = make.operator()<pellor::TPanel>("pnlList", this);
  listPanel_->SetBevelOuter(pellor::bvNone);
  list_ = make.operator()<pellor::TListView>("lvList", listPanel_);
  list_->SetViewStyle(pellor::vsReport);
  list_->SetMultiSelect(true);
  list_->SetRowSelect(true);
  list_->SetShowColumnHeaders(false);
  list_->SetReadOnly(true);
  list_->SetHideSelection(false);
  list_->Columns().Add()->SetCaption("Data");
  // A second click on the same column flips the direction. Any other column sorts ascending, and
  // so does the first click, since sortColumn_ starts at -1.
  list_->OnColumnClick = [this](pellor::TObject*, pellor::TListColumn* column) {
    const int index = column->Index();
    sortDescending_ = index == sortColumn_ ? !sortDescending_ : false;
    sortColumn_ = index;
    SortList(index, sortDescending_);
  };
  list_->OnSelectItem = [this](pellor::TObject*, pellor::TListItem* item, bool selected) {
    if (OnItemSelect) OnItemSelect(this, item, item != nullptr ? item->Index() : -1, selected);
  };
  listButton_ = make.operator()<TF2Button>("btnList", listPanel_);
  deleteButton_ = make.operator()<TGSpeedButton>("btnDelete", listPanel_);
  deleteButton_->SetGlyphIndex(47);
  clearButton_ = make.operator()<TGSpeedButton>("btnClear", listPanel_);
  clearButton_->SetGlyphIndex(4);
  for (TF2Button* button : {fromButton_, toButton_, listButton_}) button->SetGlyphIndex(glyphIndex_);
  fromButton_->OnClick = [this](pellor::TObject*) { LookUp(fromEdit_); };
  toButton_->OnClick = [this](pellor::TObject*) { LookUp(toEdit_); };
  listButton_->OnClick = [this](pellor::TObject*) { LookUp(list_); };
  deleteButton_->OnClick = [this](pellor::TObject*) { DeleteSelected(); };
  clearButton_->OnClick = [this](pellor::TObject*) { ClearList(); };
  ApplyHints();
}

// Part i takes hint line i, so this order of parts must match the order of the childHints_ lines.
void TSelectPanel::ApplyHints() {
  pellor::TControl* parts[] = {choice_, fromEdit_,   fromButton_,   toEdit_,     toButton_,
                               list_,   listButton_, deleteButton_, clearButton_};
  for (int i = 0; i < 9; ++i) {
    parts[i]->SetHint(LineOr(childHints_, i));
    parts[i]->SetShowHint(true);
  }
}

bool TSelectPanel::ShowsRange() const { return style_ == sp_Range || (style_ == sp_UserChoice && userChoice_); }

void TSelectPanel::Layout() {
  if (building_) return;
  const bool userChoice = style_ == sp_UserChoice;
  choice_->SetVisible(userChoice);
  rangePanel_->SetVisible(ShowsRange());
  listPanel_->SetVisible(!ShowsRange());
  // Without the check box the panels start 14 pixels down; with it they start 2 pixels under the
  // box.
  const int top = userChoice ? choice_->Top() + choice_->Height() + 2 : 14;
  // Client less a 4-pixel margin, clamped so it never goes negative. Width 353 gives a width of
  // 345, and height 45 with top 14 gives a height of 27.
  const pellor::TRect area = pellor::Rect(4, top, std::max(4, Width() - 4), std::max(top, Height() - 4));
  rangePanel_->SetBounds(area.Left, area.Top, area.Width(), area.Height());
  listPanel_->SetBounds(area.Left, area.Top, area.Width(), area.Height());

  const bool vertical = useVertical_ || userChoice;
  beginLabel_->SetCaption(LineOr(beginWords_, vertical ? 1 : 0));
  endLabel_->SetCaption(LineOr(finalWords_, vertical ? 1 : 0));
  const int buttons = canOpenWin_ ? 2 * kButtonSize : 0;
  for (TF2Button* button : {fromButton_, toButton_, listButton_}) button->SetVisible(canOpenWin_);
  const int width = area.Width();
  if (!vertical) {
    const int labels = beginLabel_->Width() + endLabel_->Width();
    // Both edits share the width left after the labels, the buttons and 8 (4 without buttons),
    // halved. Width 345, labels 13 wide each and buttons shown give (345 - 26 - 46 - 8) / 2 = 132.
    // With height 27, editTop is 1.
    const int editWidth = std::max(0, (width - labels - buttons - (canOpenWin_ ? 8 : 4)) / 2);
    const int editTop = std::max(0, (area.Height() - kEditHeight) / 2);
    int x = 2;
    auto place = [&](pellor::TControl* control, int w, int h, int y) {
      control->SetBounds(x, y, w, h);
      x += w + 2;
    };
    place(beginLabel_, beginLabel_->Width(), beginLabel_->Height(),
          editTop + (kEditHeight - beginLabel_->Height()) / 2);
    place(fromEdit_, editWidth, kEditHeight, editTop);
    if (canOpenWin_) place(fromButton_, kButtonSize, kButtonSize, editTop);
    place(endLabel_, endLabel_->Width(), endLabel_->Height(), editTop + (kEditHeight - endLabel_->Height()) / 2);
    place(toEdit_, editWidth, kEditHeight, editTop);
    if (canOpenWin_) place(toButton_, kButtonSize, kButtonSize, editTop);
  } else {
    // Two rows spread evenly over the height.
    const int gap = std::max(0, (area.Height() - 2 * kEditHeight) / 3);
    const int labelWidth = std::max(beginLabel_->Width(), endLabel_->Width());
    const int editWidth = std::max(0, width - labelWidth - 4 - (canOpenWin_ ? kButtonSize + 4 : 2));
    int y = gap;
    for (auto row : {std::tuple{beginLabel_, fromEdit_, fromButton_}, std::tuple{endLabel_, toEdit_, toButton_}}) {
      auto [label, edit, button] = row;
      label->SetBounds(2, y + (kEditHeight - label->Height()) / 2, label->Width(), label->Height());
      edit->SetBounds(labelWidth + 4, y, editWidth, kEditHeight);
      // Buttons are placed even while hidden, so they are in position once CanOpenWin turns on.
      button->SetBounds(labelWidth + 4 + editWidth + 2, y, kButtonSize, kButtonSize);
      y += kEditHeight + gap;
    }
  }
  // The list fills the panel less a column of buttons on its right.
  const int listWidth = std::max(0, width - kButtonSize - 2);
  list_->SetBounds(0, 0, listWidth, area.Height());
  int y = 0;
  for (pellor::TControl* button : std::initializer_list<pellor::TControl*>{listButton_, deleteButton_, clearButton_}) {
    // Hidden buttons take no slot, so with CanOpenWin off the delete and clear buttons move up to
    // the top.
    if (!button->Visible()) continue;
    button->SetBounds(listWidth + 2, y, kButtonSize, kButtonSize);
    y += kButtonSize;
  }
}

// OnStyleChanging may veto by clearing accept or redirect by changing next. Nothing happens when
// the outcome equals the current style.
void TSelectPanel::SetStyle(TSelectStyle style) {
  if (style == style_) return;
  TSelectStyle next = style;
  bool accept = true;
  if (OnStyleChanging) OnStyleChanging(this, style_, next, accept);
  if (!accept || next == style_) return;
  const TSelectStyle old = style_;
  style_ = next;
  Changed("Style");
  // Moving between the range and the other styles swaps the size for the
  // other one (a list needs more room than one line).
  if ((old == sp_Range) != (next == sp_Range) && !useVertical_) {
    // At 353 by 45 in sp_Range with other size 200 by 105, switching to sp_Discrete resizes to 200
    // by 105 and stores 353 by 45 for the way back. The base SetBounds is used, so the single
    // Layout below runs with style_ already updated.
    const int width = Width(), height = Height();
    TGroupBox::SetBounds(Left(), Top(), otherWidth_, otherHeight_);
    otherWidth_ = width;
    otherHeight_ = height;
  }
  Layout();
  if (OnStyleChange) OnStyleChange(this, old, next);
}

void TSelectPanel::SetUserChoice(bool userChoice) {
  if (userChoice == userChoice_) return;
  userChoice_ = userChoice;
  // The flag is restored to its prior value rather than cleared. If setting the box raises a
  // click, the handler returns early, and a call made during construction leaves building_ set.
  const bool was = building_;
  building_ = true;
  choice_->SetChecked(userChoice);
  building_ = was;
  Changed("UserChoice");
  Layout();
}

void TSelectPanel::SetHintWord(const std::string& hintWord) {
  hintWord_ = hintWord;
  choice_->SetCaption(hintWord);
}

void TSelectPanel::SetBeginWords(const pellor::TStringList& words) {
  beginWords_ = words;
  Layout();
}

void TSelectPanel::SetFinalWords(const pellor::TStringList& words) {
  finalWords_ = words;
  Layout();
}

void TSelectPanel::SetChildHints(const pellor::TStringList& hints) {
  childHints_ = hints;
  ApplyHints();
}

void TSelectPanel::SetEditMask(const std::string& mask) {
  fromEdit_->SetEditMask(mask);
  toEdit_->SetEditMask(mask);
}

void TSelectPanel::SetCanOpenWin(bool canOpenWin) {
  if (canOpenWin == canOpenWin_) return;
  canOpenWin_ = canOpenWin;
  Layout();
}

void TSelectPanel::SetGlyphIndex(int glyphIndex) {
  glyphIndex_ = glyphIndex;
  for (TF2Button* button : {fromButton_, toButton_, listButton_}) button->SetGlyphIndex(glyphIndex);
}

void TSelectPanel::SetUseVertical(bool useVertical) {
  if (useVertical == useVertical_) return;
  useVertical_ = useVertical;
  Layout();
}

void TSelectPanel::SetCheckDuplicate(TCheckDuplicate check) {
  checkDuplicate_ = check;
  // Duplicate removal compares only neighbours, so any check other than cd_None turns sorting on.
  if (check != cd_None) sortListBox_ = true;
  KeepListInOrder();
}

void TSelectPanel::SetSortListBox(bool sort) {
  sortListBox_ = sort;
  KeepListInOrder();
}

void TSelectPanel::SetEnabled(bool enabled) {
  TGroupBox::SetEnabled(enabled);
  pellor::TControl* parts[] = {choice_,   rangePanel_, beginLabel_, fromEdit_,   fromButton_,   endLabel_,   toEdit_,
                               toButton_, listPanel_,  list_,       listButton_, deleteButton_, clearButton_};
  for (pellor::TControl* part : parts) part->SetEnabled(enabled);
}

void TSelectPanel::SetBounds(int left, int top, int width, int height) {
  TGroupBox::SetBounds(left, top, width, height);
  Layout();
}

pellor::TStringList TSelectPanel::ColumnCaptions() const {
  pellor::TStringList captions;
  for (int i = 0; i < list_->Columns().Count(); ++i) captions.Add(list_->Columns().Items(i)->Caption());
  return captions;
}

// An empty caption list yields one column named Data.
void TSelectPanel::SetColumnCaptions(const pellor::TStringList& captions) {
  pellor::TListColumns& columns = list_->Columns();
  columns.Clear();
  for (int i = 0; i < std::max(1, captions.Count()); ++i) {
    columns.Add()->SetCaption(i < captions.Count() ? captions[i] : "Data");
  }
}

pellor::TStringList TSelectPanel::Items() const {
  pellor::TStringList lines;
  for (int i = 0; i < list_->Items().Count(); ++i) lines.Add(list_->Items().Item(i)->Caption());
  return lines;
}

void TSelectPanel::SetItems(const pellor::TStringList& items) {
  list_->Items().Clear();
  for (int i = 0; i < items.Count(); ++i) list_->Items().Add()->SetCaption(items[i]);
  KeepListInOrder();
}

void TSelectPanel::AddItem(const std::string& text) {
  list_->Items().Add()->SetCaption(text);
  KeepListInOrder();
}

// Sorting on the first column ascending puts copies side by side. The walk then deletes item i
// when it matches item i - 1, going backwards so unvisited indices stay valid. "a", "A", "b" with
// cd_CaseInsensitive sorts to "A", "a", "b" and deletes "a". sortColumn_ is untouched.
void TSelectPanel::KeepListInOrder() {
  if (sortListBox_) SortList(0, false);
  if (checkDuplicate_ == cd_None) return;
  pellor::TListItems& items = list_->Items();
  for (int i = items.Count() - 1; i > 0; --i) {
    const std::string& a = items.Item(i - 1)->Caption();
    const std::string& b = items.Item(i)->Caption();
    const bool same = checkDuplicate_ == cd_CheckCase ? a == b : pellor::SameText(a, b);
    if (same) items.Delete(i);
  }
}

void TSelectPanel::SortList(int column, bool descending) {
  auto textOf = [column](const pellor::TListItem& item) {
    return column == 0 ? item.Caption() : item.SubItem(column - 1);
  };
  list_->CustomSort([&](const pellor::TListItem& a, const pellor::TListItem& b) {
    // Without regard to case; texts equal but for case by their bytes, so
    // that copies of one text always end up side by side.
    int order = pellor::CompareText(textOf(a), textOf(b));
    // "abc" and "ABC" are equal without case, so byte order decides, and "ABC" comes first
    // ascending because 'A' is below 'a'.
    if (order == 0) order = textOf(a).compare(textOf(b));
    return descending ? -order : order;
  });
}

// The owner form gets LookupRequestMessage with the control only when the control actually holds
// focus afterwards. OnOpenWinClick fires either way.
void TSelectPanel::LookUp(pellor::TWinControl* control) {
  if (control->CanFocus()) pellor::FocusControl(control);
  if (pellor::Focused(control)) {
    pellor::SendToOwnerForm(this, LookupRequestMessage, 0, pellor::ComponentToParam(control));
  }
  if (OnOpenWinClick) OnOpenWinClick(this, control);
}

// OnDeleteClick may cancel by clearing accept. Selected items are removed from the end, so each
// deletion leaves the indices still to visit unchanged.
void TSelectPanel::DeleteSelected() {
  bool accept = true;
  if (OnDeleteClick) OnDeleteClick(this, accept);
  if (!accept) return;
  pellor::TListItems& items = list_->Items();
  for (int i = items.Count() - 1; i >= 0; --i) {
    if (items.Item(i)->Selected()) items.Delete(i);
  }
}

void TSelectPanel::ClearList() {
  list_->Items().Clear();
  if (list_->CanFocus()) pellor::FocusControl(list_);
  if (OnClearClick) OnClearClick(this);
}

// A mask starting with '!' leaves both texts untrimmed. Otherwise each edit is rewritten with its
// trimmed text, but only when trimming changed it.
void TSelectPanel::CheckRange() {
  const std::string& mask = fromEdit_->EditMask();
  const bool trim = mask.empty() || mask[0] != '!';
  std::string from = fromEdit_->Text();
  std::string to = toEdit_->Text();
  if (trim) {
    from = pellor::Trim(from);
    to = pellor::Trim(to);
    if (from != fromEdit_->Text()) fromEdit_->SetText(from);
    if (to != toEdit_->Text()) toEdit_->SetText(to);
  }
  // Works on a copy of rules_, taking the empty text from the "from" edit's mask, so an edit
  // showing only its mask literals counts as a placeholder.
  TRangeRules rules = rules_;
  rules.emptyMaskText = pellor::Trim(fromEdit_->Mask().EmptyText());
  if (!RangeNeedsExchange(rules, from, to)) return;
  fromEdit_->SetText(to);
  toEdit_->SetText(from);
}

void TSelectPanel::FocusLeaving() {
  if (ShowsRange()) CheckRange();
}

// Records the style name, whether the range or the list shows, both edit texts, and every list
// caption in order as one entry flagged true.
std::vector<pellor::IUserState::Entry> TSelectPanel::UserState() const {
  std::vector<Entry> entries;
  entries.push_back({"Style", {std::string(kSelectStyleNames[style_])}});
  entries.push_back({"Choice", {ShowsRange() ? "range" : "list"}});
  entries.push_back({"FromText", {fromEdit_->Text()}});
  entries.push_back({"ToText", {toEdit_->Text()}});
  Entry list{"List", {}, true};
  for (int i = 0; i < list_->Items().Count(); ++i) list.texts.push_back(list_->Items().Item(i)->Caption());
  entries.push_back(list);
  return entries;
}

}  // namespace pevf
