/*
 * Holds a grid control family built in layers: TCustomGrid keeps the row and column geometry, the
 * current cell, scrolling, keyboard and mouse navigation and an in-place text editor, and leaves
 * cell content to the virtual hooks GetEditText, SetEditText, DrawCell, RowInserted, RowDeleted
 * and SizeChanged. TStringGrid answers those hooks from a row-major table of strings.
 * TStringAlignGrid adds optional settings (alignment, colour, font, pick list, hint, edit mask,
 * check box) that are looked up per cell, then per column, then per row. Every structural change
 * must resize the per-cell storage through SizeChanged, RowInserted or RowDeleted before observers
 * are told, so that indices into cells_ stay valid. The editor writes each keystroke straight back
 * to the cell through EditorChanged, so closing it never needs a commit step.
 */
#include "platform/ui/grids.h"

#include <algorithm>

#include "platform/rtl/codepage.h"

namespace pellor {

namespace {

// Formats the failing pair as "(col, row)"; callers that check only a column pass 0 as the row.
[[noreturn]] void OutOfRange(int col, int row) {
  throw EInvalidGridOperation("Grid index out of range (" + std::to_string(col) + ", " + std::to_string(row) + ")");
}

// Restores the painting canvas pointer however painting ends.
class TPaintScope {
 public:
  // Paint and PaintCell point paintCanvas_ at the canvas being painted so that Canvas() returns it
  // to hooks and events; the destructor sets it back to null even when a hook throws.
  TPaintScope(TCanvas*& slot, TCanvas& canvas) : slot_(slot) { slot_ = &canvas; }
  ~TPaintScope() { slot_ = nullptr; }
  TPaintScope(const TPaintScope&) = delete;
  TPaintScope& operator=(const TPaintScope&) = delete;

 private:
  TCanvas*& slot_;
};

}  // namespace

// Any alignment other than right or centre, taLeftJustify included, draws left.
TDrawTextAlign DrawAlignOf(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify: return dtRight;
    case taCenter: return dtCenter;
    default: return dtLeft;
  }
}

// ---- TCustomGrid ------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TCustomGrid, TWinControl);

// Registers the grid's stored and event properties by the names documents use; colours are read
// and written through kColorIdents, so "clBtnFace" and "$00C0C0C0" style values both load.
void TCustomGrid::DefineProperties(PropertyBuilder<TCustomGrid>& p) {
  p.Integer("ColCount", &TCustomGrid::ColCount, &TCustomGrid::SetColCount)
      .Integer("RowCount", &TCustomGrid::RowCount, &TCustomGrid::SetRowCount)
      .Integer("FixedCols", &TCustomGrid::FixedCols, &TCustomGrid::SetFixedCols)
      .Integer("FixedRows", &TCustomGrid::FixedRows, &TCustomGrid::SetFixedRows)
      .Integer("DefaultColWidth", &TCustomGrid::DefaultColWidth, &TCustomGrid::SetDefaultColWidth)
      .Integer("DefaultRowHeight", &TCustomGrid::DefaultRowHeight, &TCustomGrid::SetDefaultRowHeight)
      .Integer("GridLineWidth", &TCustomGrid::GridLineWidth, &TCustomGrid::SetGridLineWidth)
      .Set("Options", kGridOptionInfo, &TCustomGrid::Options, &TCustomGrid::SetOptions)
      .Color("FixedColor", kColorIdents, &TCustomGrid::FixedColor, &TCustomGrid::SetFixedColor)
      .Bool("DefaultDrawing", &TCustomGrid::DefaultDrawing, &TCustomGrid::SetDefaultDrawing)
      .Event("OnSelectCell", &TCustomGrid::OnSelectCell)
      .Event("OnDrawCell", &TCustomGrid::OnDrawCell)
      .Event("OnGetEditText", &TCustomGrid::OnGetEditText)
      .Event("OnSetEditText", &TCustomGrid::OnSetEditText)
      .Event("OnMouseWheel", &TCustomGrid::OnMouseWheel);
}

// Starts at 5 columns of 64 pixels and 5 rows of 24 pixels, with grid lines in both areas and
// range selection on, but no editing or tabbing.
TCustomGrid::TCustomGrid(TComponent* owner)
    : TWinControl(owner),
      colWidths_(5, 64),
      rowHeights_(5, 24),
      options_{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect} {
  SetTabStop(true);
  SetBounds(0, 0, 320, 120);
}

TCustomGrid::~TCustomGrid() { MarkDestroying(); }

// The font's character set picks the code page used for stepping the caret over double-byte
// characters, e.g. GB2312_CHARSET (134) gives 936.
int TCustomGrid::CodePage() const { return CodePageOfCharset(Font()->Charset()); }

// Callers validate only a column or only a row by passing 0 for the other index; that works
// because counts never fall below 1.
void TCustomGrid::CheckCell(int col, int row) const {
  if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount()) OutOfRange(col, row);
}

// Counts below 1 become 1. Existing widths are kept and new columns take defaultColWidth_; the
// fixed count drops so one data column remains, e.g. 3 fixed columns and a new count of 2 leave 1
// fixed. SizeChanged resizes cell storage before Changed is raised, and ClampCurrent then pulls
// the current cell and scroll position into range.
void TCustomGrid::SetColCount(int count) {
  count = std::max(count, 1);
  if (count == ColCount()) return;
  colWidths_.resize(count, defaultColWidth_);
  if (fixedCols_ >= count) fixedCols_ = count - 1;
  SizeChanged();
  Changed("ColCount");
  ClampCurrent();
}

void TCustomGrid::SetRowCount(int count) {
  count = std::max(count, 1);
  if (count == RowCount()) return;
  rowHeights_.resize(count, defaultRowHeight_);
  if (fixedRows_ >= count) fixedRows_ = count - 1;
  SizeChanged();
  Changed("RowCount");
  ClampCurrent();
}

// The count must leave at least one data column; a new count moves the current cell and the scroll
// position back to the first data cell.
void TCustomGrid::SetFixedCols(int count) {
  if (count < 0 || count >= ColCount()) {
    throw EInvalidGridOperation("Fixed column count must be less than column count");
  }
  if (count == fixedCols_) return;
  fixedCols_ = count;
  Changed("FixedCols");
  Initialize();
}

void TCustomGrid::SetFixedRows(int count) {
  if (count < 0 || count >= RowCount()) throw EInvalidGridOperation("Fixed row count must be less than row count");
  if (count == fixedRows_) return;
  fixedRows_ = count;
  Changed("FixedRows");
  Initialize();
}

