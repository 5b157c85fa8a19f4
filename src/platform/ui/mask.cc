/*
 * Adds an edit mask to TCustomEdit. While masked, EditText holds the formatted text with one byte
 * per mask position, and Text is the value extracted from it. Typing, Delete, Backspace, paste and
 * deleting a selection rewrite positions in place through the mask and ApplyEdit, instead of
 * inserting or removing characters. Without a mask, each of these paths forwards to TCustomEdit.
 * The mask is built for the control's code page and rebuilt when the font changes that code page.
 */
#include "platform/ui/mask.h"

#include <algorithm>

#include "platform/rtl/codepage.h"
#include "platform/ui/platform.h"

namespace pellor {

PELLOR_DEFINE_CLASS(TCustomMaskEdit, TCustomEdit);

TCustomMaskEdit::TCustomMaskEdit(TComponent* owner) : TCustomEdit(owner) {}

void TCustomMaskEdit::SetEditMask(const std::string& mask) {
  if (mask == maskText_) return;
  // The value is read through the old mask before switching, then reformatted with the new one.
  // Modified is restored afterwards, so changing the mask does not count as a user edit.
  const std::string value = Text();
  maskText_ = mask;
  maskCodePage_ = CodePage();
  mask_ = pellor::EditMask(mask, maskCodePage_);
  Changed("EditMask");
  const bool modified = Modified();
  if (IsMasked()) {
    const std::string shown = mask_.FormatValue(value);
    if (shown != EditText()) ApplyEdit(shown, 0, 0, false);
  } else if (value != EditText()) {
    ApplyEdit(value, 0, 0, false);
  }
  SetModified(modified);
}

void TCustomMaskEdit::FontChanged() {
  // Double-byte literals of the mask are read in the font's code page.
  if (!maskText_.empty() && CodePage() != maskCodePage_) {
    maskCodePage_ = CodePage();
    mask_ = pellor::EditMask(maskText_, maskCodePage_);
  }
}

void TCustomMaskEdit::SetEditText(const std::string& editText) {
  std::string shown = editText;
  // A text of exactly the mask's length is taken as already formatted; any other length is
  // extracted and reformatted.
  if (IsMasked() && shown.size() != mask_.Length()) shown = mask_.FormatValue(mask_.ExtractValue(shown));
  if (shown == EditText()) return;
  ApplyEdit(shown, 0, 0, false);
}

std::string TCustomMaskEdit::Text() const {
  return IsMasked() ? mask_.ExtractValue(EditText()) : EditText();
}

void TCustomMaskEdit::SetText(const std::string& value) {
  if (!IsMasked()) {
    TCustomEdit::SetText(value);
    return;
  }
  // Drops a pending trail-byte skip, so the next key press after the program sets the text is not
  // swallowed.
  skipTrail_ = false;
  const std::string shown = mask_.FormatValue(value);
  if (shown == EditText()) return;
  // A value set by the program leaves the edit unmodified.
  SetModified(false);
  ApplyEdit(shown, 0, 0, false);
}

void TCustomMaskEdit::ValidateEdit() {
  // Checks only masked, modified, incomplete text. On EDBEditError the caret moves to the error
  // position, clamped to the text length, and the error is rethrown.
  if (!IsMasked() || !Modified() || mask_.IsComplete(EditText())) return;
  try {
    mask_.Validate(EditText());
  } catch (const EDBEditError& error) {
    const int at = static_cast<int>(std::min(error.Position(), EditText().size()));
    ApplyEdit(EditText(), at, at, false);
    throw;
  }
}

bool TCustomMaskEdit::UserMayEdit() {
  if (ReadOnly() || !EditCanModify()) {
    Refuse();
    return false;
  }
  return true;
}

// Blanks the editable positions inside the selection and keeps literals; the end is clamped to the
// text length.
std::string TCustomMaskEdit::ClearedSelection() const {
  std::string text = EditText();
  const size_t end = std::min(text.size(), static_cast<size_t>(SelStart() + SelLength()));
  for (size_t i = SelStart(); i < end; ++i) {
    if (!mask_.At(i).IsLiteral()) text[i] = mask_.Blank();
  }
  return text;
}

void TCustomMaskEdit::HandleKeyDown(uint16_t& key, TShiftState shift) {
  // Only an unshifted Delete is handled here; Shift+Delete goes to the base edit.
  if (!IsMasked() || key != VK_DELETE || shift.Contains(ssShift)) {
    TCustomEdit::HandleKeyDown(key, shift);
    return;
  }
  // Delete unfills positions; nothing moves, as the mask holds every position.
  key = 0;
  std::string text;
  if (SelLength() > 0) {
    text = ClearedSelection();
  } else {
    const size_t at = SelStart();
    // The key is already zeroed, so on a literal or past the end the form still treats it as used.
    if (at >= mask_.Length() || mask_.At(at).IsLiteral()) return;
    text = EditText();
    text[at] = mask_.Blank();
  }
  // An unchanged text neither edits nor refuses.
  if (text == EditText() || !UserMayEdit()) return;
  ApplyEdit(text, SelStart(), SelStart(), true);
}

void TCustomMaskEdit::HandleKeyPress(char& key) {
  if (!IsMasked()) {
    TCustomEdit::HandleKeyPress(key);
    return;
  }
  const auto c = static_cast<unsigned char>(key);
  // After a lead byte was refused, the next press is its trail byte and is swallowed.
  if (skipTrail_) {
    skipTrail_ = false;
    key = 0;
    return;
  }
  // Control characters other than Backspace are left in key for the caller.
  if (c < 0x20 && c != '\b') return;
  key = 0;
  if (c == '\b') {
    std::string text;
    int caret = SelStart();
    if (SelLength() > 0) {
      text = ClearedSelection();
    } else {
      if (caret == 0) return;
      // Backspace blanks the nearest editable position before the caret and moves the caret there;
      // if there is none, nothing happens.
      const size_t at = mask_.PreviousEditable(caret - 1);
      if (at == std::string::npos) return;
      text = EditText();
      text[at] = mask_.Blank();
      caret = static_cast<int>(at);
    }
    if (!UserMayEdit()) return;
    ApplyEdit(text, caret, caret, true);
    return;
  }
  if (IsLeadByte(c, CodePage())) {
    // A mask position holds one byte: a double-byte character never fits.
    skipTrail_ = true;
    Refuse();
    return;
  }
  if (!UserMayEdit()) return;
  std::string text = SelLength() > 0 ? ClearedSelection() : EditText();
  size_t cursor = SelStart();
  // TypeChar writes the character at cursor and advances it. On false the text is left unapplied
  // and the key is refused.
  if (!mask_.TypeChar(text, cursor, static_cast<char>(c))) {
    Refuse();
    return;
  }
  const int caret = static_cast<int>(cursor);
  ApplyEdit(text, caret, caret, true);
}

void TCustomMaskEdit::PasteText(const std::string& text) {
  if (!IsMasked()) {
    TCustomEdit::PasteText(text);
    return;
  }
  if (!UserMayEdit()) return;
  std::string edited = SelLength() > 0 ? ClearedSelection() : EditText();
  size_t cursor = SelStart();
  const int codePage = CodePage();
  // Each character is typed in turn. A refused character calls Refuse but the loop goes on, and
  // whatever was accepted is applied.
  for (size_t i = 0; i < text.size(); i += CharLengthAt(text, i, codePage)) {
    // A mask position holds one byte: a double-byte character never fits.
    if (CharLengthAt(text, i, codePage) > 1 || !mask_.TypeChar(edited, cursor, text[i])) Refuse();
  }
  const int caret = static_cast<int>(cursor);
  ApplyEdit(edited, caret, caret, true);
}

bool TCustomMaskEdit::UserDeleteSelection() {
  if (!IsMasked()) return TCustomEdit::UserDeleteSelection();
  if (!UserMayEdit()) return false;
  // Deleting a selection blanks positions; nothing shifts.
  ApplyEdit(ClearedSelection(), SelStart(), SelStart(), true);
  return true;
}

PELLOR_DEFINE_CLASS(TMaskEdit, TCustomMaskEdit);

// The properties TMaskEdit exposes: the mask, the text through the mask, and the password
// character.
void TMaskEdit::DefineProperties(PropertyBuilder<TMaskEdit>& p) {
  p.Text("EditMask", &TMaskEdit::EditMask, &TMaskEdit::SetEditMask)
      .Text("Text", &TMaskEdit::Text, &TMaskEdit::SetText)
      .Char("PasswordChar", &TMaskEdit::PasswordChar, &TMaskEdit::SetPasswordChar);
}

TMaskEdit::TMaskEdit(TComponent* owner) : TCustomMaskEdit(owner) {}

}  // namespace pellor
