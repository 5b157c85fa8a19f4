/*
 * A pick dialog that shows rows of text in a grid, filters them by what is typed in the find box,
 * and lets the user choose one row or mark several. The constructor builds the controls and wires
 * their events. SetTitles and SetRows fill the grid's titles and data, and SetRows also keeps a
 * lower-cased UTF-16 search text per row. Refilter runs on every change of the find box: it
 * rebuilds shown_ as indices into rows_ and rewrites the grid, so grid row r shows
 * rows_[shown_[r-1]]. Marks are kept by rows_ index, so they survive filtering, and ChosenRows
 * answers them, or else the current row.
 */
#include "suite/lookup/pick_window.h"

#include <algorithm>

#include "platform/rtl/codepage.h"
#include "platform/ui/keys.h"
#include "suite/lookup/window_text.h"

namespace suite::lookup {

PELLOR_DEFINE_CLASS(TfrmF2Pick, pellor::TForm);

namespace {

// Converts the bytes to UTF-16 in the given code page and lowers only A–Z. So "ABC" matches "abc",
// but other letters keep their case.
std::u16string Folded(std::string_view text, int codePage) {
  std::u16string wide = pellor::AnsiToWide(text, codePage);
  for (char16_t& c : wide) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return wide;
}

}  // namespace

// SetCodePage sets the captions of lblFind, btnOK and btnCancel, so it can only run once those
// controls exist.
TfrmF2Pick::TfrmF2Pick(pellor::TComponent* owner) : TForm(owner), codePage_(pellor::kCodePageGB) {
  using namespace pellor;
  SetName("frmF2Pick");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(520);
  SetClientHeight(364);

  lblFind = TComponent::Create<TLabel>(this);
  lblFind->SetName("lblFind");
  lblFind->SetParent(this);
  lblFind->SetBounds(8, 12, 40, 13);

  edFind = TComponent::Create<TEdit>(this);
  edFind->SetName("edFind");
  edFind->SetParent(this);
  edFind->SetBounds(52, 8, 260, 21);
  edFind->SetText("");
  lblFind->SetFocusControl(edFind);

  gdPick = TComponent::Create<TStringGrid>(this);
  gdPick->SetName("gdPick");
  gdPick->SetParent(this);
  gdPick->SetBounds(8, 36, 504, 284);
  gdPick->SetOptions({goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRowSelect});
  gdPick->SetDefaultRowHeight(18);

  btnOK = TComponent::Create<TButton>(this);
  btnOK->SetName("btnOK");
  btnOK->SetParent(this);
  btnOK->SetBounds(356, 330, 75, 25);
  btnOK->SetDefault(true);
  // The OnClick handler set below runs first and may reset the form's modal result, which keeps
  // the window open.
  btnOK->SetModalResult(kModalOk);

  btnCancel = TComponent::Create<TButton>(this);
  btnCancel->SetName("btnCancel");
  btnCancel->SetParent(this);
  btnCancel->SetBounds(437, 330, 75, 25);
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(kModalCancel);

  SetCodePage(codePage_);
  SetActiveControl(edFind);

  edFind->OnChange = [this](TObject*) { Refilter(); };
  // The list moves under the find box, so that typing, arrows and Enter pick
  // a row without the mouse.
  // Page keys and Ctrl+Home / Ctrl+End go to the list as they are; Home and
  // End stay with the find box's text.
  edFind->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState shift) {
    // With no row shown, every key keeps its normal meaning in the find box.
    if (shown_.empty()) return;
    const bool ctrl = shift.Contains(ssCtrl);
    if (key == VK_DOWN || key == VK_UP) {
      // Row 0 holds the titles, so the row is clamped to 1..shown_.size(). For example, with 3
      // rows shown, Down on row 3 stays on 3. Setting key to 0 keeps the caret in the find box
      // from moving.
      const int row = std::clamp(gdPick->Row() + (key == VK_DOWN ? 1 : -1), 1, static_cast<int>(shown_.size()));
      gdPick->SetRow(row);
      key = 0;
    } else if (ctrl && (key == VK_HOME || key == VK_END)) {
      gdPick->SetRow(key == VK_HOME ? 1 : static_cast<int>(shown_.size()));
      key = 0;
    } else if (key == VK_PRIOR || key == VK_NEXT) {
      // The grid handles a copy of the key with the user's shift state, while the find box's own
      // key is cleared after.
      uint16_t listKey = key;
      gdPick->HandleKeyDown(listKey, shift);
      // The blank rows below the last one shown are no rows to pick.
      if (gdPick->Row() > static_cast<int>(shown_.size())) gdPick->SetRow(static_cast<int>(shown_.size()));
      key = 0;
    }
  };
  // A double click goes through OK's click, so it gets the same empty-choice check.
  gdPick->OnDblClick = [this](TObject*) { btnOK->Click(); };
  gdPick->OnKeyPress = [this](TObject*, char& key) {
    // Space marks a row only in multi-select; otherwise it is sent on to the find box like any
    // other character.
    if (key == ' ' && multiSelect_) {
      ToggleMark();
      key = 0;
      return;
    }
    // What a user types while the list has the focus is meant for the find
    // box: it takes the focus and the character, after what it held.
    const auto c = static_cast<unsigned char>(key);
    // Control characters other than Backspace, such as Enter or Escape, stay unhandled here.
    if (c < 0x20 && c != '\b') return;
    if (!edFind->CanFocus()) return;
    SetActiveControl(edFind);
    edFind->SetSelStart(static_cast<int>(edFind->Text().size()));
    edFind->HandleKeyPress(key);
    key = 0;
  };
  btnOK->OnClick = [this](TObject*) {
    // This is empty only when no mark applies and the grid's current row shows no row, as with a
    // filter that matches nothing.
    if (ChosenRows().empty()) {
      CurrentPlatform().Beep();
      SetModalResult(kModalNone);
    }
  };
}

