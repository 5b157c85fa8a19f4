// TSelectPanel: a compound input for a query condition. The user gives
// either a range (a "from" and a "to" edit, each with a look-up button) or
// a list of values (a list view with look-up, delete and clear buttons), or
// chooses between the two with a check box (style sp_UserChoice).
//
// When the focus leaves the panel (FocusLeaving, before OnExit) a range
// whose "from" lies after its "to" is put in order by exchanging the two
// texts, compared as ValueType says (RangeNeedsExchange). The texts are
// exchanged as typed, never rewritten.
#ifndef PEVF_CONTROLS_SELECT_PANEL_H_
#define PEVF_CONTROLS_SELECT_PANEL_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "module/controls/check_boxes.h"
#include "module/controls/glyph_buttons.h"
#include "platform/rtl/stringlist.h"
#include "platform/ui/comctrls_views.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/mask.h"
#include "platform/ui/user_state.h"

namespace pevf {

enum TSelectStyle : uint8_t { sp_Range, sp_Discrete, sp_UserChoice };
inline constexpr std::string_view kSelectStyleNames[] = {"sp_Range", "sp_Discrete", "sp_UserChoice"};
inline constexpr pellor::TEnumInfo kSelectStyleInfo{"TSelectStyle", kSelectStyleNames};

enum TValueType : uint8_t { vt_String, vt_Number, vt_Date, vt_Time, vt_Float, vt_OtherMask };
inline constexpr std::string_view kValueTypeNames[] = {"vt_String", "vt_Number", "vt_Date",
                                                       "vt_Time",   "vt_Float",  "vt_OtherMask"};
inline constexpr pellor::TEnumInfo kValueTypeInfo{"TValueType", kValueTypeNames};

enum TDateType : uint8_t { dt_NoneCare, dt_YYYYMMDD, dt_MMDDYYYY, dt_DDMMYYYY, dt_YYMMDD, dt_YYYMMDD };
inline constexpr std::string_view kDateTypeNames[] = {"dt_NoneCare", "dt_YYYYMMDD", "dt_MMDDYYYY",
                                                      "dt_DDMMYYYY", "dt_YYMMDD",   "dt_YYYMMDD"};
inline constexpr pellor::TEnumInfo kDateTypeInfo{"TDateType", kDateTypeNames};

enum TCheckDuplicate : uint8_t { cd_None, cd_CheckCase, cd_CaseInsensitive };
inline constexpr std::string_view kCheckDuplicateNames[] = {"cd_None", "cd_CheckCase", "cd_CaseInsensitive"};
inline constexpr pellor::TEnumInfo kCheckDuplicateInfo{"TCheckDuplicate", kCheckDuplicateNames};

// How the range check reads the two texts.
struct TRangeRules {
  TValueType valueType = vt_String;
  TDateType dateType = dt_NoneCare;
  std::string dateSign = "/";
  bool autoChangeDateSite = true;
  std::string emptyMaskText;  // what an edit of the mask shows when empty, trimmed
  bool useDiscard = false;
  std::string discard;
};

// A date text read by `type` with `sign` between its parts, as a number
// YYYYMMDD; a text with one sign is a year and a month (day 01). The year of
// dt_YYMMDD and dt_YYYMMDD counts from 1912. 0 when it cannot be read.
int ReadRangeDate(std::string_view text, TDateType type, std::string_view sign);
// True when the (trimmed) "from" text lies after the "to" text.
bool RangeNeedsExchange(const TRangeRules& rules, const std::string& from, const std::string& to);

using TStyleChangingEvent =
    std::function<void(pellor::TObject* sender, TSelectStyle current, TSelectStyle& next, bool& accept)>;
using TStyleChangeEvent = std::function<void(pellor::TObject* sender, TSelectStyle oldStyle, TSelectStyle newStyle)>;
using TOpenWinEvent = std::function<void(pellor::TObject* panel, pellor::TWinControl* control)>;
using TAcceptEvent = std::function<void(pellor::TObject* sender, bool& accept)>;

class TSelectPanel : public pellor::TGroupBox, public pellor::IUserState {
  PELLOR_CLASS(TSelectPanel);

 public:
  explicit TSelectPanel(pellor::TComponent* owner);

  TSelectStyle Style() const { return style_; }
  void SetStyle(TSelectStyle style);
  // In style sp_UserChoice: true shows the range, false the list.
  bool UserChoice() const { return userChoice_; }
  void SetUserChoice(bool userChoice);
  const std::string& HintWord() const { return hintWord_; }
  void SetHintWord(const std::string& hintWord);
  const pellor::TStringList& BeginWords() const { return beginWords_; }
  void SetBeginWords(const pellor::TStringList& words);
  const pellor::TStringList& FinalWords() const { return finalWords_; }
  void SetFinalWords(const pellor::TStringList& words);
  const pellor::TStringList& ChildHints() const { return childHints_; }
  void SetChildHints(const pellor::TStringList& hints);

  TValueType ValueType() const { return rules_.valueType; }
  void SetValueType(TValueType type) { rules_.valueType = type; }
  TDateType DateType() const { return rules_.dateType; }
  void SetDateType(TDateType type) { rules_.dateType = type; }
  const std::string& DateSign() const { return rules_.dateSign; }
  void SetDateSign(const std::string& sign) { rules_.dateSign = sign; }
  bool AutoChangeDateSite() const { return rules_.autoChangeDateSite; }
  void SetAutoChangeDateSite(bool on) { rules_.autoChangeDateSite = on; }
  const std::string& Discard() const { return rules_.discard; }
  void SetDiscard(const std::string& discard) { rules_.discard = discard; }
  bool UseDiscard() const { return rules_.useDiscard; }
  void SetUseDiscard(bool on) { rules_.useDiscard = on; }
  const std::string& EditMask() const { return fromEdit_->EditMask(); }
  void SetEditMask(const std::string& mask);