// Resets the current cell to the top-left data cell, scrolls to it and reloads an open editor from
// that cell.
void TCustomGrid::Initialize() {
  if (col_ != fixedCols_) {
    col_ = fixedCols_;
    Changed("Col");
  }
  if (row_ != fixedRows_) {
    row_ = fixedRows_;
    Changed("Row");
  }
  SetTopRow(fixedRows_);
  SetLeftCol(fixedCols_);
  RefreshEditor();
}

// Pulls the current cell inside the data area after a resize. Calling SetTopRow and SetLeftCol
// with their own values re-clamps them: with 10 rows and topRow_ 6, a drop to 4 rows gives topRow_
// 3.
void TCustomGrid::ClampCurrent() {
  const int col = std::clamp(col_, fixedCols_, ColCount() - 1);
  const int row = std::clamp(row_, fixedRows_, RowCount() - 1);
  if (col != col_) {
    col_ = col;
    Changed("Col");
  }
  if (row != row_) {
    row_ = row;
    Changed("Row");
  }
  SetTopRow(topRow_);
  SetLeftCol(leftCol_);
  RefreshEditor();
}

// Overwrites every column width, including ones set one by one through SetColWidths.
void TCustomGrid::SetDefaultColWidth(int width) {
  width = std::max(width, 0);
  if (width == defaultColWidth_) return;
  defaultColWidth_ = width;
  std::fill(colWidths_.begin(), colWidths_.end(), width);
  Changed("DefaultColWidth");
}

void TCustomGrid::SetDefaultRowHeight(int height) {
  height = std::max(height, 0);
  if (height == defaultRowHeight_) return;
  defaultRowHeight_ = height;
  std::fill(rowHeights_.begin(), rowHeights_.end(), height);
  Changed("DefaultRowHeight");
}

int TCustomGrid::ColWidths(int col) const {
  CheckCell(col, 0);
  return colWidths_[col];
}

// Negative widths become 0; changing a single width raises "ColWidths" without resizing any
// storage.
void TCustomGrid::SetColWidths(int col, int width) {
  CheckCell(col, 0);
  width = std::max(width, 0);
  if (width == colWidths_[col]) return;
  colWidths_[col] = width;
  Changed("ColWidths");
}

int TCustomGrid::RowHeights(int row) const {
  CheckCell(0, row);
  return rowHeights_[row];
}

void TCustomGrid::SetRowHeights(int row, int height) {
  CheckCell(0, row);
  height = std::max(height, 0);
  if (height == rowHeights_[row]) return;
  rowHeights_[row] = height;
  Changed("RowHeights");
}

void TCustomGrid::SetGridLineWidth(int width) {
  width = std::max(width, 0);
  if (width == gridLineWidth_) return;
  gridLineWidth_ = width;
  Changed("GridLineWidth");
}

// index may equal RowCount to append, but never falls inside the fixed rows. RowInserted lets
// subclasses insert their storage at the same index before observers hear of it, and the current
// row moves down with its data: editing row 3 and inserting at 2 leaves row 4 current.
void TCustomGrid::InsertRow(int index) {
  if (index < fixedRows_ || index > RowCount()) {
    throw EInvalidGridOperation("Cannot insert a row at " + std::to_string(index));
  }
  rowHeights_.insert(rowHeights_.begin() + index, defaultRowHeight_);
  RowInserted(index);
  Changed("RowCount");
  if (row_ >= index && row_ + 1 < RowCount()) {
    ++row_;
    Changed("Row");
  }
  ClampCurrent();
}

// At least one data row must remain: with 1 fixed row, a grid of 2 rows refuses. A current row
// below the deleted one moves up one; if the current row itself is deleted, the row that slides
// into its place becomes current, or ClampCurrent moves to the new last row.
void TCustomGrid::DeleteRow(int index) {
  if (index < fixedRows_ || index >= RowCount()) {
    throw EInvalidGridOperation("Cannot delete row " + std::to_string(index));
  }
  if (RowCount() - 1 <= fixedRows_) throw EInvalidGridOperation("Cannot delete the last row that is not fixed");
  rowHeights_.erase(rowHeights_.begin() + index);
  RowDeleted(index);
  Changed("RowCount");
  if (row_ > index) {
    --row_;
    Changed("Row");
  }
  ClampCurrent();
  // The editor shows what is now in the current cell.
  if (editing_) {
    editText_.clear();
    RefreshEditor();
  }
}

// Turning goEditing off or goRowSelect on closes an open editor, matching the conditions under
// which SetEditorMode refuses to open it.
void TCustomGrid::SetOptions(TGridOptions options) {
  if (options == options_) return;
  options_ = options;
  Changed("Options");
  if (editing_ && (!options_.Contains(goEditing) || options_.Contains(goRowSelect))) HideEditor();
}

void TCustomGrid::SetFixedColor(TColor color) {
  if (color == fixedColor_) return;
  fixedColor_ = color;
  Changed("FixedColor");
}

void TCustomGrid::SetDefaultDrawing(bool defaultDrawing) {
  if (defaultDrawing == defaultDrawing_) return;
  defaultDrawing_ = defaultDrawing;
  Changed("DefaultDrawing");
}

// With goRowSelect the selection covers the current row from the first data column to the last
// column; otherwise only the current cell.
TGridRect TCustomGrid::Selection() const {
  if (options_.Contains(goRowSelect)) return {fixedCols_, row_, ColCount() - 1, row_};
  return {col_, row_, col_, row_};
}

// Returns false only when OnSelectCell vetoes the move. Reselecting the current cell just scrolls
// it into view and skips the event. When the cell changes, an open editor is closed by clearing
// the flag alone, as its text has already been written to the cell; Col is announced before Row,
// and goAlwaysShowEditor reopens the editor on the new cell.
bool TCustomGrid::FocusCell(int col, int row) {
  CheckCell(col, row);
  if (IsFixed(col, row)) throw EInvalidGridOperation("A fixed cell cannot be the current cell");
  if (col == col_ && row == row_) {
    MakeVisible(col, row);
    return true;
  }
  bool canSelect = true;
  if (OnSelectCell) OnSelectCell(this, col, row, canSelect);
  if (!canSelect) return false;
  const bool wasEditing = editing_;
  if (wasEditing) {
    editing_ = false;
    Changed("EditorMode");
  }
  const bool colMoved = col != col_;
  const bool rowMoved = row != row_;
  col_ = col;
  row_ = row;
  if (colMoved) Changed("Col");
  if (rowMoved) Changed("Row");
  MakeVisible(col, row);
  if (options_.Contains(goAlwaysShowEditor)) ShowEditor();
  return true;
}