void TfrmF2Pick::SetCodePage(int codePage) {
  codePage_ = codePage;
  SetWindowCodePage(*this, codePage);
  lblFind->SetCaption(WindowText("查找", codePage));
  btnOK->SetCaption(WindowText("确定", codePage));
  btnCancel->SetCaption(WindowText("取消", codePage));
}

void TfrmF2Pick::SetTitles(const std::vector<std::string>& titles) {
  titles_ = titles;
  // The grid keeps column 0 for marks plus at least one data column. For example, 3 titles give 4
  // columns, and 0 titles give 2.
  gdPick->SetColCount(std::max<int>(2, static_cast<int>(titles_.size()) + 1));
  gdPick->SetColWidths(0, 14);
  for (size_t i = 0; i < titles_.size(); ++i) {
    const int col = static_cast<int>(i) + 1;
    gdPick->SetCells(col, 0, titles_[i]);
    // The width is 8 pixels per byte of the title plus 16, clamped to 64–200. A 4-byte title gives
    // 48, raised to 64. A 30-byte title gives 256, cut to 200.
    gdPick->SetColWidths(col, std::clamp(static_cast<int>(titles_[i].size()) * 8 + 16, 64, 200));
  }
  Refilter();
}

void TfrmF2Pick::SetRows(std::vector<std::vector<std::string>> rows) {
  rows_ = std::move(rows);
  // The search texts are folded with the code page that is current when this call runs.
  searchText_.clear();
  for (const std::vector<std::string>& row : rows_) {
    std::string joined;
    // A separator no typed text holds keeps a match within one cell.
    for (const std::string& cell : row) joined += cell + '\n';
    searchText_.push_back(Folded(joined, codePage_));
  }
  // Marks are indices into the previous rows, so they no longer apply.
  marked_.clear();
  Refilter();
}

void TfrmF2Pick::Refilter() {
  const std::u16string wanted = Folded(edFind->Text(), codePage_);
  shown_.clear();
  for (size_t i = 0; i < rows_.size(); ++i) {
    // An empty find text keeps every row. Indices are added in ascending order, so the list keeps
    // the order the rows were given in.
    if (wanted.empty() || searchText_[i].find(wanted) != std::u16string::npos) shown_.push_back(static_cast<int>(i));
  }
  // A grid keeps one row below its titles; an empty list shows it blank.
  const int cols = gdPick->ColCount();
  // For example, 5 matches give 6 grid rows, and 0 matches give 2.
  gdPick->SetRowCount(std::max<int>(2, static_cast<int>(shown_.size()) + 1));
  gdPick->SetFixedRows(1);
  gdPick->SetFixedCols(1);
  for (int r = 1; r < gdPick->RowCount(); ++r) {
    const bool present = r - 1 < static_cast<int>(shown_.size());
    for (int c = 1; c < cols; ++c) {
      const std::vector<std::string>* row = present ? &rows_[shown_[r - 1]] : nullptr;
      // Cells past a row's own texts are set blank, as is every cell of the blank row of an empty
      // list.
      gdPick->SetCells(c, r, row != nullptr && c - 1 < static_cast<int>(row->size()) ? (*row)[c - 1] : "");
    }
    ShowMark(r);
  }
  // After each filter the selection moves to the first grid row, even when that row is the blank
  // one.
  gdPick->SetRow(1);
}

void TfrmF2Pick::ShowMark(int gridRow) {
  // A grid row with no shown row behind it shows no mark.
  const bool marked = gridRow - 1 < static_cast<int>(shown_.size()) && marked_.count(shown_[gridRow - 1]) > 0;
  gdPick->SetCells(0, gridRow, marked ? "*" : "");
}

int TfrmF2Pick::CurrentRow() const {
  const int r = gdPick->Row() - 1;
  // This answers -1 when the grid row lies outside shown_, for example the blank row of an empty
  // list.
  return r >= 0 && r < static_cast<int>(shown_.size()) ? shown_[r] : -1;
}

bool TfrmF2Pick::ToggleMark() {
  const int row = CurrentRow();
  if (!multiSelect_ || row < 0) return false;
  // When erase finds nothing it returns 0 and the row is inserted, so each call flips the mark.
  if (!marked_.erase(row)) marked_.insert(row);
  ShowMark(gdPick->Row());
  return true;
}

std::vector<int> TfrmF2Pick::ChosenRows() const {
  // std::set iterates in ascending order, so marked rows come back in the given order. Marked rows
  // hidden by the current filter are included.
  if (multiSelect_ && !marked_.empty()) return {marked_.begin(), marked_.end()};
  const int row = CurrentRow();
  if (row < 0) return {};
  return {row};
}

}  // namespace suite::lookup
