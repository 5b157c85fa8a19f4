/*
 * Implements the standard controls (label, one-line and multi-line edit, combo box, list box,
 * check box, radio button, button, group box and scroll box) over the framework's properties,
 * Changed notices and key handling. Keys reach a control through HandleKeyDown and HandleKeyPress;
 * an edit builds an EditStep with the helpers at the top and commits it through one apply method,
 * ApplyEdit or the combo box's ApplyTyped, which announces each moved property and then fires
 * OnChange. Text is handled as bytes in the font's code page, double-byte characters kept whole: a
 * lead byte waits in pendingLead_ for its trail byte. List boxes keep per-item state that every
 * sort, insert, delete and move carries along with the items.
 */
#include "platform/ui/stdctrls.h"

#include <algorithm>
#include <chrono>
#include <numeric>

#include "platform/rtl/codepage.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/forms.h"
#include "platform/ui/platform.h"

namespace pellor {

// ---- Shared helpers ----------------------------------------------------------------

int CodePageOfCharset(int charset) {
  // The two Chinese charsets map to their code pages, DEFAULT_CHARSET to the system's, and every
  // other charset, unknown ones included, to the English page.
  switch (charset) {
    case GB2312_CHARSET: return kCodePageGB;
    case CHINESEBIG5_CHARSET: return kCodePageBig5;
    case DEFAULT_CHARSET: return SystemCodePage();
    default: return kCodePageEnglish;
  }
}

namespace {

void Beep() { CurrentPlatform().Beep(); }

// A character as the keyboard gives it to a control: its OnKeyPress first,
// then the control's own handling of what is left.
void PressChar(TWinControl& control, char c) {
  char key = c;
  if (control.OnKeyPress) control.OnKeyPress(&control, key);
  // A handler that sets the key to 0 swallows it; only what it leaves reaches the control's own
  // handling.
  if (key == 0) return;
  // A control without IKeyHandling gets the OnKeyPress call only.
  if (auto* handling = dynamic_cast<IKeyHandling*>(&control)) handling->HandleKeyPress(key);
}

int Size(const std::string& text) { return static_cast<int>(text.size()); }

// The start of the character holding byte `pos` (pos itself at a boundary),
// with `pos` first kept within the text.
int SnapToChar(const std::string& text, int pos, int codePage) {
  pos = std::clamp(pos, 0, Size(text));
  if (pos == Size(text)) return pos;
  // PrevCharStart from pos + 1 gives the start of the character that holds byte pos: with a
  // two-byte character at bytes 3 and 4, pos 4 snaps to 3 and pos 3 stays 3.
  return static_cast<int>(PrevCharStart(text, pos + 1, codePage));
}

int NextChar(const std::string& text, int pos, int codePage) {
  // At or past the end the position stays at the end, so stepping never leaves the text.
  if (pos >= Size(text)) return Size(text);
  return pos + static_cast<int>(CharLengthAt(text, pos, codePage));
}

int PrevChar(const std::string& text, int pos, int codePage) {
  // At or before the start the position stays 0.
  return pos <= 0 ? 0 : static_cast<int>(PrevCharStart(text, pos, codePage));
}

std::string FoldCase(std::string_view text, TEditCharCase charCase, int codePage) {
  std::string result(text);
  // ecNormal returns the text unchanged.
  if (charCase == ecNormal) return result;
  size_t step = 1;
  for (size_t i = 0; i < result.size(); i += step) {
    // step is the length of the character at i, so the loop always lands on a character start.
    step = CharLengthAt(result, i, codePage);
    if (step == 2) continue;  // the trail byte may look like a letter; it is not one
    auto c = static_cast<unsigned char>(result[i]);
    // Only ASCII letters change; single bytes from 0x80 up fail both range checks and stay as they
    // are. Lengths never change, so callers can compare byte counts before and after.
    if (charCase == ecUpperCase && c >= 'a' && c <= 'z') result[i] = static_cast<char>(c - 32);
    if (charCase == ecLowerCase && c >= 'A' && c <= 'Z') result[i] = static_cast<char>(c + 32);
  }
  return result;
}

// The longest run of whole characters from the start of `text` that takes at
// most `available` bytes.
std::string FitBytes(std::string_view text, int available, int codePage) {
  std::string whole(text);
  int end = 0;
  // Stops before the first character that would end past available, so a double-byte character is
  // never split: with available 3 and a text of one ASCII byte then two two-byte characters, end
  // goes 1, 3 and stops because 5 > 3.
  while (end < Size(whole)) {
    int next = NextChar(whole, end, codePage);
    if (next > available) break;
    end = next;
  }
  return whole.substr(0, end);
}

// An edit of a one-line text: the new text and selection.
struct EditStep {
  std::string text;
  // anchor is the fixed end of the selection and caret the moving end; they are equal for an empty
  // selection.
  int anchor = 0;
  int caret = 0;
};

EditStep ReplaceSel(const std::string& text, const TTextSelection& sel, std::string_view insert) {
  EditStep step;
  // Keeps the bytes before the selection's start and after its end with insert between; the new
  // selection is empty, just after the insert. For "abcde" with "bc" selected and insert "X" this
  // gives "aXde" with the caret at 2.
  step.text = text.substr(0, sel.Start()) + std::string(insert) + text.substr(sel.Start() + sel.Length());
  step.anchor = step.caret = sel.Start() + static_cast<int>(insert.size());
  return step;
}

// Backspace (forward = false) or Delete: the selection, else one character.
// False when there is nothing to delete.
bool DeleteStep(const std::string& text, const TTextSelection& sel, bool forward, int codePage,
                EditStep& step) {
  TTextSelection range = sel;
  // An empty selection widens to the one whole character beside the caret; at the text's start for
  // Backspace or its end for Delete, from equals to and nothing is deleted.
  if (sel.Length() == 0) {
    int from = forward ? sel.Caret() : PrevChar(text, sel.Caret(), codePage);
    int to = forward ? NextChar(text, sel.Caret(), codePage) : sel.Caret();
    if (from == to) return false;
    range.Set(from, to);
  }
  step = ReplaceSel(text, range, "");
  return true;
}

// Sets an edit's unit of undo back to a single edit when the key that made
// it is done.
template <class Unit>
struct EndOfEditUnit {
  Unit& unit;
  // Resetting in the destructor also happens when the edit throws, for instance from an OnChange
  // handler.
  ~EndOfEditUnit() { unit = Unit::kSingle; }
};

// The clipboard, select-all and undo keys an edit and a combo box's edit
// part share: Ctrl+C / Ctrl+Ins, Ctrl+X / Shift+Del, Ctrl+V / Shift+Ins,
// Ctrl+A, Ctrl+Z.
enum class EditingKey : uint8_t { kNone, kCopy, kCut, kPaste, kSelectAll, kUndo };

EditingKey EditingKeyOf(uint16_t key, TShiftState shift) {
  const bool ctrl = shift.Contains(ssCtrl);
  const bool shifted = shift.Contains(ssShift);
  // A combination with Alt is never an editing key.
  if (shift.Contains(ssAlt)) return EditingKey::kNone;
  // Ctrl together with Shift skips this switch and then fails both Shift-only checks, so
  // Ctrl+Shift combinations are no editing keys.
  if (ctrl && !shifted) {
    switch (key) {
      case 'C':
      case VK_INSERT: return EditingKey::kCopy;
      case 'X': return EditingKey::kCut;
      case 'V': return EditingKey::kPaste;
      case 'A': return EditingKey::kSelectAll;
      case 'Z': return EditingKey::kUndo;
      default: return EditingKey::kNone;
    }
  }
  if (shifted && !ctrl && key == VK_INSERT) return EditingKey::kPaste;
  if (shifted && !ctrl && key == VK_DELETE) return EditingKey::kCut;
  return EditingKey::kNone;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where Ctrl+Right (forward) or Ctrl+Left takes the caret: to the start of
// the next word, or of the word before. Words are what lies between blanks;
// a double-byte character is stepped over whole.
int WordCaret(const std::string& text, int caret, bool forward, int codePage) {
  // Backward, blanks before the caret are skipped and then the word before them, testing the byte
  // where the previous character starts; from 4 in "ab  cd" this ends at 0.
  int pos = caret;
  // Forward, the rest of the current word is skipped and then the blanks after it: from 1 in "ab
  // cd" the caret stops at 4.
  if (forward) {
    while (pos < Size(text) && !IsBlank(text[pos])) pos = NextChar(text, pos, codePage);
    while (pos < Size(text) && IsBlank(text[pos])) pos = NextChar(text, pos, codePage);
    return pos;
  }
  while (pos > 0 && IsBlank(text[PrevChar(text, pos, codePage)])) pos = PrevChar(text, pos, codePage);
  while (pos > 0 && !IsBlank(text[PrevChar(text, pos, codePage)])) pos = PrevChar(text, pos, codePage);
  return pos;
}

// The caret after a movement key, or -1 when the key moves nothing here.
// `extend` tells whether the anchor stays.
int CaretAfterKey(const std::string& text, const TTextSelection& sel, uint16_t key, TShiftState shift,
                  int codePage) {
  // extend does not keep the anchor here; it only decides how Left and Right treat an existing
  // selection, and the caller keeps the anchor.
  const bool extend = shift.Contains(ssShift);
  if (shift.Contains(ssAlt)) return -1;
  // With Ctrl, Left and Right move by word and Home and End go to the text's ends; other Ctrl keys
  // move nothing.
  if (shift.Contains(ssCtrl)) {
    if (key == VK_LEFT || key == VK_RIGHT) return WordCaret(text, sel.Caret(), key == VK_RIGHT, codePage);
    if (key == VK_HOME) return 0;
    if (key == VK_END) return Size(text);
    return -1;
  }
  switch (key) {
    case VK_LEFT:
      // Without Shift, Left and Right on a selection collapse it to its start or end instead of
      // stepping one character.
      if (!extend && sel.Length() > 0) return sel.Start();
      return PrevChar(text, sel.Caret(), codePage);
    case VK_RIGHT:
      if (!extend && sel.Length() > 0) return sel.Start() + sel.Length();
      return NextChar(text, sel.Caret(), codePage);
    case VK_HOME: return 0;
    case VK_END: return Size(text);
    default: return -1;
  }
}

EComponentError IndexError(int index) {
  return EComponentError("List index out of bounds (" + std::to_string(index) + ")");
}

// The order that sorts `lines` without regard to case, equal lines keeping
// their order: result[i] is the old index of the line that goes to place i.
std::vector<int> SortOrder(const TStringList& lines) {
  std::vector<int> order(lines.Count());
  std::iota(order.begin(), order.end(), 0);
  // stable_sort keeps lines that CompareText finds equal, such as "abc" and "ABC", in their old
  // order: lines b, A, a give order 1, 2, 0.
  std::stable_sort(order.begin(), order.end(),
                   [&lines](int a, int b) { return CompareText(lines[a], lines[b]) < 0; });
  return order;
}

TStringList Reordered(const TStringList& lines, const std::vector<int>& order) {
  std::vector<std::string> sorted;
  sorted.reserve(order.size());
  // Place i takes old line order[i]; NewIndexOf goes the other way, from an old index to its new
  // place.
  for (int old : order) sorted.push_back(lines[old]);
  return TStringList(std::move(sorted));
}

// Where a new line goes in a sorted list: after every line not greater than it.
int SortedInsertPos(const TStringList& lines, std::string_view line) {
  // An equal line, case ignored, goes after all lines equal to it, so lines added one by one keep
  // their order among equals as stable_sort would.
  int pos = 0;
  while (pos < lines.Count() && CompareText(lines[pos], line) <= 0) ++pos;
  return pos;
}

// Moves old entry order[i] to position i: the entries that ride along with
// the lines Reordered puts in a new order.
template <class T>
void Reorder(std::vector<T>& entries, const std::vector<int>& order) {
  std::vector<T> moved;
  moved.reserve(order.size());
  // entries must hold every index order names; entries that order does not name are dropped with
  // the old vector.
  for (int old : order) moved.push_back(std::move(entries[old]));
  entries = std::move(moved);
}

int NewIndexOf(const std::vector<int>& order, int oldIndex) {
  // -1, no item, stays -1.
  if (oldIndex < 0) return oldIndex;
  // A linear search of order for the old index: with order 1, 2, 0, old index 0 is now at place 2.
  auto it = std::find(order.begin(), order.end(), oldIndex);
  return static_cast<int>(it - order.begin());
}

// The item after `from` (wrapping) whose text starts with `prefix` (case
// ignored); -1 when none. A prefix of one character steps on to the next
// item starting with it, and so does one character typed again and again,
// so that repeating it cycles; a longer prefix keeps to `from` while it
// still fits.
int FindByPrefix(const TStringList& items, int from, std::string_view prefix, int codePage) {
  const int n = items.Count();
  // first is the byte length of the prefix's first character.
  const size_t first = CharLengthAt(prefix, 0, codePage);
  bool oneChar = true;
  // oneChar stays true only when the prefix is that character repeated, such as "aaa", which then
  // shrinks to "a" so repeated typing keeps matching the first letter.
  for (size_t i = first; i < prefix.size() && oneChar; i += first) oneChar = prefix.substr(i, first) == prefix.substr(0, first);
  if (oneChar) prefix = prefix.substr(0, first);
  // A one-character prefix starts at k = 1 and so looks past from first, reaching from itself
  // last; a longer prefix starts at k = 0 to keep from while it fits. n must be above 0; both
  // callers return earlier on an empty list.
  for (int k = oneChar ? 1 : 0; k <= n; ++k) {
    // Indices wrap over n: with 3 items and from 1, a one-character prefix tries items 2, 0, 1.
    // With from -1 the base is -1, so k = 1 is item 0 and the k = 0 step, item n - 1, is skipped
    // below.
    int i = ((from < 0 ? -1 : from) + k + n) % n;
    if (from < 0 && k == 0) continue;
    if (StartsText(prefix, items[i])) return i;
  }
  return -1;
}

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The clock every TTypeAhead reads; TTypeAhead::SetClock replaces it, and a null pointer there
// restores SteadyMs.
int64_t (*typeAheadClock)() = SteadyMs;

}  // namespace

void TTypeAhead::SetClock(int64_t (*clock)()) { typeAheadClock = clock != nullptr ? clock : SteadyMs; }

bool TTypeAhead::Add(char byte, int codePage, std::string& prefix) {
  const int64_t now = typeAheadClock();
  // A pause longer than kTypeAheadPauseMs since the previous byte starts a new prefix and drops a
  // half-typed character.
  if (now - last_ > kTypeAheadPauseMs) {
    prefix_.clear();
    pendingLead_ = -1;
  }
  last_ = now;
  // The byte after a held lead byte completes the pair whatever its value; a lead byte itself is
  // held and returns false, so the prefix only ever ends at whole characters.
  if (pendingLead_ >= 0) {
    prefix_ += static_cast<char>(pendingLead_);
    prefix_ += byte;
    pendingLead_ = -1;
  } else if (IsLeadByte(static_cast<unsigned char>(byte), codePage)) {
    pendingLead_ = static_cast<unsigned char>(byte);
    return false;
  } else {
    prefix_ += byte;
  }
  // prefix receives the whole run typed within the pause: "b" then "r" gives "br".
  prefix = prefix_;
  return true;
}

// ---- TLabel ----------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TLabel, TControl);

void TLabel::DefineProperties(PropertyBuilder<TLabel>& p) {
  p.Text("Caption", &TLabel::Caption, &TLabel::SetCaption)
      .Enum("Alignment", kAlignmentInfo, &TLabel::Alignment, &TLabel::SetAlignment)
      .Enum("Layout", kTextLayoutInfo, &TLabel::Layout, &TLabel::SetLayout)
      .Bool("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap)
      .Bool("Transparent", &TLabel::Transparent, &TLabel::SetTransparent)
      .Reference("FocusControl", &TLabel::FocusControl, &TLabel::SetFocusControl)
      .Bool("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize);
}

void TLabel::SetCaption(const std::string& caption) {
  // A new caption resizes the label when AutoSize applies.
  TControl::SetCaption(caption);
  AdjustBounds();
}

void TLabel::SetAutoSize(bool autoSize) {
  if (autoSize == autoSize_) return;
  autoSize_ = autoSize;
  Changed("AutoSize");
  AdjustBounds();
}

void TLabel::AdjustBounds() {
  // Only an unwrapped AutoSize label is resized; a word-wrapped label keeps the bounds it was
  // given.
  if (!autoSize_ || wordWrap_) return;
  // The size is the text extent of ShownCaption(Caption()) in the label's font; Left and Top stay
  // where they are.
  TSize extent = TCanvas::TextExtentOf(*Font(), ShownCaption(Caption()));
  SetBounds(Left(), Top(), extent.cx, extent.cy);
}

TLabel::TLabel(TComponent* owner) : TControl(owner) {
  SetBounds(0, 0, 65, 17);
  SetColor(clBtnFace);
}

void TLabel::SetAlignment(TAlignment alignment) {
  // Like every setter here, an unchanged value returns before Changed, so a notice means a real
  // change.
  if (alignment == alignment_) return;
  alignment_ = alignment;
  Changed("Alignment");
}

void TLabel::SetLayout(TTextLayout layout) {
  if (layout == layout_) return;
  layout_ = layout;
  Changed("Layout");
}

void TLabel::SetWordWrap(bool wordWrap) {
  if (wordWrap == wordWrap_) return;
  wordWrap_ = wordWrap;
  Changed("WordWrap");
}

void TLabel::SetTransparent(bool transparent) {
  if (transparent == transparent_) return;
  transparent_ = transparent;
  Changed("Transparent");
}

void TLabel::SetFocusControl(TWinControl* control) {
  // Setting the control already held raises no Changed.
  if (control == focusControl_.Get()) return;
  focusControl_.Set(control);
  Changed("FocusControl");
}

// ---- TCustomEdit ---------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TCustomEdit, TWinControl);

void TCustomEdit::DefineProperties(PropertyBuilder<TCustomEdit>& p) {
  p.Integer("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength)
      .Bool("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly)
      .Bool("AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect)
      .Enum("CharCase", kEditCharCaseInfo, &TCustomEdit::CharCase, &TCustomEdit::SetCharCase)
      .Text("ImeName", &TCustomEdit::ImeName, &TCustomEdit::SetImeName)
      .Event("OnChange", &TCustomEdit::OnChange);
}

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
}

// The code page follows the font's charset, so a charset change alters how the bytes of Text group
// into characters.
int TCustomEdit::CodePage() const { return CodePageOfCharset(Font()->Charset()); }

std::string TCustomEdit::ApplyCharCase(std::string_view text) const {
  return FoldCase(text, charCase_, CodePage());
}

void TCustomEdit::SetText(const std::string& text) {
  // Text set by code is folded to CharCase too.
  std::string folded = ApplyCharCase(text);
  // A half-typed double-byte character is dropped.
  pendingLead_ = -1;
  // Text from code is no user edit to take back.
  canUndo_ = false;
  lastUnit_ = EditUnit::kSingle;
  // Equal text returns after clearing undo, leaving the selection and Modified as they were.
  if (folded == Text()) return;
  modified_ = false;
  // New text clears Modified and puts the caret at 0; byUser false keeps ApplyEdit from setting
  // Modified again or recording undo.
  ApplyEdit(folded, 0, 0, false);
}

void TCustomEdit::ApplyEdit(const std::string& text, int anchor, int caret, bool byUser) {
  const bool textChanged = text != Text();
  // Undo records the state before the first edit of a run. A single edit always records; a run of
  // the same unit, typing or deleting, keeps the state from before its first key, so one Undo
  // takes back the whole run. Nothing is recorded while Undo itself applies.
  if (byUser && textChanged && !undoing_) {
    if (editUnit_ == EditUnit::kSingle || editUnit_ != lastUnit_) {
      undoText_ = Text();
      undoSelection_ = selection_;
      canUndo_ = true;
    }
    lastUnit_ = editUnit_;
  } else if (!textChanged && (anchor != selection_.Anchor() || caret != selection_.Caret())) {
    lastUnit_ = EditUnit::kSingle;  // moving the caret ends a run of typing
  }
  const int oldStart = SelStart();
  const int oldLength = SelLength();
  // Notices go out only once text and selection both hold their new values: SelStart and SelLength
  // first, OnChange last.
  if (textChanged) TControl::SetText(text);
  selection_.Set(anchor, caret);
  if (SelStart() != oldStart) Changed("SelStart");
  if (SelLength() != oldLength) Changed("SelLength");
  if (textChanged) {
    // Only user edits set Modified; code edits leave it as it was.
    if (byUser) modified_ = true;
    Change();
  }
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

void TCustomEdit::SetMaxLength(int maxLength) {
  // 0 means no limit, as UserReplaceSelection fits only when the limit is above 0; a negative
  // value throws and keeps the old limit.
  if (maxLength < 0) throw EPropertyError("MaxLength cannot be negative (" + std::to_string(maxLength) + ")");
  if (maxLength == maxLength_) return;
  maxLength_ = maxLength;
  Changed("MaxLength");
}

void TCustomEdit::SetReadOnly(bool readOnly) {
  if (readOnly == readOnly_) return;
  readOnly_ = readOnly;
  Changed("ReadOnly");
}

void TCustomEdit::SetCharCase(TEditCharCase charCase) {
  if (charCase == charCase_) return;
  charCase_ = charCase;
  Changed("CharCase");
  // The present text is refolded as a code edit: the selection is kept, Modified is untouched and
  // no undo is recorded.
  std::string folded = ApplyCharCase(Text());
  if (folded != Text()) ApplyEdit(folded, selection_.Anchor(), selection_.Caret(), false);
}

void TCustomEdit::SetPasswordChar(char passwordChar) {
  if (passwordChar == passwordChar_) return;
  passwordChar_ = passwordChar;
  Changed("PasswordChar");
}

void TCustomEdit::SetImeName(const std::string& imeName) {
  if (imeName == imeName_) return;
  imeName_ = imeName;
  Changed("ImeName");
}

void TCustomEdit::SetAutoSelect(bool autoSelect) {
  if (autoSelect == autoSelect_) return;
  autoSelect_ = autoSelect;
  Changed("AutoSelect");
}

void TCustomEdit::FocusArrived(bool byMouse) {
  // Focus arriving by keyboard selects all when AutoSelect is on; focus by mouse leaves the
  // selection alone.
  if (autoSelect_ && !byMouse) SelectAll();
}

void TCustomEdit::CopyToClipboard() {
  // A password edit never gives its text to the clipboard, and an empty selection copies nothing.
  // The bytes are converted to wide text from the edit's code page.
  if (passwordChar_ != '\0' || SelLength() == 0) return;
  CurrentPlatform().SetClipboardText(AnsiToWide(SelText(), CodePage()));
}

void TCustomEdit::CutToClipboard() {
  if (passwordChar_ != '\0' || SelLength() == 0) return;
  // The text is taken before the delete and goes to the clipboard only when the delete was
  // allowed, so a read-only edit beeps and leaves the clipboard as it was.
  const std::string cut = SelText();
  if (UserDeleteSelection()) CurrentPlatform().SetClipboardText(AnsiToWide(cut, CodePage()));
}

void TCustomEdit::PasteFromClipboard() {
  const std::u16string wide = CurrentPlatform().ClipboardText();
  // An empty clipboard pastes nothing and does not beep.
  if (wide.empty()) return;
  // Characters the control's code page lacks arrive as '?', as the window
  // system's own conversion gives them.
  PasteText(WideToAnsi(wide, CodePage()));
}

void TCustomEdit::PasteText(const std::string& text) {
  // One line takes the clipboard's first line only.
  UserReplaceSelection(text.substr(0, text.find_first_of("\r\n")));
}

bool TCustomEdit::UserDeleteSelection() {
  // Read-only or an EditCanModify refusal beeps and counts a refusal instead of editing.
  if (readOnly_ || !EditCanModify()) {
    Refuse();
    return false;
  }
  EditStep step = ReplaceSel(Text(), selection_, "");
  ApplyEdit(step.text, step.anchor, step.caret, true);
  return true;
}

void TCustomEdit::Undo() {
  if (!canUndo_) return;
  if (readOnly_ || !EditCanModify()) {
    Refuse();
    return;
  }
  // Copies first, because undoText_ and undoSelection_ are overwritten next; the swap is what lets
  // a second Undo redo.
  const std::string text = undoText_;
  const TTextSelection selection = undoSelection_;
  // What is there now is what a second undo brings back.
  undoText_ = Text();
  undoSelection_ = selection_;
  // The next key starts a fresh unit, so typing after an undo does not join the run just taken
  // back.
  lastUnit_ = EditUnit::kSingle;
  // The destructor resets undoing_, so a throwing OnChange cannot leave undo recording switched
  // off.
  struct Unmark {
    bool& flag;
    ~Unmark() { flag = false; }
  } unmark{undoing_};
  undoing_ = true;
  // As a user edit it sets Modified and fires OnChange, while undoing_ keeps it from recording
  // over the swapped state.
  ApplyEdit(text, selection.Anchor(), selection.Caret(), true);
}

bool TCustomEdit::HandleEditingKey(uint16_t key, TShiftState shift) {
  // Each recognised key is consumed even when it does nothing, as Ctrl+C with no selection.
  switch (EditingKeyOf(key, shift)) {
    case EditingKey::kCopy: CopyToClipboard(); return true;
    case EditingKey::kCut: CutToClipboard(); return true;
    case EditingKey::kPaste: PasteFromClipboard(); return true;
    case EditingKey::kSelectAll: SelectAll(); return true;
    case EditingKey::kUndo: Undo(); return true;
    case EditingKey::kNone: return false;
  }
  return false;
}

void TCustomEdit::SetSelStart(int selStart) {
  // The position is clamped to the text and moved to a character start; the selection collapses
  // there.
  int at = SnapToChar(Text(), selStart, CodePage());
  ApplyEdit(Text(), at, at, false);
}

void TCustomEdit::SetSelLength(int selLength) {
  const int start = SelStart();
  // The anchor stays at the start and the caret goes to start + length, snapped the same way, so a
  // negative length selects backward from the start.
  int end = SnapToChar(Text(), start + selLength, CodePage());
  ApplyEdit(Text(), start, end, false);
}

std::string TCustomEdit::SelText() const { return Text().substr(SelStart(), SelLength()); }

void TCustomEdit::SetSelText(const std::string& text) {
  // A code replacement: folded to CharCase, but not cut to MaxLength, not refused when read-only,
  // and recording no undo.
  EditStep step = ReplaceSel(Text(), selection_, ApplyCharCase(text));
  ApplyEdit(step.text, step.anchor, step.caret, false);
}

// Anchor at 0, caret at the end.
void TCustomEdit::SelectAll() { ApplyEdit(Text(), 0, Size(Text()), false); }

void TCustomEdit::ClearSelection() {
  if (readOnly_ || SelLength() == 0) return;
  SetSelText("");
}

void TCustomEdit::Refuse() {
  // refusals_ counts refused edits; TypeText compares it before and after to tell whether anything
  // was refused.
  ++refusals_;
  Beep();
}

void TCustomEdit::MoveCaret(int caret, bool extend) {
  // extend keeps the anchor; otherwise the selection collapses at caret.
  ApplyEdit(Text(), extend ? selection_.Anchor() : caret, caret, false);
}

bool TCustomEdit::UserReplaceSelection(std::string_view insert) {
  if (readOnly_ || !EditCanModify()) {
    Refuse();
    return false;
  }
  std::string typed = ApplyCharCase(insert);
  // The room is the limit less the text outside the selection, since the selection is replaced:
  // limit 5, text "abcd" with "bc" selected leaves 3 bytes.
  if (maxLength_ > 0) {
    const int available = maxLength_ - (Size(Text()) - SelLength());
    typed = FitBytes(typed, std::max(available, 0), CodePage());
  }
  // Folding keeps byte lengths, so only the limit can make whole false.
  const bool whole = typed.size() == insert.size();
  if (!whole) Refuse();
  // When nothing fits the text stays; a partial fit is still inserted after the beep. An empty
  // insert deletes the selection. The result tells whether all of insert went in.
  if (typed.empty() && !insert.empty()) return false;
  EditStep step = ReplaceSel(Text(), selection_, typed);
  ApplyEdit(step.text, step.anchor, step.caret, true);
  return whole;
}

bool TCustomEdit::TypeText(std::string_view text) {
  // Each byte goes through PressChar as a keystroke would, OnKeyPress included; true only when no
  // byte was refused, false at once for a disabled edit.
  if (!Enabled()) return false;
  const int before = refusals_;
  for (char c : text) PressChar(*this, c);
  return refusals_ == before;
}

TDialogCodes TCustomEdit::WantedKeys() const { return {dcWantArrows, dcWantChars}; }

void TCustomEdit::HandleKeyDown(uint16_t& key, TShiftState shift) {
  const int codePage = CodePage();
  // The editing keys come first; Shift+Del is a cut there, which is why the Delete branch below
  // excludes Shift.
  if (HandleEditingKey(key, shift)) {
    key = 0;
    return;
  }
  if (key == VK_DELETE && !shift.Contains(ssShift)) {
    key = 0;
    EditStep step;
    // Delete is consumed even with nothing to delete, and then does not beep, not even when
    // read-only.
    if (!DeleteStep(Text(), selection_, true, codePage, step)) return;
    if (readOnly_ || !EditCanModify()) {
      Refuse();
      return;
    }
    // Consecutive Deletes join one undo run: the scope resets editUnit_ afterwards, but lastUnit_
    // keeps kDeleting until another unit or a caret move.
    EndOfEditUnit<EditUnit> scope{editUnit_};
    editUnit_ = EditUnit::kDeleting;
    ApplyEdit(step.text, step.anchor, step.caret, true);
    return;
  }
  // Any other key is a possible movement key; a key that moves nothing is left unconsumed.
  const int caret = CaretAfterKey(Text(), selection_, key, shift, codePage);
  if (caret < 0) return;
  key = 0;
  MoveCaret(caret, shift.Contains(ssShift));
}

void TCustomEdit::HandleKeyPress(char& key) {
  const auto c = static_cast<unsigned char>(key);
  // Whatever the key does to the text is of its kind for undo, also when
  // a handler of OnChange raises.
  EndOfEditUnit<EditUnit> scope{editUnit_};
  // The byte after a held lead byte completes the double-byte character whatever its value and is
  // inserted with it as one edit.
  if (pendingLead_ >= 0) {
    const std::string pair{static_cast<char>(pendingLead_), key};
    pendingLead_ = -1;
    key = 0;
    editUnit_ = EditUnit::kTyping;
    UserReplaceSelection(pair);
    return;
  }
  // Backspace, like Delete, beeps on a read-only edit only when something could be deleted.
  if (c == '\b') {
    key = 0;
    EditStep step;
    if (!DeleteStep(Text(), selection_, false, CodePage(), step)) return;
    if (readOnly_ || !EditCanModify()) {
      Refuse();
      return;
    }
    editUnit_ = EditUnit::kDeleting;
    ApplyEdit(step.text, step.anchor, step.caret, true);
    return;
  }
  if (c < 0x20) return;  // other control characters type nothing; the form may want them
  key = 0;
  // A lead byte is consumed and held; nothing is inserted until its trail byte comes.
  if (IsLeadByte(c, CodePage())) {
    pendingLead_ = c;
    return;
  }
  editUnit_ = EditUnit::kTyping;
  // Each character joins the typing run for undo: typing "abc" into a new text and then Ctrl+Z
  // removes all three.
  UserReplaceSelection(std::string(1, static_cast<char>(c)));
}

// ---- TEdit ------------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TEdit, TCustomEdit);

void TEdit::DefineProperties(PropertyBuilder<TEdit>& p) {
  // Only TEdit publishes Text and PasswordChar; TMemo publishes its text as Lines.
  p.Text("Text", &TEdit::Text, &TEdit::SetText).Char("PasswordChar", &TEdit::PasswordChar, &TEdit::SetPasswordChar);
}

TEdit::TEdit(TComponent* owner) : TCustomEdit(owner) {}

// ---- TMemo -------------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TMemo, TCustomEdit);

void TMemo::DefineProperties(PropertyBuilder<TMemo>& p) {
  p.Strings("Lines", &TMemo::Lines, &TMemo::SetLines)
      .Enum("Alignment", kAlignmentInfo, &TMemo::Alignment, &TMemo::SetAlignment)
      .Enum("ScrollBars", kScrollStyleInfo, &TMemo::ScrollBars, &TMemo::SetScrollBars)
      .Bool("WordWrap", &TMemo::WordWrap, &TMemo::SetWordWrap)
      .Bool("WantReturns", &TMemo::WantReturns, &TMemo::SetWantReturns)
      .Bool("WantTabs", &TMemo::WantTabs, &TMemo::SetWantTabs);
}

TMemo::TMemo(TComponent* owner) : TCustomEdit(owner) { SetBounds(0, 0, 185, 89); }

TStringList TMemo::Lines() const {
  TStringList lines;
  // Built from Text on each call, so changing the returned list leaves the memo as it was;
  // SetLines writes back.
  lines.SetText(Text());
  return lines;
}

void TMemo::SetLines(const TStringList& lines) {
  std::string text;
  // Lines are joined with CR LF and no line end after the last; going through SetText folds case,
  // clears undo and clears Modified.
  for (int i = 0; i < lines.Count(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  SetText(text);
}

void TMemo::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  Changed("Alignment");
}

void TMemo::SetScrollBars(TScrollStyle scrollBars) {
  if (scrollBars == scrollBars_) return;
  scrollBars_ = scrollBars;
  Changed("ScrollBars");
}

void TMemo::SetWordWrap(bool wordWrap) {
  if (wordWrap == wordWrap_) return;
  wordWrap_ = wordWrap;
  Changed("WordWrap");
}

void TMemo::SetWantReturns(bool wantReturns) {
  if (wantReturns == wantReturns_) return;
  wantReturns_ = wantReturns;
  Changed("WantReturns");
}

void TMemo::SetWantTabs(bool wantTabs) {
  if (wantTabs == wantTabs_) return;
  wantTabs_ = wantTabs;
  Changed("WantTabs");
}

TDialogCodes TMemo::WantedKeys() const {
  TDialogCodes codes{dcWantArrows, dcWantChars};
  // WantReturns asks for all keys so that Enter reaches the memo rather than the form.
  if (wantReturns_) codes.Include(dcWantAllKeys);
  if (wantTabs_) codes.Include(dcWantTab);
  return codes;
}

void TMemo::HandleKeyDown(uint16_t& key, TShiftState shift) {
  // Up, Down, Home and End are handled here whatever the modifiers; every other key gets the
  // one-line handling.
  if (key != VK_UP && key != VK_DOWN && key != VK_HOME && key != VK_END) {
    TCustomEdit::HandleKeyDown(key, shift);
    return;
  }
  // Lines end with CR LF; Home and End keep to the caret's line, Up and Down
  // move to the same byte column of the line above or below.
  const std::string& text = Text();
  const int caret = Selection().Caret();
  auto lineStart = [&text](int pos) {
    // The byte after the last LF before pos, or 0 on the first line.
    size_t lf = pos > 0 ? text.rfind('\n', pos - 1) : std::string::npos;
    return lf == std::string::npos ? 0 : static_cast<int>(lf) + 1;
  };
  auto lineEnd = [&text](int pos) {
    // The first CR or LF from pos, so an end-of-line caret never sits between the CR and the LF.
    size_t cr = text.find_first_of("\r\n", pos);
    return cr == std::string::npos ? Size(text) : static_cast<int>(cr);
  };
  const int start = lineStart(caret);
  int target = caret;
  if (key == VK_HOME) target = start;
  if (key == VK_END) target = lineEnd(caret);
  // Up on the first line and Down on the last move nothing but still consume the key.
  if (key == VK_UP && start > 0) {
    const int previous = lineStart(start - 1);
    // The byte offset into the line is kept, cut to the target line's length: a caret at column 5
    // below a 3-byte line lands at its end.
    target = std::min(previous + (caret - start), lineEnd(previous));
  }
  if (key == VK_DOWN) {
    const int end = lineEnd(caret);
    size_t lf = text.find('\n', end);
    if (lf != std::string::npos) {
      const int next = static_cast<int>(lf) + 1;
      target = std::min(next + (caret - start), lineEnd(next));
    }
  }
  key = 0;
  // The kept byte column may fall inside a double-byte character, so it snaps to that character's
  // start.
  target = SnapToChar(text, target, CodePage());
  // A caret move only: no undo, no Modified, and the typing run ends.
  ApplyEdit(text, shift.Contains(ssShift) ? Selection().Anchor() : target, target, false);
}

void TMemo::HandleKeyPress(char& key) {
  // With WantReturns, Enter inserts a CR LF pair as one edit; without it the key is left
  // unconsumed for the form.
  if (key == '\r') {
    if (!wantReturns_) return;
    key = 0;
    UserReplaceSelection("\r\n");
    return;
  }
  // With WantTabs, Tab inserts a tab character; without it the key is left for the form.
  if (key == '\t') {
    if (!wantTabs_) return;
    key = 0;
    UserReplaceSelection("\t");
    return;
  }
  TCustomEdit::HandleKeyPress(key);
}

// ---- TCustomComboBox ------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TCustomComboBox, TWinControl);

void TCustomComboBox::DefineProperties(PropertyBuilder<TCustomComboBox>& p) {
  p.Enum("Style", kComboBoxStyleInfo, &TCustomComboBox::Style, &TCustomComboBox::SetStyle)
      .Strings("Items", &TCustomComboBox::Items, &TCustomComboBox::SetItems)
      .Bool("Sorted", &TCustomComboBox::Sorted, &TCustomComboBox::SetSorted)
      .Integer("DropDownCount", &TCustomComboBox::DropDownCount, &TCustomComboBox::SetDropDownCount)
      .Integer("ItemHeight", &TCustomComboBox::ItemHeight, &TCustomComboBox::SetItemHeight)
      .Integer("MaxLength", &TCustomComboBox::MaxLength, &TCustomComboBox::SetMaxLength)
      .Enum("CharCase", kEditCharCaseInfo, &TCustomComboBox::CharCase, &TCustomComboBox::SetCharCase)
      .Text("ImeName", &TCustomComboBox::ImeName, &TCustomComboBox::SetImeName)
      .Event("OnChange", &TCustomComboBox::OnChange)
      .Event("OnSelect", &TCustomComboBox::OnSelect)
      .Event("OnDropDown", &TCustomComboBox::OnDropDown)
      .Event("OnCloseUp", &TCustomComboBox::OnCloseUp);
}

TCustomComboBox::TCustomComboBox(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 145, 21);
  SetTabStop(true);
}

int TCustomComboBox::CodePage() const { return CodePageOfCharset(Font()->Charset()); }

int TCustomComboBox::FindExact(std::string_view text) const {
  // The first item equal to text, case ignored; -1 when none matches.
  for (int i = 0; i < items_.Count(); ++i) {
    if (SameText(items_[i], text)) return i;
  }
  return -1;
}

void TCustomComboBox::ShowItem(int index) {
  // Shows item index, or empty text for -1, bypassing CharCase and MaxLength; it fires no
  // OnChange, and the user paths follow it with Click and Select.
  const bool indexChanged = index != itemIndex_;
  itemIndex_ = index;
  if (indexChanged) Changed("ItemIndex");
  const std::string text = index >= 0 ? items_[index] : std::string();
  TControl::SetText(text);
  // Choosing an item selects the whole text of the edit part.
  const int oldStart = SelStart();
  const int oldLength = SelLength();
  // A list-only box keeps an empty selection at 0.
  selection_.Set(0, HasEditPart() ? Size(text) : 0);
  if (SelStart() != oldStart) Changed("SelStart");
  if (SelLength() != oldLength) Changed("SelLength");
}

void TCustomComboBox::SetStyle(TComboBoxStyle style) {
  if (style == style_) return;
  style_ = style;
  Changed("Style");
  // SetDroppedDown refuses to open csSimple, so switching to it closes any open list.
  if (style_ == csSimple) SetDroppedDown(false);
  // Without an edit part only an item can show.
  if (!HasEditPart()) ShowItem(itemIndex_);
}

void TCustomComboBox::SortItems() {
  std::vector<int> order = SortOrder(items_);
  items_ = Reordered(items_, order);
  itemIndex_ = NewIndexOf(order, itemIndex_);
}

void TCustomComboBox::SetItems(const TStringList& items) {
  items_ = items;
  // The chosen index survives when it is still in range and then follows its item through sorting.
  int index = itemIndex_ < items_.Count() ? itemIndex_ : -1;
  if (sorted_) {
    std::vector<int> order = SortOrder(items_);
    items_ = Reordered(items_, order);
    index = NewIndexOf(order, index);
  }
  Changed("Items");
  // With an edit part and no item chosen, typed text stays and only the index clears; otherwise
  // the text is set to the chosen item, empty for -1.
  if (index >= 0 || !HasEditPart()) {
    ShowItem(index);  // the text follows the item, translated or not
  } else if (itemIndex_ != -1) {
    itemIndex_ = -1;
    Changed("ItemIndex");
  }
}

int TCustomComboBox::AddItem(const std::string& item) {
  const int pos = sorted_ ? SortedInsertPos(items_, item) : items_.Count();
  items_.Insert(pos, item);
  Changed("Items");
  // An insert at or before the chosen item moves the index down one; the text stays.
  if (itemIndex_ >= pos) {
    ++itemIndex_;
    Changed("ItemIndex");
  }
  return pos;
}

void TCustomComboBox::DeleteItem(int index) {
  if (index < 0 || index >= items_.Count()) throw IndexError(index);
  items_.Delete(index);
  Changed("Items");
  // Deleting the chosen item keeps the edit part's text but clears a list-only box's.
  if (index == itemIndex_) {
    if (HasEditPart()) {
      itemIndex_ = -1;
      Changed("ItemIndex");
    } else {
      ShowItem(-1);
    }
  } else if (index < itemIndex_) {
    --itemIndex_;
    Changed("ItemIndex");
  }
}

void TCustomComboBox::SetItemIndex(int itemIndex) {
  // -1 is allowed; any other value must name an item.
  if (itemIndex < -1 || itemIndex >= items_.Count()) throw IndexError(itemIndex);
  // The same index returns early, except -1 while text is still shown, so setting -1 clears typed
  // text.
  if (itemIndex == itemIndex_ && (itemIndex >= 0 || Text().empty())) return;
  ShowItem(itemIndex);
}

void TCustomComboBox::SetText(const std::string& text) {
  pendingLead_ = -1;
  if (!HasEditPart()) {
    // A list-only box can only show an item: text equal to one, case ignored, chooses it, and any
    // other text chooses none and shows empty.
    ShowItem(FindExact(text));
    return;
  }
  const std::string folded = FoldCase(text, charCase_, CodePage());
  // With an edit part the folded text is kept as given and the index follows an exact match;
  // OnChange does not fire.
  const int index = FindExact(folded);
  if (index != itemIndex_) {
    itemIndex_ = index;
    Changed("ItemIndex");
  }
  if (folded != Text()) {
    TControl::SetText(folded);
    // New text puts the caret at 0 with nothing selected.
    SetSelection(0, 0);
  }
}

void TCustomComboBox::SetSorted(bool sorted) {
  if (sorted == sorted_) return;
  sorted_ = sorted;
  Changed("Sorted");
  if (!sorted_) return;
  const int oldIndex = itemIndex_;
  // The copy lets Items be announced only when sorting changed the order; switching Sorted off
  // leaves the order as it is.
  const TStringList before = items_;
  SortItems();
  if (!(items_ == before)) Changed("Items");
  if (itemIndex_ != oldIndex) Changed("ItemIndex");
}

void TCustomComboBox::SetDropDownCount(int dropDownCount) {
  if (dropDownCount < 1) {
    throw EPropertyError("DropDownCount must be at least 1 (" + std::to_string(dropDownCount) + ")");
  }
  if (dropDownCount == dropDownCount_) return;
  dropDownCount_ = dropDownCount;
  Changed("DropDownCount");
}

void TCustomComboBox::SetItemHeight(int itemHeight) {
  if (itemHeight < 1) throw EPropertyError("ItemHeight must be at least 1 (" + std::to_string(itemHeight) + ")");
  if (itemHeight == itemHeight_) return;
  itemHeight_ = itemHeight;
  Changed("ItemHeight");
}

void TCustomComboBox::SetMaxLength(int maxLength) {
  if (maxLength < 0) throw EPropertyError("MaxLength cannot be negative (" + std::to_string(maxLength) + ")");
  if (maxLength == maxLength_) return;
  maxLength_ = maxLength;
  Changed("MaxLength");
}

void TCustomComboBox::SetCharCase(TEditCharCase charCase) {
  if (charCase == charCase_) return;
  charCase_ = charCase;
  Changed("CharCase");
  // Reapplying SetText refolds the edit part's text and matches the index again.
  if (HasEditPart()) SetText(Text());
}

void TCustomComboBox::SetImeName(const std::string& imeName) {
  if (imeName == imeName_) return;
  imeName_ = imeName;
  Changed("ImeName");
}

void TCustomComboBox::SetDroppedDown(bool droppedDown) {
  // Opening a csSimple box is ignored.
  if (droppedDown && style_ == csSimple) return;
  if (droppedDown == droppedDown_) return;
  if (droppedDown && OnDropDown) OnDropDown(this);  // may still fill the list
  // OnDropDown runs before DroppedDown turns true and OnCloseUp after it turns false.
  droppedDown_ = droppedDown;
  Changed("DroppedDown");
  if (!droppedDown && OnCloseUp) OnCloseUp(this);
}

void TCustomComboBox::SetSelection(int selStart, int selLength) {
  const int codePage = CodePage();
  // Both ends are clamped and snapped to character starts; the end is measured from the snapped
  // start, so a length reaching into a double-byte character ends at its start.
  const int start = SnapToChar(Text(), selStart, codePage);
  const int end = SnapToChar(Text(), start + selLength, codePage);
  const int oldStart = SelStart();
  const int oldLength = SelLength();
  selection_.Set(start, end);
  if (SelStart() != oldStart) Changed("SelStart");
  if (SelLength() != oldLength) Changed("SelLength");
}

void TCustomComboBox::Change() {
  if (OnChange) OnChange(this);
}

void TCustomComboBox::Select() {
  // With no OnSelect handler a user choice reports through OnChange instead.
  if (OnSelect) {
    OnSelect(this);
  } else {
    Change();
  }
}

void TCustomComboBox::UserMoveSelection(int index) {
  // Moving to the item already chosen, or when EditCanModify refuses, does nothing: no Click and
  // no OnSelect.
  if (index == itemIndex_ || !EditCanModify()) return;
  ShowItem(index);
  TControl::Click();
  Select();
}

void TCustomComboBox::SelectItem(int index) {
  // Unlike UserMoveSelection it throws on a bad index, still clicks and selects when the index is
  // already chosen, and then closes the list.
  if (index < 0 || index >= items_.Count()) throw IndexError(index);
  if (!Enabled() || !EditCanModify()) return;
  ShowItem(index);
  TControl::Click();
  Select();
  SetDroppedDown(false);
}

void TCustomComboBox::ApplyTyped(const std::string& text, int caret) {
  // Typed text chooses the item it matches exactly, case ignored, or none; the caret lands at
  // caret with nothing selected, and OnChange fires only when the text changed.
  const int index = FindExact(text);
  if (index != itemIndex_) {
    itemIndex_ = index;
    Changed("ItemIndex");
  }
  const bool textChanged = text != Text();
  TControl::SetText(text);
  SetSelection(caret, 0);
  if (textChanged) Change();
}

void TCustomComboBox::Refuse() {
  ++refusals_;
  Beep();
}

bool TCustomComboBox::UserTypeIntoEdit(std::string_view insert) {
  // Only EditCanModify refuses here; the combo box has no ReadOnly of its own and keeps no undo.
  if (!EditCanModify()) {
    Refuse();
    return false;
  }
  const int codePage = CodePage();
  std::string typed = FoldCase(insert, charCase_, codePage);
  // The same fitting as the edit's: limit 5, text "abcd" with "bc" selected leaves 3 bytes for the
  // insert.
  if (maxLength_ > 0) {
    const int available = maxLength_ - (Size(Text()) - SelLength());
    typed = FitBytes(typed, std::max(available, 0), codePage);
  }
  const bool whole = typed.size() == insert.size();
  if (!whole) Refuse();
  if (typed.empty() && !insert.empty()) return false;
  EditStep step = ReplaceSel(Text(), selection_, typed);
  ApplyTyped(step.text, step.caret);
  return whole;
}

bool TCustomComboBox::TypeText(std::string_view text) {
  if (!Enabled()) return false;
  bool all = true;
  const int codePage = CodePage();
  for (size_t i = 0; i < text.size(); ++i) {
    // Whole characters at a time, so a list-only box is checked after each one.
    const int bytes = static_cast<int>(CharLengthAt(text, i, codePage));
    if (HasEditPart()) {
      const int before = refusals_;
      for (int k = 0; k < bytes; ++k) PressChar(*this, text[i + k]);
      if (refusals_ != before) all = false;
    } else {
      for (int k = 0; k < bytes; ++k) PressChar(*this, text[i + k]);
      // Refused when no item begins with what was typed so far.
      if (itemIndex_ < 0 || !StartsText(text.substr(0, i + bytes), items_[itemIndex_])) all = false;
    }
    // Skips the character's remaining bytes; the loop's ++i then reaches the next character.
    i += bytes - 1;
  }
  return all;
}

TDialogCodes TCustomComboBox::WantedKeys() const {
  TDialogCodes codes{dcWantArrows, dcWantChars};
  // While the list is open Enter and Esc close it rather than the form.
  if (droppedDown_) codes.Include(dcWantAllKeys);
  return codes;
}

void TCustomComboBox::HandleKeyDown(uint16_t& key, TShiftState shift) {
  const bool alt = shift.Contains(ssAlt);
  // F4, or Alt with Up or Down, toggles the list; Alt+F4 is left alone.
  if ((key == VK_F4 && !alt) || (alt && (key == VK_DOWN || key == VK_UP))) {
    key = 0;
    SetDroppedDown(!droppedDown_);
    return;
  }
  if ((key == VK_RETURN || key == VK_ESCAPE) && droppedDown_) {
    key = 0;
    SetDroppedDown(false);
    return;
  }
  const int count = items_.Count();
  // A page is one less than DropDownCount: with 8, PageDown moves 7 items.
  const int page = dropDownCount_ - 1;
  // -2 means no movement key, because an empty list yields -1 for Down and End.
  int target = -2;
  switch (key) {
    // Up and Down from no item both go to item 0.
    case VK_UP: target = std::max(0, itemIndex_ - 1); break;
    case VK_DOWN: target = std::min(count - 1, itemIndex_ + 1); break;
    case VK_PRIOR: target = std::max(0, itemIndex_ - page); break;
    case VK_NEXT: target = std::min(count - 1, std::max(itemIndex_, 0) + page); break;
    // Home and End move through the list only without an edit part; with one they move the caret
    // further below.
    case VK_HOME: if (!HasEditPart()) target = 0; break;
    case VK_END: if (!HasEditPart()) target = count - 1; break;
    default: break;
  }
  if (target != -2) {
    key = 0;
    // Movement keys are consumed even on an empty list.
    if (count > 0) UserMoveSelection(target);
    return;
  }
  // A list-only box has no caret and no editing keys.
  if (!HasEditPart()) return;
  const int codePage = CodePage();
  if (EditPartClipboardKey(key, shift)) {
    key = 0;
    return;
  }
  if (key == VK_DELETE && !shift.Contains(ssShift)) {
    key = 0;
    EditStep step;
    // A refused Delete in the edit part does not beep.
    if (DeleteStep(Text(), selection_, true, codePage, step) && EditCanModify()) {
      ApplyTyped(step.text, step.caret);
    }
    return;
  }
  const int caret = CaretAfterKey(Text(), selection_, key, shift, codePage);
  if (caret < 0) return;
  key = 0;
  const int anchor = shift.Contains(ssShift) ? selection_.Anchor() : caret;
  const int oldStart = SelStart();
  const int oldLength = SelLength();
  selection_.Set(anchor, caret);
  if (SelStart() != oldStart) Changed("SelStart");
  if (SelLength() != oldLength) Changed("SelLength");
}

bool TCustomComboBox::EditPartClipboardKey(uint16_t key, TShiftState shift) {
  const EditingKey what = EditingKeyOf(key, shift);
  // The edit part keeps no undo.
  if (what == EditingKey::kNone || what == EditingKey::kUndo) return false;
  if (what == EditingKey::kSelectAll) {
    SetSelection(0, Size(Text()));
    return true;
  }
  if (what == EditingKey::kPaste) {
    const std::string text = WideToAnsi(CurrentPlatform().ClipboardText(), CodePage());
    // Only the clipboard's first line is typed, through the same fitting and case folding as typed
    // text.
    if (!text.empty()) UserTypeIntoEdit(text.substr(0, text.find_first_of("\r\n")));
    return true;
  }
  // Copy and Cut with no selection are consumed and do nothing.
  if (SelLength() == 0) return true;
  const std::string selected = Text().substr(SelStart(), SelLength());
  if (what == EditingKey::kCut) {
    if (!EditCanModify()) {
      Refuse();
      return true;
    }
    EditStep step = ReplaceSel(Text(), selection_, "");
    ApplyTyped(step.text, step.caret);
  }
  // Copy and an allowed Cut both put the selected text on the clipboard, taken before the cut
  // changed Text.
  CurrentPlatform().SetClipboardText(AnsiToWide(selected, CodePage()));
  return true;
}

void TCustomComboBox::HandleKeyPress(char& key) {
  const auto c = static_cast<unsigned char>(key);
  std::string typed;
  if (!HasEditPart()) {
    // Without an edit part the typed characters look for an item.
    if (c < 0x20) return;
    key = 0;
    std::string prefix;
    // A held lead byte waits for its trail byte; keys on an empty list are swallowed.
    if (!typeAhead_.Add(static_cast<char>(c), CodePage(), prefix) || items_.Count() == 0) return;
    // The search starts from the chosen item, so pressing the same letter again and again cycles
    // through the items that start with it.
    const int index = FindByPrefix(items_, itemIndex_, prefix, CodePage());
    if (index >= 0) UserMoveSelection(index);
    return;
  }
  // The byte after a held lead byte is typed with it as one character.
  if (pendingLead_ >= 0) {
    typed = {static_cast<char>(pendingLead_), key};
    pendingLead_ = -1;
  } else if (c == '\b') {
    if (!HasEditPart()) return;
    key = 0;
    EditStep step;
    if (DeleteStep(Text(), selection_, false, CodePage(), step) && EditCanModify()) {
      ApplyTyped(step.text, step.caret);
    }
    return;
  } else if (c < 0x20) {
    return;
  } else if (IsLeadByte(c, CodePage())) {
    key = 0;
    pendingLead_ = c;
    return;
  } else {
    typed = std::string(1, static_cast<char>(c));
  }
  key = 0;
  UserTypeIntoEdit(typed);
}

// ---- TComboBox -------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TComboBox, TCustomComboBox);

void TComboBox::DefineProperties(PropertyBuilder<TComboBox>& p) {
  // TComboBox publishes Text and ItemIndex on top of the inherited properties.
  p.Text("Text", &TComboBox::Text, &TComboBox::SetText)
      .Integer("ItemIndex", &TComboBox::ItemIndex, &TComboBox::SetItemIndex);
}

TComboBox::TComboBox(TComponent* owner) : TCustomComboBox(owner) {}

// ---- TCustomListBox -------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TCustomListBox, TWinControl);

void TCustomListBox::DefineProperties(PropertyBuilder<TCustomListBox>& p) {
  p.Strings("Items", &TCustomListBox::Items, &TCustomListBox::SetItems)
      .Bool("MultiSelect", &TCustomListBox::MultiSelect, &TCustomListBox::SetMultiSelect)
      .Bool("ExtendedSelect", &TCustomListBox::ExtendedSelect, &TCustomListBox::SetExtendedSelect)
      .Bool("Sorted", &TCustomListBox::Sorted, &TCustomListBox::SetSorted)
      .Enum("Style", kListBoxStyleInfo, &TCustomListBox::Style, &TCustomListBox::SetStyle)
      .Integer("ItemHeight", &TCustomListBox::ItemHeight, &TCustomListBox::SetItemHeight)
      .Text("ImeName", &TCustomListBox::ImeName, &TCustomListBox::SetImeName)
      .Event("OnDrawItem", &TCustomListBox::OnDrawItem);
}

TCustomListBox::TCustomListBox(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
}

TCustomListBox::~TCustomListBox() = default;

void TCustomListBox::CheckIndex(int index) const {
  if (index < 0 || index >= items_.Count()) throw IndexError(index);
}

void TCustomListBox::SortItems() {
  std::vector<int> order = SortOrder(items_);
  items_ = Reordered(items_, order);
  // selected_ and objects_ run parallel to items_ and move with them; the focused item and the
  // anchor follow their items too.
  Reorder(selected_, order);
  Reorder(objects_, order);
  itemIndex_ = NewIndexOf(order, itemIndex_);
  anchor_ = NewIndexOf(order, anchor_);
}

void TCustomListBox::SetItems(const TStringList& items) {
  const int oldIndex = itemIndex_;
  const std::vector<bool> oldSelected = selected_;
  items_ = items;
  // Flags and objects are kept by position, not by text: items past the old count start unselected
  // with no object, and items cut off lose theirs.
  selected_.resize(items_.Count(), false);
  objects_.resize(items_.Count());
  // Indices past the new end are cleared, and the top index moves back to the last item.
  if (itemIndex_ >= items_.Count()) itemIndex_ = -1;
  if (topIndex_ >= items_.Count()) topIndex_ = std::max(0, items_.Count() - 1);
  if (anchor_ >= items_.Count()) anchor_ = -1;
  if (sorted_) SortItems();
  Changed("Items");
  if (itemIndex_ != oldIndex) Changed("ItemIndex");
  // Selected is announced when the focused item or any flag changed.
  if (itemIndex_ != oldIndex || selected_ != oldSelected) Changed("Selected");
}

int TCustomListBox::AddItem(const std::string& item) {
  const int pos = sorted_ ? SortedInsertPos(items_, item) : items_.Count();
  items_.Insert(pos, item);
  // The new item starts unselected with no object; the anchor and the focused item at or after pos
  // move down with their items.
  selected_.insert(selected_.begin() + pos, false);
  objects_.insert(objects_.begin() + pos, nullptr);
  if (anchor_ >= pos) ++anchor_;
  Changed("Items");
  if (itemIndex_ >= pos) {
    ++itemIndex_;
    Changed("ItemIndex");
  }
  return pos;
}

void TCustomListBox::DeleteItem(int index) {
  CheckIndex(index);
  // Read before the delete, since Selected checks the index against the present items.
  const bool wasSelected = Selected(index);
  items_.Delete(index);
  selected_.erase(selected_.begin() + index);
  objects_.erase(objects_.begin() + index);
  if (topIndex_ >= items_.Count()) topIndex_ = std::max(0, items_.Count() - 1);
  if (anchor_ == index) anchor_ = -1;
  if (anchor_ > index) --anchor_;
  Changed("Items");
  // Deleting the focused item leaves none; deleting one before it moves the index up.
  if (index <= itemIndex_) {
    itemIndex_ = index == itemIndex_ ? -1 : itemIndex_ - 1;
    Changed("ItemIndex");
  }
  if (wasSelected) Changed("Selected");
}

void TCustomListBox::MoveItem(int from, int to) {
  CheckIndex(from);
  CheckIndex(to);
  if (from == to) return;
  // The new order as SortItems takes it: position i holds old item order[i].
  std::vector<int> order(items_.Count());
  std::iota(order.begin(), order.end(), 0);
  order.erase(order.begin() + from);
  // Remove from, then insert it at to: with 4 items, from 0 to 2 gives order 1, 2, 0, 3.
  order.insert(order.begin() + to, from);
  items_ = Reordered(items_, order);
  Reorder(selected_, order);
  Reorder(objects_, order);
  const int oldIndex = itemIndex_;
  itemIndex_ = NewIndexOf(order, itemIndex_);
  anchor_ = NewIndexOf(order, anchor_);
  Changed("Items");
  // Flags move with their items, so Selected is not announced.
  if (itemIndex_ != oldIndex) Changed("ItemIndex");
}

TObject* TCustomListBox::ItemObject(int index) const {
  CheckIndex(index);
  // The list owns the object; the pointer stays valid until the list drops or replaces it.
  return objects_[index].get();
}

void TCustomListBox::SetItemObject(int index, std::unique_ptr<TObject> object) {
  CheckIndex(index);
  // Any previous object of the item is destroyed here.
  objects_[index] = std::move(object);
}

void TCustomListBox::SetTopIndex(int index) {
  // Clamped to the items, 0 for an empty list; it only records which item Paint draws first.
  index = std::clamp(index, 0, std::max(0, items_.Count() - 1));
  if (index == topIndex_) return;
  topIndex_ = index;
  Changed("TopIndex");
}

TRect TCustomListBox::ItemRect(int index) const {
  CheckIndex(index);
  // Rows are itemHeight_ tall from topIndex_, so an item above the top gets a negative Top.
  return Bounds(0, (index - topIndex_) * itemHeight_, ClientWidth(), itemHeight_);
}

int TCustomListBox::ItemAtPos(TPoint point) const {
  if (point.X < 0 || point.X >= ClientWidth() || point.Y < 0 || point.Y >= ClientHeight()) return -1;
  // The row under the point counted from topIndex_: item height 16, top 5 and y 40 give item 7.
  const int index = topIndex_ + point.Y / itemHeight_;
  return index < items_.Count() ? index : -1;
}

TCanvas& TCustomListBox::Canvas() {
  // Inside Paint this is the canvas being painted; otherwise a recording canvas carrying the
  // list's font, made on first use.
  if (paintCanvas_ != nullptr) return *paintCanvas_;
  if (!measureCanvas_) measureCanvas_ = std::make_unique<TRecordingCanvas>();
  measureCanvas_->Font().Assign(*Font());
  return *measureCanvas_;
}

void TCustomListBox::Paint(TCanvas& canvas) {
  paintCanvas_ = &canvas;
  // Restore clears paintCanvas_ when Paint ends, also on a throw from OnDrawItem, so later
  // Canvas() calls get the recording canvas again.
  struct Restore {
    TCanvas*& slot;
    ~Restore() { slot = nullptr; }
  } restore{paintCanvas_};
  for (int index = topIndex_; index < items_.Count(); ++index) {
    const TRect rect = ItemRect(index);
    // Stops at the first row that starts below the client area.
    if (rect.Top >= ClientHeight()) break;
    TOwnerDrawState state;
    if (Selected(index)) state.Include(odSelected);
    if (index == itemIndex_ && Focused(this)) state.Include(odFocused);
    // Font and brush are reset for each row, so changes one row makes to the canvas do not carry
    // into the next.
    canvas.Font().Assign(*Font());
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(state.Contains(odSelected) ? clHighlight : Color());
    if (state.Contains(odSelected)) canvas.Font().SetColor(clHighlightText);
    canvas.FillRect(rect);
    DrawItem(canvas, index, rect, state);
  }
}

void TCustomListBox::DrawItem(TCanvas& canvas, int index, const TRect& rect, TOwnerDrawState state) {
  // The standard style always draws the text itself, even with OnDrawItem set.
  if (style_ != lbStandard && OnDrawItem) {
    OnDrawItem(this, index, rect, state);
    return;
  }
  // The text starts 2 pixels in from the row's left edge, clipped to the row.
  canvas.TextRect(rect, rect.Left + 2, rect.Top, items_[index]);
}

void TCustomListBox::MouseDown(TShiftState shift, int x, int y) {
  // A press that names no button counts as the left button.
  const bool left = shift.Contains(ssLeft) || !(shift.Contains(ssRight) || shift.Contains(ssMiddle));
  const int index = ItemAtPos({x, y});
  if (left && index >= 0 && Enabled()) SelectItem(index, shift);
  TWinControl::MouseDown(shift, x, y);
}

void TCustomListBox::ScrollToItemIndex() {
  if (itemIndex_ < 0) return;
  // Rows in sight, at least 1: client height 100 with item height 16 gives 6, so item 10 with top
  // 0 scrolls the top to 5.
  const int inSight = std::max(1, ClientHeight() / itemHeight_);
  if (itemIndex_ < topIndex_) SetTopIndex(itemIndex_);
  if (itemIndex_ >= topIndex_ + inSight) SetTopIndex(itemIndex_ - inSight + 1);
}

void TCustomListBox::SetItemIndex(int itemIndex) {
  if (itemIndex != -1) CheckIndex(itemIndex);
  if (itemIndex == itemIndex_) return;
  itemIndex_ = itemIndex;
  ScrollToItemIndex();
  Changed("ItemIndex");
  // In single selection the focused item is the selection, so Selected changes with it.
  if (!multiSelect_) Changed("Selected");
}

void TCustomListBox::SetMultiSelect(bool multiSelect) {
  if (multiSelect == multiSelect_) return;
  multiSelect_ = multiSelect;
  // Switching mode clears every flag; entering multi-select keeps the focused item selected.
  std::fill(selected_.begin(), selected_.end(), false);
  if (multiSelect_ && itemIndex_ >= 0) selected_[itemIndex_] = true;
  Changed("MultiSelect");
  Changed("Selected");
}

void TCustomListBox::SetExtendedSelect(bool extendedSelect) {
  if (extendedSelect == extendedSelect_) return;
  extendedSelect_ = extendedSelect;
  Changed("ExtendedSelect");
}

bool TCustomListBox::Selected(int index) const {
  CheckIndex(index);
  // Single selection keeps no flags: the focused item is the one selected.
  return multiSelect_ ? static_cast<bool>(selected_[index]) : index == itemIndex_;
}

void TCustomListBox::SetSelected(int index, bool selected) {
  CheckIndex(index);
  // Single selection goes through the item index: selecting focuses the item, deselecting clears
  // the focus only when it is that item.
  if (!multiSelect_) {
    if (selected) {
      SetItemIndex(index);
    } else if (itemIndex_ == index) {
      SetItemIndex(-1);
    }
    return;
  }
  if (selected_[index] == selected) return;
  selected_[index] = selected;
  Changed("Selected");
}

int TCustomListBox::SelCount() const {
  // -1 in single selection, where no flags are counted.
  if (!multiSelect_) return -1;
  return static_cast<int>(std::count(selected_.begin(), selected_.end(), true));
}

void TCustomListBox::ClearSelection() {
  if (!multiSelect_) {
    SetItemIndex(-1);
    return;
  }
  if (SelCount() == 0) return;
  std::fill(selected_.begin(), selected_.end(), false);
  Changed("Selected");
}

void TCustomListBox::SelectAll() {
  // Nothing happens in single selection or when every item is already selected.
  if (!multiSelect_ || SelCount() == Count()) return;
  std::fill(selected_.begin(), selected_.end(), true);
  Changed("Selected");
}

void TCustomListBox::SetSorted(bool sorted) {
  if (sorted == sorted_) return;
  sorted_ = sorted;
  Changed("Sorted");
  if (!sorted_) return;
  const TStringList before = items_;
  const int oldIndex = itemIndex_;
  SortItems();
  if (!(items_ == before)) Changed("Items");
  if (itemIndex_ != oldIndex) Changed("ItemIndex");
}

void TCustomListBox::SetStyle(TListBoxStyle style) {
  if (style == style_) return;
  style_ = style;
  Changed("Style");
}

void TCustomListBox::SetItemHeight(int itemHeight) {
  if (itemHeight < 1) throw EPropertyError("ItemHeight must be at least 1 (" + std::to_string(itemHeight) + ")");
  if (itemHeight == itemHeight_) return;
  itemHeight_ = itemHeight;
  Changed("ItemHeight");
}

void TCustomListBox::SetImeName(const std::string& imeName) {
  if (imeName == imeName_) return;
  imeName_ = imeName;
  Changed("ImeName");
}

void TCustomListBox::ClickItem(int index, TShiftState shift) {
  CheckIndex(index);
  // A disabled list ignores the click without throwing, but a bad index still throws first.
  if (!Enabled()) return;
  SelectItem(index, shift);
  TControl::Click();
}

void TCustomListBox::SelectItem(int index, TShiftState shift) {
  if (!multiSelect_) {
    SetItemIndex(index);
  } else {
    const std::vector<bool> before = selected_;
    // Without extended select every click toggles its item, as Ctrl-click does with it; the
    // toggled item becomes the anchor.
    if (!extendedSelect_ || shift.Contains(ssCtrl)) {
      selected_[index] = !selected_[index];
      anchor_ = index;
    } else if (shift.Contains(ssShift) && anchor_ >= 0) {
      std::fill(selected_.begin(), selected_.end(), false);
      for (int i = std::min(anchor_, index); i <= std::max(anchor_, index); ++i) selected_[i] = true;
    } else {
      std::fill(selected_.begin(), selected_.end(), false);
      selected_[index] = true;
      anchor_ = index;
    }
    // The clicked item also takes the focus and is scrolled into sight.
    if (index != itemIndex_) {
      itemIndex_ = index;
      ScrollToItemIndex();
      Changed("ItemIndex");
    }
    if (selected_ != before) Changed("Selected");
  }
}

void TCustomListBox::MoveFocus(int index, TShiftState shift) {
  if (index == itemIndex_) return;
  if (!multiSelect_) {
    SetItemIndex(index);
    TControl::Click();
    return;
  }
  if (!extendedSelect_) {
    // A plain multi-select list moves only the focus rectangle.
    itemIndex_ = index;
    ScrollToItemIndex();
    Changed("ItemIndex");
    return;
  }
  // With extended select a key acts as a click, Shift extending from the anchor and every other
  // modifier dropped, so Ctrl with an arrow selects like a plain arrow.
  ClickItem(index, shift.Contains(ssShift) ? TShiftState{ssShift} : TShiftState{});
}

TDialogCodes TCustomListBox::WantedKeys() const { return {dcWantArrows, dcWantChars}; }

void TCustomListBox::HandleKeyDown(uint16_t& key, TShiftState shift) {
  const int count = items_.Count();
  // A page is one row less than the control's height holds, at least 1: height 97 with item height
  // 16 gives 5.
  const int page = std::max(1, Height() / itemHeight_ - 1);
  int target = -1;
  switch (key) {
    // With no focused item Up and Down go to the first item, and PageUp from none gives 0.
    case VK_UP: target = itemIndex_ < 0 ? 0 : std::max(0, itemIndex_ - 1); break;
    case VK_DOWN: target = itemIndex_ < 0 ? 0 : std::min(count - 1, itemIndex_ + 1); break;
    case VK_PRIOR: target = std::max(0, itemIndex_ - page); break;
    case VK_NEXT: target = std::min(count - 1, std::max(itemIndex_, 0) + page); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    // Other keys are left unconsumed.
    default: return;
  }
  key = 0;
  if (count > 0) MoveFocus(target, shift);
}

void TCustomListBox::HandleKeyPress(char& key) {
  // Control characters are left for the form.
  if (static_cast<unsigned char>(key) < 0x20) return;
  const char typed = key;
  key = 0;
  if (items_.Count() == 0) return;
  // Space toggles the focused item in multi-select, as a Ctrl-click would.
  if (typed == ' ' && multiSelect_) {
    if (itemIndex_ >= 0) ClickItem(itemIndex_, TShiftState{ssCtrl});
    return;
  }
  // The code page of the list's texts is its font's.
  const int codePage = CodePageOfCharset(Font()->Charset());
  std::string prefix;
  // A held lead byte finds nothing yet.
  if (!typeAhead_.Add(typed, codePage, prefix)) return;
  const int index = FindByPrefix(items_, itemIndex_, prefix, codePage);
  if (index >= 0) MoveFocus(index, {});
}

// ---- TListBox ---------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TListBox, TCustomListBox);

void TListBox::DefineProperties(PropertyBuilder<TListBox>& p) {
  p.Integer("ItemIndex", &TListBox::ItemIndex, &TListBox::SetItemIndex);
}

TListBox::TListBox(TComponent* owner) : TCustomListBox(owner) {}

// ---- TCustomCheckBox ---------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TCustomCheckBox, TWinControl);

void TCustomCheckBox::DefineProperties(PropertyBuilder<TCustomCheckBox>& p) {
  p.Text("Caption", &TCustomCheckBox::Caption, &TCustomCheckBox::SetCaption)
      .Enum("Alignment", kLeftRightInfo, &TCustomCheckBox::Alignment, &TCustomCheckBox::SetAlignment)
      .Bool("AllowGrayed", &TCustomCheckBox::AllowGrayed, &TCustomCheckBox::SetAllowGrayed);
}

TCustomCheckBox::TCustomCheckBox(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 97, 17);
  SetColor(clBtnFace);
  SetTabStop(true);
}

void TCustomCheckBox::SetState(TCheckBoxState state) {
  if (state == state_) return;
  const bool wasChecked = Checked();
  state_ = state;
  Changed("State");
  // Checked is announced only when Checked() differs from before the change.
  if (Checked() != wasChecked) Changed("Checked");
  // Every state change calls TControl::Click unless clicks are disabled, so setting State from
  // code clicks too.
  if (!ClicksDisabled()) TControl::Click();
}

void TCustomCheckBox::SetAllowGrayed(bool allowGrayed) {
  if (allowGrayed == allowGrayed_) return;
  allowGrayed_ = allowGrayed;
  Changed("AllowGrayed");
}

void TCustomCheckBox::SetAlignment(TAlignment alignment) {
  // taCenter throws before the equality check, so it is refused every time.
  if (alignment == taCenter) throw EPropertyError("A check box puts its caption left or right, not centred");
  if (alignment == alignment_) return;
  alignment_ = alignment;
  Changed("Alignment");
}

void TCustomCheckBox::Toggle() {
  switch (state_) {
    // The cycle is unchecked, grayed when AllowGrayed, checked, then unchecked again.
    case cbUnchecked: SetState(allowGrayed_ ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

void TCustomCheckBox::Click() {
  // The click handler runs from SetState through the toggle, and only when CanToggle allows it.
  if (CanToggle()) Toggle();
}

void TCustomCheckBox::HandleKeyPress(char& key) {
  if (key != ' ') return;
  key = 0;
  Click();
}

// ---- TCheckBox ----------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TCheckBox, TCustomCheckBox);

void TCheckBox::DefineProperties(PropertyBuilder<TCheckBox>& p) {
  p.Bool("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked)
      .Enum("State", kCheckBoxStateInfo, &TCheckBox::State, &TCheckBox::SetState);
}

TCheckBox::TCheckBox(TComponent* owner) : TCustomCheckBox(owner) {}

// ---- TRadioButton -------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TRadioButton, TWinControl);

void TRadioButton::DefineProperties(PropertyBuilder<TRadioButton>& p) {
  p.Text("Caption", &TRadioButton::Caption, &TRadioButton::SetCaption)
      .Enum("Alignment", kLeftRightInfo, &TRadioButton::Alignment, &TRadioButton::SetAlignment)
      .Bool("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked);
}

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 113, 17);
  SetColor(clBtnFace);
}

void TRadioButton::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  Changed("Checked");
  // Only the checked button stays a tab stop.
  SetTabStop(checked);
  if (!checked) return;
  // Every other radio button with the same parent is unchecked; those calls return at the !checked
  // test and click nothing.
  if (Parent() != nullptr) {
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
      auto* sibling = dynamic_cast<TRadioButton*>(Parent()->Controls(i));
      if (sibling != nullptr && sibling != this) sibling->SetChecked(false);
    }
  }
  // The click comes after the other buttons are cleared.
  TControl::Click();
}

void TRadioButton::SetAlignment(TAlignment alignment) {
  if (alignment == taCenter) throw EPropertyError("A radio button puts its caption left or right, not centred");
  if (alignment == alignment_) return;
  alignment_ = alignment;
  Changed("Alignment");
}

// Clicking an already checked button returns early in SetChecked and calls no click handler.
void TRadioButton::Click() { SetChecked(true); }

void TRadioButton::HandleKeyPress(char& key) {
  if (key != ' ') return;
  key = 0;
  Click();
}

// ---- TButton -------------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TButton, TWinControl);

void TButton::DefineProperties(PropertyBuilder<TButton>& p) {
  p.Text("Caption", &TButton::Caption, &TButton::SetCaption)
      .Integer("ModalResult", &TButton::ModalResult, &TButton::SetModalResult, &kModalResultIdents)
      .Bool("Default", &TButton::Default, &TButton::SetDefault)
      .Bool("Cancel", &TButton::Cancel, &TButton::SetCancel);
}

TButton::TButton(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 75, 25);
  SetColor(clBtnFace);
  SetTabStop(true);
}

void TButton::SetModalResult(int modalResult) {
  if (modalResult == modalResult_) return;
  modalResult_ = modalResult;
  Changed("ModalResult");
}

void TButton::SetDefault(bool isDefault) {
  if (isDefault == default_) return;
  default_ = isDefault;
  Changed("Default");
}

void TButton::SetCancel(bool cancel) {
  if (cancel == cancel_) return;
  cancel_ = cancel;
  Changed("Cancel");
}

void TButton::Click() {
  if (modalResult_ != kModalNone) {
    // The nearest enclosing IModalWindow receives the result; with kModalNone nothing is set, and
    // the click handler runs either way.
    for (TWinControl* p = Parent(); p != nullptr; p = p->Parent()) {
      if (auto* window = dynamic_cast<IModalWindow*>(p)) {
        window->SetModalResult(modalResult_);
        break;
      }
    }
  }
  TControl::Click();
}

void TButton::HandleKeyPress(char& key) {
  if (key != ' ') return;
  key = 0;
  Click();
}

// ---- TGroupBox -----------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TGroupBox, TWinControl);

void TGroupBox::DefineProperties(PropertyBuilder<TGroupBox>& p) {
  p.Text("Caption", &TGroupBox::Caption, &TGroupBox::SetCaption);
}

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 185, 105);
  SetColor(clBtnFace);
}

// ---- TControlScrollBar / TScrollBox --------------------------------------------------------

PELLOR_DEFINE_CLASS(TControlScrollBar, TPersistent);

void TControlScrollBar::DefineProperties(PropertyBuilder<TControlScrollBar>& p) {
  p.Integer("Range", &TControlScrollBar::Range, &TControlScrollBar::SetRange)
      .Integer("Position", &TControlScrollBar::Position, &TControlScrollBar::SetPosition)
      .Bool("Visible", &TControlScrollBar::Visible, &TControlScrollBar::SetVisible)
      .Integer("Increment", &TControlScrollBar::Increment, &TControlScrollBar::SetIncrement);
}

// scrolled receives each move in pixels, clientExtent gives the visible extent along the bar, and
// changed is told of every property change.
TControlScrollBar::TControlScrollBar(std::function<void(int)> scrolled, std::function<int()> clientExtent,
                                     std::function<void()> changed)
    : scrolled_(std::move(scrolled)), clientExtent_(std::move(clientExtent)), changed_(std::move(changed)) {}

void TControlScrollBar::SetRange(int range) {
  // Negative ranges become 0, and the position is clamped again against the new range.
  range = std::max(range, 0);
  if (range == range_) return;
  range_ = range;
  changed_();
  SetPosition(position_);
}

void TControlScrollBar::SetPosition(int position) {
  // The position runs from 0 to the range less the visible extent: range 500 over a 200-pixel
  // client allows 0 to 300.
  position = std::clamp(position, 0, std::max(0, range_ - clientExtent_()));
  if (position == position_) return;
  // delta is old minus new, so scrolling down by 30 moves the children up by 30.
  const int delta = position_ - position;
  position_ = position;
  scrolled_(delta);
  changed_();
}

void TControlScrollBar::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  changed_();
}

void TControlScrollBar::SetIncrement(int increment) {
  if (increment < 1) throw EPropertyError("Increment must be at least 1 (" + std::to_string(increment) + ")");
  if (increment == increment_) return;
  increment_ = increment;
  changed_();
}

void TControlScrollBar::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TControlScrollBar*>(&source);
  if (other == nullptr) {
    // A source that is no scroll bar goes to the base class.
    TPersistent::Assign(source);
    return;
  }
  SetVisible(other->visible_);
  SetIncrement(other->increment_);
  // Range goes before Position, so the copied position is clamped against the copied range.
  SetRange(other->range_);
  SetPosition(other->position_);
}

PELLOR_DEFINE_CLASS(TScrollBox, TWinControl);

void TScrollBox::DefineProperties(PropertyBuilder<TScrollBox>& p) {
  p.Object("HorzScrollBar", &TScrollBox::HorzScrollBar).Object("VertScrollBar", &TScrollBox::VertScrollBar);
}

TScrollBox::TScrollBox(TComponent* owner)
    : TWinControl(owner),
      horz_(std::make_unique<TControlScrollBar>([this](int delta) { ScrollChildren(delta, 0); },
                                                [this] { return ClientWidth(); },
                                                [this] { Changed("HorzScrollBar"); })),
      vert_(std::make_unique<TControlScrollBar>([this](int delta) { ScrollChildren(0, delta); },
                                                [this] { return ClientHeight(); },
                                                [this] { Changed("VertScrollBar"); })) {
  // Each bar moves the children along its own axis, measures against the client width or height,
  // and announces changes under its property name.
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
}

void TScrollBox::ScrollChildren(int dx, int dy) {
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* child = Controls(i);
    // Aligned children are placed by the alignment, not by the scrolling.
    if (child->Align() != alNone) continue;
    // Only positions move; sizes stay.
    child->SetBounds(child->Left() + dx, child->Top() + dy, child->Width(), child->Height());
  }
}

}  // namespace pellor