// A grid with no height is treated as showing every row from topRow_ down. Otherwise fixed rows
// are subtracted first and only wholly visible rows count, each costing its height plus the line
// width: with client height 120, 1 fixed row and all rows 24 high with 1-pixel lines, 95 remains
// and 3 rows fit. The result is at least 1.
int TCustomGrid::VisibleRowCount() const {
  if (Height() == 0) return std::max(RowCount() - topRow_, 1);
  int avail = ClientHeight();
  for (int r = 0; r < fixedRows_; ++r) avail -= rowHeights_[r] + gridLineWidth_;
  int count = 0;
  for (int r = topRow_; r < RowCount(); ++r) {
    avail -= rowHeights_[r] + gridLineWidth_;
    if (avail < 0) break;
    ++count;
  }
  return std::max(count, 1);
}

// Same as VisibleRowCount across columns, using widths and the client width.
int TCustomGrid::VisibleColCount() const {
  if (Width() == 0) return std::max(ColCount() - leftCol_, 1);
  int avail = ClientWidth();
  for (int c = 0; c < fixedCols_; ++c) avail -= colWidths_[c] + gridLineWidth_;
  int count = 0;
  for (int c = leftCol_; c < ColCount(); ++c) {
    avail -= colWidths_[c] + gridLineWidth_;
    if (avail < 0) break;
    ++count;
  }
  return std::max(count, 1);
}

// Clamps into the data rows, so the fixed rows can never be scrolled away.
void TCustomGrid::SetTopRow(int row) {
  row = std::clamp(row, fixedRows_, RowCount() - 1);
  if (row == topRow_) return;
  topRow_ = row;
  Changed("TopRow");
}

void TCustomGrid::SetLeftCol(int col) {
  col = std::clamp(col, fixedCols_, ColCount() - 1);
  if (col == leftCol_) return;
  leftCol_ = col;
  Changed("LeftCol");
}

// Scrolling up goes straight to the row. Scrolling down moves one row at a time and recomputes
// VisibleRowCount each step, because rows can differ in height; it stops once the row is on screen
// or is itself the top row.
void TCustomGrid::MakeVisible(int col, int row) {
  if (row < topRow_) SetTopRow(row);
  while (row >= topRow_ + VisibleRowCount() && topRow_ < row) SetTopRow(topRow_ + 1);
  if (col < leftCol_) SetLeftCol(col);
  while (col >= leftCol_ + VisibleColCount() && leftCol_ < col) SetLeftCol(leftCol_ + 1);
}

// Returns an empty rect for a cell out of range, scrolled off above or to the left, or starting
// past the client area. Fixed cells are laid out first, then cells from leftCol_ or topRow_: with
// 1 fixed column 64 wide, 1-pixel lines and leftCol_ 3, column 4 starts at x = 65 + 65 = 130.
TRect TCustomGrid::CellRect(int col, int row) const {
  if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount()) return {};
  if ((col >= fixedCols_ && col < leftCol_) || (row >= fixedRows_ && row < topRow_)) return {};
  auto start = [this](const std::vector<int>& sizes, int fixed, int first, int index) {
    int at = 0;
    for (int i = 0; i < std::min(index, fixed); ++i) at += sizes[i] + gridLineWidth_;
    for (int i = first; i < index; ++i) at += sizes[i] + gridLineWidth_;
    return at;
  };
  const int x = start(colWidths_, fixedCols_, leftCol_, col);
  const int y = start(rowHeights_, fixedRows_, topRow_, row);
  if ((Width() > 0 && x >= ClientWidth()) || (Height() > 0 && y >= ClientHeight())) return {};
  return Bounds(x, y, colWidths_[col], rowHeights_[row]);
}

// Walks the same layout as CellRect, with each line width counted as part of the cell before it,
// so a click on a grid line picks the cell to its left or above. Anything before 0 or past the
// last cell gives (-1, -1) for both coordinates.
TGridCoord TCustomGrid::MouseCoord(int x, int y) const {
  auto find = [this](const std::vector<int>& sizes, int fixed, int first, int at) {
    if (at < 0) return -1;
    int pos = 0;
    for (int i = 0; i < static_cast<int>(sizes.size()); ++i) {
      if (i >= fixed && i < first) continue;
      pos += sizes[i] + gridLineWidth_;
      if (at < pos) return i;
    }
    return -1;
  };
  const int col = find(colWidths_, fixedCols_, leftCol_, x);
  const int row = find(rowHeights_, fixedRows_, topRow_, y);
  if (col < 0 || row < 0) return {-1, -1};
  return {col, row};
}

// ---- Editing --------------------------------------------------------------------

std::string TCustomGrid::GetEditText(int col, int row) {
  // With no OnGetEditText handler the editor opens empty; TStringGrid overrides this to start from
  // the cell text.
  std::string value;
  if (OnGetEditText) OnGetEditText(this, col, row, value);
  return value;
}

void TCustomGrid::SetEditText(int col, int row, const std::string& value) {
  if (OnSetEditText) OnSetEditText(this, col, row, value);
}

// Opening is refused silently, with no Changed, when editing is off, rows are selected whole, the
// cell is fixed, or CanEditShow declines it.
void TCustomGrid::SetEditorMode(bool editorMode) {
  if (editorMode == editing_) return;
  if (editorMode) {
    if (!options_.Contains(goEditing) || options_.Contains(goRowSelect) || IsFixed(col_, row_) ||
        !CanEditShow(col_, row_)) {
      return;
    }
    editing_ = true;
    editText_.clear();
    RefreshEditor();
  } else {
    editing_ = false;
  }
  Changed("EditorMode");
}

// The text is run through the cell's edit mask if it has one. originalText_ keeps it for Esc to
// restore, and the whole text starts selected so the first typed character replaces it.
void TCustomGrid::RefreshEditor() {
  if (!editing_) return;
  std::string text = GetEditText(col_, row_);
  EditMask mask = GetEditMask(col_, row_);
  if (!mask.IsEmpty()) text = mask.FormatValue(text);
  editText_ = text;
  originalText_ = text;
  caret_ = static_cast<int>(editText_.size());
  allSelected_ = true;
}

// Opens the editor first; if the current cell cannot be edited, the text is dropped. The new text
// is written to the cell at once.
void TCustomGrid::SetEditorText(const std::string& text) {
  ShowEditor();
  if (!editing_) return;
  editText_ = text;
  caret_ = static_cast<int>(editText_.size());
  allSelected_ = false;
  EditorChanged();
}

// Every keystroke goes through here, so the cell always holds what the editor shows.
void TCustomGrid::EditorChanged() { SetEditText(col_, row_, editText_); }