  bool CanOpenWin() const { return canOpenWin_; }
  void SetCanOpenWin(bool canOpenWin);
  int GlyphIndex() const { return glyphIndex_; }
  void SetGlyphIndex(int glyphIndex);
  bool UseVertical() const { return useVertical_; }
  void SetUseVertical(bool useVertical);
  int OtherWidth() const { return otherWidth_; }
  void SetOtherWidth(int width) { otherWidth_ = width; }
  int OtherHeight() const { return otherHeight_; }
  void SetOtherHeight(int height) { otherHeight_ = height; }
  TCheckDuplicate CheckDuplicate() const { return checkDuplicate_; }
  // Anything but cd_None also sorts the list.
  void SetCheckDuplicate(TCheckDuplicate check);
  bool SortListBox() const { return sortListBox_; }
  void SetSortListBox(bool sort);

  // The list's columns, one for each caption (at least one); headers show
  // with ShowColumnHeader.
  pellor::TStringList ColumnCaptions() const;
  void SetColumnCaptions(const pellor::TStringList& captions);
  int Columns() const { return list_->Columns().Count(); }
  bool ShowColumnHeader() const { return list_->ShowColumnHeaders(); }
  void SetShowColumnHeader(bool show) { list_->SetShowColumnHeaders(show); }
  bool ColumnsAutoSize() const { return columnsAutoSize_; }
  void SetColumnsAutoSize(bool autoSize) { columnsAutoSize_ = autoSize; }
  bool HideSelection() const { return list_->HideSelection(); }
  void SetHideSelection(bool hide) { list_->SetHideSelection(hide); }

  // The list's lines.
  pellor::TStringList Items() const;
  void SetItems(const pellor::TStringList& items);
  // Adds a value to the list, keeping it sorted and free of duplicates as
  // SortListBox and CheckDuplicate ask.
  void AddItem(const std::string& text);

  pellor::TMaskEdit* FromEdit() const { return fromEdit_; }
  pellor::TMaskEdit* ToEdit() const { return toEdit_; }
  pellor::TListView* List() const { return list_; }
  TBitCheckBox* ChoiceBox() const { return choice_; }
  TF2Button* FromButton() const { return fromButton_; }
  TF2Button* ToButton() const { return toButton_; }
  TF2Button* ListButton() const { return listButton_; }
  TGSpeedButton* DeleteButton() const { return deleteButton_; }
  TGSpeedButton* ClearButton() const { return clearButton_; }
  // Whether the range (else the list) is what the panel shows now.
  bool ShowsRange() const;

  // The range check (see the top of this file), then OnExit from the form.
  void FocusLeaving() override;
  void CheckRange();
  void SetEnabled(bool enabled) override;
  void SetBounds(int left, int top, int width, int height) override;

  std::vector<Entry> UserState() const override;

  TStyleChangingEvent OnStyleChanging;
  TStyleChangeEvent OnStyleChange;
  TOpenWinEvent OnOpenWinClick;
  pellor::TNotifyEvent OnClearClick;
  TAcceptEvent OnDeleteClick;
  pellor::TNotifyEvent OnTypeClick;
  // A list item was selected or deselected: (panel, item, its index, selected).
  std::function<void(pellor::TObject* sender, pellor::TListItem* item, int index, bool selected)> OnItemSelect;

 private:
  static void DefineProperties(pellor::PropertyBuilder<TSelectPanel>& p);
  void BuildParts();
  void ApplyHints();
  void Layout();
  void LookUp(pellor::TWinControl* control);
  void DeleteSelected();
  void ClearList();
  void SortList(int column, bool descending);
  void KeepListInOrder();

  TSelectStyle style_ = sp_Range;
  bool userChoice_ = true;
  std::string hintWord_;
  pellor::TStringList beginWords_;
  pellor::TStringList finalWords_;
  pellor::TStringList childHints_;
  TRangeRules rules_;
  bool canOpenWin_ = true;
  int glyphIndex_ = 8;
  bool useVertical_ = false;
  int otherWidth_ = 200;
  int otherHeight_ = 105;
  TCheckDuplicate checkDuplicate_ = cd_None;
  bool sortListBox_ = false;
  int sortColumn_ = -1;
  bool sortDescending_ = false;
  bool building_ = true;
  bool columnsAutoSize_ = false;

  TBitCheckBox* choice_ = nullptr;
  pellor::TPanel* rangePanel_ = nullptr;
  pellor::TLabel* beginLabel_ = nullptr;
  pellor::TMaskEdit* fromEdit_ = nullptr;
  TF2Button* fromButton_ = nullptr;
  pellor::TLabel* endLabel_ = nullptr;
  pellor::TMaskEdit* toEdit_ = nullptr;
  TF2Button* toButton_ = nullptr;
  pellor::TPanel* listPanel_ = nullptr;
  pellor::TListView* list_ = nullptr;
  TF2Button* listButton_ = nullptr;
  TGSpeedButton* deleteButton_ = nullptr;
  TGSpeedButton* clearButton_ = nullptr;
};

}  // namespace pevf

#endif  // PEVF_CONTROLS_SELECT_PANEL_H_