// With a mask, Backspace puts the mask's blank character at the previous editable position instead
// of shortening the text, so literal characters and the text length stay fixed. The mask's
// TypeChar may refuse a key, in which case nothing changes and no write-back happens.
void TCustomGrid::TypeChar(char key) {
  const EditMask mask = GetEditMask(col_, row_);
  if (allSelected_) {
    // The text is selected as the editor opens: what is typed replaces it,
    // and Backspace deletes it.
    allSelected_ = false;
    editText_ = mask.IsEmpty() ? std::string() : mask.EmptyText();
    caret_ = mask.IsEmpty() ? 0 : static_cast<int>(mask.NextEditable(0));
    if (key == '\b') {
      EditorChanged();
      return;
    }
  }
  if (key == '\b') {
    if (caret_ <= 0) return;
    if (!mask.IsEmpty()) {
      const size_t at = mask.PreviousEditable(static_cast<size_t>(caret_ - 1));
      if (at == std::string::npos) return;
      editText_[at] = mask.Blank();
      caret_ = static_cast<int>(at);
    } else {
      // Back over a whole double-byte character.
      const int start = static_cast<int>(PrevCharStart(editText_, caret_, CodePage()));
      editText_.erase(start, caret_ - start);
      caret_ = start;
    }
  } else if (!mask.IsEmpty()) {
    size_t cursor = static_cast<size_t>(caret_);
    if (!mask.TypeChar(editText_, cursor, key)) return;
    caret_ = static_cast<int>(cursor);
  } else {
    editText_.insert(editText_.begin() + caret_, key);
    ++caret_;
  }
  EditorChanged();
}

// key is set to 0 to mark it consumed. Control characters other than Backspace are ignored here;
// Backspace on a closed editor does nothing.
void TCustomGrid::HandleKeyPress(char& key) {
  const auto byte = static_cast<unsigned char>(key);
  if (byte < 0x20 && key != '\b') return;  // Enter, Esc and Tab are keys, not text
  if (!editing_) {
    if (key == '\b') return;
    ShowEditor();  // opens with the text selected: the character replaces it
    if (!editing_) return;
  }
  TypeChar(key);
  key = 0;
}

// Clamping keeps moves inside the data area, so Up on the first data row refocuses the same cell
// and only scrolls it into view.
void TCustomGrid::MoveBy(int dCol, int dRow) {
  const int col = std::clamp(col_ + dCol, fixedCols_, ColCount() - 1);
  const int row = std::clamp(row_ + dRow, fixedRows_, RowCount() - 1);
  FocusCell(col, row);
}

// Wraps to the first data column of the next row, or the last column of the previous row, but
// stops at the grid's first and last data cells: with 4 columns and 1 fixed, Tab from (3, 2) goes
// to (1, 3).
void TCustomGrid::TabTo(bool forward) {
  int col = col_ + (forward ? 1 : -1);
  int row = row_;
  if (col >= ColCount()) {
    col = fixedCols_;
    ++row;
  } else if (col < fixedCols_) {
    col = ColCount() - 1;
    --row;
  }
  if (row < fixedRows_ || row >= RowCount()) return;
  FocusCell(col, row);
}

// While editing, caret keys, F2, Esc, Enter and Delete are handled and consumed here.
// Ctrl+Home/End and keys such as Up, Down and Tab fall through to navigation, where FocusCell
// closes the editor. Enter under goAlwaysShowEditor is left unconsumed. Keys navigation does not
// handle return with key unchanged so the caller can use them.
void TCustomGrid::HandleKeyDown(uint16_t& key, TShiftState shift) {
  const bool ctrl = shift.Contains(ssCtrl);
  if (editing_) {
    const EditMask mask = GetEditMask(col_, row_);
    const int size = static_cast<int>(editText_.size());
    if (key == VK_LEFT || key == VK_RIGHT || ((key == VK_HOME || key == VK_END) && !ctrl) || key == VK_F2) {
      allSelected_ = false;
    }
    switch (key) {
      case VK_F2:
        caret_ = size;
        key = 0;
        return;
      case VK_ESCAPE:
        editText_ = originalText_;
        caret_ = static_cast<int>(editText_.size());
        EditorChanged();
        if (!options_.Contains(goAlwaysShowEditor)) HideEditor();
        key = 0;
        return;
      case VK_RETURN:
        if (!options_.Contains(goAlwaysShowEditor)) {
          HideEditor();
          key = 0;
        }
        return;
      case VK_LEFT:
        if (caret_ > 0) caret_ = static_cast<int>(PrevCharStart(editText_, caret_, CodePage()));
        key = 0;
        return;
      case VK_RIGHT:
        if (caret_ < size) {
          caret_ += static_cast<int>(CharLengthAt(editText_, caret_, CodePage()));
        }
        key = 0;
        return;
      case VK_HOME:
      case VK_END:
        if (ctrl) break;
        caret_ = key == VK_HOME ? 0 : size;
        key = 0;
        return;
      // With the whole text selected, Delete acts as Backspace and clears it. Otherwise a mask
      // blanks the next editable position without moving the caret, and plain text loses one whole
      // character, two bytes for a double-byte character.
      case VK_DELETE:
        if (allSelected_) {
          char back = '\b';
          TypeChar(back);
        } else if (caret_ < size) {
          if (!mask.IsEmpty()) {
            const size_t at = mask.NextEditable(static_cast<size_t>(caret_));
            if (at < mask.Length() && at < editText_.size()) editText_[at] = mask.Blank();
          } else {
            editText_.erase(caret_, CharLengthAt(editText_, caret_, CodePage()));
          }
          EditorChanged();
        }
        key = 0;
        return;
      default:
        break;
    }
  } else if (key == VK_F2 || key == VK_RETURN) {
    ShowEditor();
    if (editing_) {
      // F2 puts the caret at the end instead of selecting the text.
      if (key == VK_F2) allSelected_ = false;
      key = 0;
    }
    return;
  }
  // With goRowSelect, Left and Right do nothing, and Home/End move between rows rather than
  // columns.
  const bool rowSelect = options_.Contains(goRowSelect);
  switch (key) {
    case VK_UP: MoveBy(0, -1); break;
    case VK_DOWN: MoveBy(0, 1); break;
    case VK_LEFT:
      if (!rowSelect) MoveBy(-1, 0);
      break;
    case VK_RIGHT:
      if (!rowSelect) MoveBy(1, 0);
      break;
    case VK_PRIOR: MoveBy(0, -VisibleRowCount()); break;
    case VK_NEXT: MoveBy(0, VisibleRowCount()); break;
    case VK_HOME:
      if (ctrl) {
        FocusCell(fixedCols_, fixedRows_);  // the first data cell
      } else if (rowSelect) {
        FocusCell(col_, fixedRows_);
      } else {
        FocusCell(fixedCols_, row_);
      }
      break;
    case VK_END:
      if (ctrl) {
        FocusCell(ColCount() - 1, RowCount() - 1);  // the last data cell
      } else if (rowSelect) {
        FocusCell(col_, RowCount() - 1);
      } else {
        FocusCell(ColCount() - 1, row_);
      }
      break;
    case VK_TAB:
      if (!options_.Contains(goTabs) || ctrl || shift.Contains(ssAlt)) return;
      TabTo(!shift.Contains(ssShift));
      break;
    default:
      return;
  }
  key = 0;
}

// While editing the grid claims all keys, so Enter, Esc and Tab reach HandleKeyDown instead of the
// dialog.
TDialogCodes TCustomGrid::WantedKeys() const {
  TDialogCodes codes{dcWantArrows, dcWantChars};
  if (options_.Contains(goTabs)) codes.Include(dcWantTab);
  if (editing_) codes.Include(dcWantAllKeys);
  return codes;
}

// A press carrying no button flag counts as left. Clicks on fixed cells or outside the cells do
// not move the current cell, and focusing happens before the base handler runs.
void TCustomGrid::MouseDown(TShiftState shift, int x, int y) {
  const bool left = shift.Contains(ssLeft) || !(shift.Contains(ssRight) || shift.Contains(ssMiddle));
  const TGridCoord cell = MouseCoord(x, y);
  if (left && cell.X >= 0 && !IsFixed(cell.X, cell.Y)) FocusCell(cell.X, cell.Y);
  TWinControl::MouseDown(shift, x, y);
}

// An OnMouseWheel handler that sets handled takes over. Otherwise each whole 120 of delta moves
// one row, upward for positive delta: -240 moves down two rows, while 60 truncates to 0 and is
// reported unhandled.
bool TCustomGrid::MouseWheel(TShiftState shift, int delta) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, shift, delta, handled);
  if (handled) return true;
  const int notches = delta / 120;
  if (notches == 0) return false;
  MoveBy(0, -notches);
  return true;
}

void TCustomGrid::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

// ---- Painting -------------------------------------------------------------------

TCanvas& TCustomGrid::Canvas() {
  // Outside painting, text is measured on a recording canvas created on first use; its font is
  // copied from the grid on every call, so font changes are always seen.
  if (paintCanvas_ != nullptr) return *paintCanvas_;
  if (!measureCanvas_) measureCanvas_ = std::make_unique<TRecordingCanvas>();
  measureCanvas_->Font().Assign(*Font());
  return *measureCanvas_;
}

// Builds (index, start) lists for rows and columns: fixed entries first, then from topRow_ or
// leftCol_, stopping once a start reaches the client size, or listing all when the grid has no
// size. Cells partly past the edge are still painted. Cells are painted through PaintCellOn so
// only this one paint scope is open.
void TCustomGrid::Paint(TCanvas& canvas) {
  TPaintScope scope(paintCanvas_, canvas);
  auto shown = [](const std::vector<int>& sizes, int fixed, int first, int limit, int line) {
    std::vector<std::pair<int, int>> list;  // index, start
    int at = 0;
    for (int i = 0; i < static_cast<int>(sizes.size()); ++i) {
      if (i >= fixed && i < first) continue;
      if (limit > 0 && at >= limit) break;
      list.emplace_back(i, at);
      at += sizes[i] + line;
    }
    return list;
  };
  const int line = gridLineWidth_;
  const auto rows = shown(rowHeights_, fixedRows_, topRow_, Height() > 0 ? ClientHeight() : 0, line);
  const auto cols = shown(colWidths_, fixedCols_, leftCol_, Width() > 0 ? ClientWidth() : 0, line);
  for (auto [row, y] : rows) {
    for (auto [col, x] : cols) PaintCellOn(canvas, col, row, Bounds(x, y, colWidths_[col], rowHeights_[row]));
  }
}

// Paints a single cell on demand, e.g. for a caller's own layout, with Canvas() pointing at the
// given canvas meanwhile.
void TCustomGrid::PaintCell(TCanvas& canvas, int col, int row, const TRect& rect) {
  CheckCell(col, row);
  TPaintScope scope(paintCanvas_, canvas);
  PaintCellOn(canvas, col, row, rect);
}

// With DefaultDrawing on, the background is the grid colour, the fixed colour for fixed cells, or
// highlight colours for selected cells not under the open editor. PrepareCell runs before the fill
// and DrawCell after it. OnDrawCell runs last, and also when DefaultDrawing is off, so it can draw
// over the default. Grid lines then fill the gap to the right and below the rect, running line
// pixels further so the lines cross at the corner.
void TCustomGrid::PaintCellOn(TCanvas& canvas, int col, int row, const TRect& rect) {
  const int line = gridLineWidth_;
  const TGridRect selection = Selection();
  const bool fixed = IsFixed(col, row);
  TGridDrawState state;
  if (fixed) state.Include(gdFixed);
  const bool selected =
      !fixed && col >= selection.Left && col <= selection.Right && row >= selection.Top && row <= selection.Bottom;
  const bool focused = !fixed && col == col_ && row == row_;
  if (selected) state.Include(gdSelected);
  if (focused) state.Include(gdFocused);
  canvas.Font().Assign(*Font());
  canvas.Brush().SetStyle(bsSolid);
  if (defaultDrawing_) {
    TColor color = Color();
    if (fixed) {
      color = fixedColor_;
    } else if (selected && !(editing_ && focused)) {
      color = clHighlight;
      canvas.Font().SetColor(clHighlightText);
    }
    canvas.Brush().SetColor(color);
    PrepareCell(canvas, col, row, state);
    canvas.FillRect(rect);
    DrawCell(canvas, col, row, rect, state);
  }
  if (OnDrawCell) OnDrawCell(this, col, row, rect, state);
  if (line > 0) {
    const bool vertical = options_.Contains(fixed ? goFixedVertLine : goVertLine);
    const bool horizontal = options_.Contains(fixed ? goFixedHorzLine : goHorzLine);
    canvas.Pen().SetColor(fixed ? clBlack : clSilver);
    canvas.Pen().SetWidth(1);
    canvas.Pen().SetStyle(psSolid);
    for (int i = 0; i < line; ++i) {
      if (vertical) {
        canvas.MoveTo(rect.Right + i, rect.Top);
        canvas.LineTo(rect.Right + i, rect.Bottom + line);
      }
      if (horizontal) {
        canvas.MoveTo(rect.Left, rect.Bottom + i);
        canvas.LineTo(rect.Right + line, rect.Bottom + i);
      }
    }
  }
}

// ---- TStringGrid ------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TStringGrid, TCustomGrid);

// Sizes the text table to the inherited 5 by 5 layout, which the base constructor has already set
// up.
TStringGrid::TStringGrid(TComponent* owner) : TCustomGrid(owner) { SizeChanged(); }

TStringGrid::~TStringGrid() { MarkDestroying(); }

// Storage is indexed [row][col], the reverse of the parameters.
TStringGrid::Cell& TStringGrid::At(int col, int row) {
  CheckCell(col, row);
  return cells_[row][col];
}

const TStringGrid::Cell& TStringGrid::At(int col, int row) const {
  CheckCell(col, row);
  return cells_[row][col];
}

const std::string& TStringGrid::Cells(int col, int row) const { return At(col, row).text; }

// An unchanged value raises nothing. Writing to the cell being edited reloads the editor, so it
// shows the new text with everything selected.
void TStringGrid::SetCells(int col, int row, const std::string& text) {
  Cell& cell = At(col, row);
  if (cell.text == text) return;
  cell.text = text;
  Changed("Cells");
  if (EditorMode() && col == Col() && row == Row()) RefreshEditor();
}

// Only stores the pointer; setting it raises no Changed.
TObject* TStringGrid::Objects(int col, int row) const { return At(col, row).object; }

void TStringGrid::SetObjects(int col, int row, TObject* object) { At(col, row).object = object; }

TStringList TStringGrid::Rows(int row) const {
  CheckCell(0, row);
  TStringList lines;
  for (const Cell& cell : cells_[row]) lines.Add(cell.text);
  return lines;
}

// Each column takes the line at its index; missing lines blank their cells and extra lines are
// ignored. Cells go through SetCells, so each changed cell raises its own Changed.
void TStringGrid::SetRows(int row, const TStringList& lines) {
  CheckCell(0, row);
  for (int col = 0; col < ColCount(); ++col) SetCells(col, row, col < lines.Count() ? lines[col] : std::string());
}

TStringList TStringGrid::Cols(int col) const {
  CheckCell(col, 0);
  TStringList lines;
  for (const auto& row : cells_) lines.Add(row[col].text);
  return lines;
}

void TStringGrid::SetCols(int col, const TStringList& lines) {
  CheckCell(col, 0);
  for (int row = 0; row < RowCount(); ++row) SetCells(col, row, row < lines.Count() ? lines[row] : std::string());
}

// Starts from the cell text; OnGetEditText may replace it before the editor shows it.
std::string TStringGrid::GetEditText(int col, int row) {
  std::string value = Cells(col, row);
  if (OnGetEditText) OnGetEditText(this, col, row, value);
  return value;
}

// Stores the editor's text into the cell first, then passes it to OnSetEditText through the base
// class.
void TStringGrid::SetEditText(int col, int row, const std::string& value) {
  Cell& cell = At(col, row);
  if (cell.text != value) {
    cell.text = value;
    Changed("Cells");
  }
  TCustomGrid::SetEditText(col, row, value);
}

// Draws the text left-aligned, 2 pixels in from the top-left corner.
void TStringGrid::DrawCell(TCanvas& canvas, int col, int row, const TRect& rect, TGridDrawState state) {
  canvas.TextRect(rect, rect.Left + 2, rect.Top + 2, Cells(col, row));
}

void TStringGrid::RowInserted(int index) {
  cells_.insert(cells_.begin() + index, std::vector<Cell>(ColCount()));
}

void TStringGrid::RowDeleted(int index) { cells_.erase(cells_.begin() + index); }

// Resizing keeps the text of cells that stay and adds empty cells for new rows and columns.
void TStringGrid::SizeChanged() {
  cells_.resize(RowCount());
  for (auto& row : cells_) row.resize(ColCount());
}

// ---- TStringAlignGrid -------------------------------------------------------------

PELLOR_DEFINE_CLASS(TStringAlignGrid, TStringGrid);

// Only the grid-wide alignment and the pick event are stored properties.
void TStringAlignGrid::DefineProperties(PropertyBuilder<TStringAlignGrid>& p) {
  p.Enum("Alignment", kAlignmentInfo, &TStringAlignGrid::Alignment, &TStringAlignGrid::SetAlignment)
      .Event("OnPickSelect", &TStringAlignGrid::OnPickSelect);
}

// Runs after TStringGrid's constructor so that this class's settings tables also match the 5 by 5
// layout.
TStringAlignGrid::TStringAlignGrid(TComponent* owner) : TStringGrid(owner) { SizeChanged(); }

TStringAlignGrid::~TStringAlignGrid() { MarkDestroying(); }

void TStringAlignGrid::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  Changed("Alignment");
}

// Creates empty per-cell settings on first write; FindCell reads without creating, so lookups
// never allocate.
TStringAlignGrid::CellSettings& TStringAlignGrid::CellAt(int col, int row) {
  CheckCell(col, row);
  auto& slot = cells_[row][col];
  if (!slot) slot = std::make_unique<CellSettings>();
  return *slot;
}

const TStringAlignGrid::CellSettings* TStringAlignGrid::FindCell(int col, int row) const {
  CheckCell(col, row);
  return cells_[row][col].get();
}

// Returns the first value set, looking at the cell's own settings, then its column, then its row;
// nullopt when none of them has one, leaving the grid default to the caller.
template <class T, class F>
std::optional<T> TStringAlignGrid::Resolve(int col, int row, F get) const {
  if (const CellSettings* cell = FindCell(col, row)) {
    if (auto value = get(static_cast<const Settings&>(*cell))) return value;
  }
  if (auto value = get(cols_[col])) return value;
  return get(rows_[row]);
}

TAlignment TStringAlignGrid::CellAlignment(int col, int row) const {
  return Resolve<TAlignment>(col, row, [](const Settings& s) { return s.alignment; }).value_or(alignment_);
}

void TStringAlignGrid::SetCellAlignment(int col, int row, TAlignment alignment) {
  CellAt(col, row).alignment = alignment;
  SettingsChanged();
}

void TStringAlignGrid::SetColAlignment(int col, TAlignment alignment) {
  CheckCell(col, 0);
  cols_[col].alignment = alignment;
  SettingsChanged();
}

void TStringAlignGrid::SetRowAlignment(int row, TAlignment alignment) {
  CheckCell(0, row);
  rows_[row].alignment = alignment;
  SettingsChanged();
}

TColor TStringAlignGrid::CellColor(int col, int row) const {
  return Resolve<TColor>(col, row, [](const Settings& s) { return s.color; }).value_or(Color());
}

void TStringAlignGrid::SetCellColor(int col, int row, TColor color) {
  CellAt(col, row).color = color;
  SettingsChanged();
}

void TStringAlignGrid::SetColColor(int col, TColor color) {
  CheckCell(col, 0);
  cols_[col].color = color;
  SettingsChanged();
}

void TStringAlignGrid::SetRowColor(int row, TColor color) {
  CheckCell(0, row);
  rows_[row].color = color;
  SettingsChanged();
}

// Falls back to the grid's font when no cell, column or row font exists.
const TFont& TStringAlignGrid::CellFont(int col, int row) const {
  auto font = Resolve<const TFont*>(col, row, [](const Settings& s) -> std::optional<const TFont*> {
    if (s.font) return s.font.get();
    return std::nullopt;
  });
  return font ? **font : *Font();
}

namespace {
// A new font starts as a copy of the grid font; later grid font changes do not reach it. Each
// change to it raises SettingsChanged.
template <class S>
TFont& OwnFont(S& settings, const TFont& from, const std::function<void()>& changed) {
  if (!settings.font) {
    settings.font = std::make_unique<TFont>(changed);
    settings.font->Assign(from);
  }
  return *settings.font;
}
}  // namespace

TFont& TStringAlignGrid::OwnCellFont(int col, int row) {
  return OwnFont(CellAt(col, row), *Font(), [this] { SettingsChanged(); });
}

TFont& TStringAlignGrid::OwnColFont(int col) {
  CheckCell(col, 0);
  return OwnFont(cols_[col], *Font(), [this] { SettingsChanged(); });
}

TFont& TStringAlignGrid::OwnRowFont(int row) {
  CheckCell(0, row);
  return OwnFont(rows_[row], *Font(), [this] { SettingsChanged(); });
}

// nullptr when no level has a list.
const TStringList* TStringAlignGrid::PickList(int col, int row) const {
  auto list = Resolve<const TStringList*>(col, row, [](const Settings& s) -> std::optional<const TStringList*> {
    if (s.pickList) return s.pickList.get();
    return std::nullopt;
  });
  return list.value_or(nullptr);
}

namespace {
// An empty list removes the entry, so lookup falls through to the column or row list.
void StoreList(std::unique_ptr<TStringList>& slot, const TStringList& lines) {
  if (lines.Empty()) {
    slot.reset();
  } else {
    slot = std::make_unique<TStringList>(lines);
  }
}
}  // namespace

void TStringAlignGrid::SetCellPickList(int col, int row, const TStringList& lines) {
  StoreList(CellAt(col, row).pickList, lines);
  SettingsChanged();
}

void TStringAlignGrid::SetColPickList(int col, const TStringList& lines) {
  CheckCell(col, 0);
  StoreList(cols_[col].pickList, lines);
  SettingsChanged();
}

void TStringAlignGrid::SetRowPickList(int row, const TStringList& lines) {
  CheckCell(0, row);
  StoreList(rows_[row].pickList, lines);
  SettingsChanged();
}

int TStringAlignGrid::PickListWidth(int col) const {
  CheckCell(col, 0);
  return pickWidths_[col];
}

// Negative widths become 0.
void TStringAlignGrid::SetPickListWidth(int col, int width) {
  CheckCell(col, 0);
  pickWidths_[col] = std::max(width, 0);
  SettingsChanged();
}

// Ignores an index outside the current cell's list or a cell that cannot be edited. Only the text
// before the first tab is written, so "01\tNorth" enters "01". OnPickSelect runs after the text is
// in the cell.
void TStringAlignGrid::SelectPickItem(int index) {
  const TStringList* list = PickList(Col(), Row());
  if (list == nullptr || index < 0 || index >= list->Count()) return;
  const std::string line = (*list)[index];
  ShowEditor();
  if (!EditorMode()) return;
  const int col = Col();
  const int row = Row();
  SetEditorText(line.substr(0, line.find('\t')));
  if (OnPickSelect) OnPickSelect(this, col, row, index);
}

// A shared empty string stands in when the cell has no settings, so the returned reference stays
// valid.
const std::string& TStringAlignGrid::CellHint(int col, int row) const {
  static const std::string kNone;
  const CellSettings* cell = FindCell(col, row);
  return cell != nullptr ? cell->hint : kNone;
}

void TStringAlignGrid::SetCellHint(int col, int row, const std::string& hint) {
  CellAt(col, row).hint = hint;
  SettingsChanged();
}

const std::string& TStringAlignGrid::CellEditMask(int col, int row) const {
  static const std::string kNone;
  const CellSettings* cell = FindCell(col, row);
  return cell != nullptr ? cell->editMask : kNone;
}

// An open editor on the cell is reloaded so its text takes the new mask's format.
void TStringAlignGrid::SetCellEditMask(int col, int row, const std::string& mask) {
  CellAt(col, row).editMask = mask;
  SettingsChanged();
  if (EditorMode() && col == Col() && row == Row()) RefreshEditor();
}

// A cell without a mask gets an empty EditMask, which TypeChar and HandleKeyDown treat as plain
// typing.
EditMask TStringAlignGrid::GetEditMask(int col, int row) const {
  const std::string& mask = CellEditMask(col, row);
  if (mask.empty()) return {};
  return EditMask(mask, CodePage());
}

// "Yes;No" makes "Yes" the checked value and "No" the unchecked one; with no ';' the unchecked
// value is empty. A check cell cannot be edited as text, so an open editor on it is closed.
void TStringAlignGrid::SetCheckCell(int col, int row, std::string_view values) {
  CellSettings& cell = CellAt(col, row);
  const size_t split = values.find(';');
  cell.check = true;
  cell.checkedValue = std::string(values.substr(0, split));
  cell.uncheckedValue = split == std::string_view::npos ? std::string() : std::string(values.substr(split + 1));
  SettingsChanged();
  if (EditorMode() && col == Col() && row == Row()) HideEditor();
}

bool TStringAlignGrid::IsCheckCell(int col, int row) const {
  const CellSettings* cell = FindCell(col, row);
  return cell != nullptr && cell->check;
}

// Checked only when the text equals the checked value exactly.
bool TStringAlignGrid::CellChecked(int col, int row) const {
  const CellSettings* cell = FindCell(col, row);
  return cell != nullptr && cell->check && Cells(col, row) == cell->checkedValue;
}

void TStringAlignGrid::SetCellChecked(int col, int row, bool checked) {
  const CellSettings* cell = FindCell(col, row);
  if (cell == nullptr || !cell->check) return;
  SetCells(col, row, checked ? cell->checkedValue : cell->uncheckedValue);
}

// Any text other than the checked value reads as the unchecked value: with "Yes;No", "Maybe" gives
// "No". Cells that are not check cells return their text unchanged.
std::string TStringAlignGrid::CheckCellValue(int col, int row) const {
  const CellSettings* cell = FindCell(col, row);
  if (cell == nullptr || !cell->check) return Cells(col, row);
  return Cells(col, row) == cell->checkedValue ? cell->checkedValue : cell->uncheckedValue;
}

// Goes through SetEditText, so OnSetEditText sees a toggle just as it sees typed text; needs
// goEditing.
void TStringAlignGrid::Toggle(int col, int row) {
  if (!Options().Contains(goEditing)) return;
  const CellSettings* cell = FindCell(col, row);
  SetEditText(col, row, CellChecked(col, row) ? cell->uncheckedValue : cell->checkedValue);
}

// Drops every cell-level setting at once, leaving the column and row settings in effect.
void TStringAlignGrid::ResetCell(int col, int row) {
  CheckCell(col, row);
  if (!cells_[row][col]) return;
  cells_[row][col].reset();
  SettingsChanged();
}

// Collects the fonts this grid owns, cell fonts first, then column fonts, then row fonts; the
// pointers stay valid only until those settings are changed or reset.
std::vector<TFont*> TStringAlignGrid::OwnFonts() {
  std::vector<TFont*> fonts;
  for (auto& row : cells_) {
    for (auto& cell : row) {
      if (cell && cell->font) fonts.push_back(cell->font.get());
    }
  }
  for (auto* list : {&cols_, &rows_}) {
    for (Settings& s : *list) {
      if (s.font) fonts.push_back(s.font.get());
    }
  }
  return fonts;
}

// Same order and lifetime as OwnFonts, for pick lists.
std::vector<TStringList*> TStringAlignGrid::OwnTextLists() {
  std::vector<TStringList*> lists;
  for (auto& row : cells_) {
    for (auto& cell : row) {
      if (cell && cell->pickList) lists.push_back(cell->pickList.get());
    }
  }
  for (auto* list : {&cols_, &rows_}) {
    for (Settings& s : *list) {
      if (s.pickList) lists.push_back(s.pickList.get());
    }
  }
  return lists;
}

// The cell under the pointer is found before the base handler, whose FocusCell may scroll the
// grid. Toggling follows only when that cell ended up current, so one click both focuses and
// toggles a check cell unless OnSelectCell vetoed the move.
void TStringAlignGrid::MouseDown(TShiftState shift, int x, int y) {
  const TGridCoord cell = MouseCoord(x, y);
  TStringGrid::MouseDown(shift, x, y);
  const bool left = shift.Contains(ssLeft) || !(shift.Contains(ssRight) || shift.Contains(ssMiddle));
  if (left && cell.X == Col() && cell.Y == Row() && IsCheckCell(cell.X, cell.Y)) Toggle(cell.X, cell.Y);
}

// Space on a closed editor toggles a check cell instead of opening the editor.
void TStringAlignGrid::HandleKeyPress(char& key) {
  if (key == ' ' && !EditorMode() && IsCheckCell(Col(), Row())) {
    Toggle(Col(), Row());
    key = 0;
    return;
  }
  TStringGrid::HandleKeyPress(key);
}

bool TStringAlignGrid::CanEditShow(int col, int row) const { return !IsCheckCell(col, row); }

// Outside the highlight, a colour set at cell, column or row level refills the background Paint
// already filled. Check cells draw a 13-pixel box centred in the rect with a tick when checked,
// and put the brush colour back afterwards; other cells draw their text inset 2 pixels on the
// left, top and right, using the resolved alignment.
void TStringAlignGrid::DrawCell(TCanvas& canvas, int col, int row, const TRect& rect, TGridDrawState state) {
  // The selection keeps the highlight colours Paint gave it, except under
  // the open editor.
  const bool highlighted = state.Contains(gdSelected) && !(EditorMode() && state.Contains(gdFocused));
  const TColor fontColor = canvas.Font().Color();
  canvas.Font().Assign(CellFont(col, row));
  if (highlighted) {
    canvas.Font().SetColor(fontColor);
  } else if (!state.Contains(gdFixed)) {
    auto color = Resolve<TColor>(col, row, [](const Settings& s) { return s.color; });
    if (color) {
      canvas.Brush().SetColor(*color);
      canvas.FillRect(rect);
    }
  }
  if (IsCheckCell(col, row)) {
    constexpr int kBox = 13;
    const int x = rect.Left + (rect.Width() - kBox) / 2;
    const int y = rect.Top + (rect.Height() - kBox) / 2;
    const TColor brush = canvas.Brush().Color();
    canvas.Pen().SetColor(clBlack);
    canvas.Pen().SetWidth(1);
    canvas.Brush().SetColor(clWindow);
    canvas.Rectangle(x, y, x + kBox, y + kBox);
    if (CellChecked(col, row)) {
      const TPoint tick[] = {{x + 3, y + 6}, {x + 5, y + 8}, {x + 10, y + 3}};
      canvas.Polyline(tick);
    }
    canvas.Brush().SetColor(brush);
    return;
  }
  canvas.DrawText(Rect(rect.Left + 2, rect.Top + 2, rect.Right - 2, rect.Bottom), Cells(col, row),
                  DrawAlignOf(CellAlignment(col, row)), dtTop);
}

// Runs the base insertion for the text table, then inserts an empty settings row and empty row
// settings at the same index so per-row settings stay with their rows.
void TStringAlignGrid::RowInserted(int index) {
  TStringGrid::RowInserted(index);
  std::vector<std::unique_ptr<CellSettings>> row(ColCount());
  cells_.insert(cells_.begin() + index, std::move(row));
  rows_.insert(rows_.begin() + index, Settings{});
}

void TStringAlignGrid::RowDeleted(int index) {
  TStringGrid::RowDeleted(index);
  cells_.erase(cells_.begin() + index);
  rows_.erase(rows_.begin() + index);
}

// Runs the base resize first, then resizes every settings table; new columns get a pick list width
// of 0.
void TStringAlignGrid::SizeChanged() {
  TStringGrid::SizeChanged();
  cells_.resize(RowCount());
  for (auto& row : cells_) row.resize(ColCount());
  cols_.resize(ColCount());
  rows_.resize(RowCount());
  pickWidths_.resize(ColCount(), 0);
}

}  // namespace pellor
