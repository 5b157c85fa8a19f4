/*
 * Turns virtual keys into the characters a US layout types, and reads "&" accelerator marks in
 * captions. Captions are walked character by character with CharLengthAt, so a trail byte of a
 * double-byte character is never read as a mark.
 */
#include "platform/ui/keys.h"

#include "platform/rtl/codepage.h"

namespace pellor {

char KeyToChar(uint16_t key, TShiftState shift) {
  // Alt blocks every character. With Ctrl, a letter becomes its control code: Ctrl+'C' (0x43)
  // gives 3.
  if (shift.Contains(ssAlt)) return 0;
  const bool ctrl = shift.Contains(ssCtrl);
  const bool upper = shift.Contains(ssShift);
  if (key >= 'A' && key <= 'Z') {
    if (ctrl) return static_cast<char>(key - 'A' + 1);
    return static_cast<char>(upper ? key : key + ('a' - 'A'));
  }
  // Ctrl with anything but a letter types nothing.
  if (ctrl) return 0;
  if (key >= '0' && key <= '9') {
    // Indexed by the digit, so Shift+'1' gives kShifted[1], '!'.
    static constexpr char kShifted[] = ")!@#$%^&*(";
    return upper ? kShifted[key - '0'] : static_cast<char>(key);
  }
  // Number-pad digits ignore Shift: VK_NUMPAD7 gives '7'.
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return static_cast<char>('0' + (key - VK_NUMPAD0));
  switch (key) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return '\x1b';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case VK_OEM_PLUS: return upper ? '+' : '=';
    case VK_OEM_COMMA: return upper ? '<' : ',';
    case VK_OEM_MINUS: return upper ? '_' : '-';
    case VK_OEM_PERIOD: return upper ? '>' : '.';
    default: return 0;
  }
}

char AcceleratorOf(std::string_view caption) {
  for (size_t i = 0; i < caption.size(); i += CharLengthAt(caption, i, kCodePageAnyDoubleByte)) {
    if (caption[i] != '&' || i + 1 >= caption.size()) continue;
    const char next = caption[i + 1];
    if (next == '&') {
      ++i;  // "&&" is a plain "&"
      continue;
    }
    // Only an ASCII character can be an accelerator; a byte of 0x80 or more gives 0.
    if (static_cast<unsigned char>(next) >= 0x80) return 0;
    return next >= 'a' && next <= 'z' ? static_cast<char>(next - 'a' + 'A') : next;
  }
  return 0;
}

// A lone "&" at the very end is kept, since nothing follows it: "&&x" shows "&x", and "a&" shows
// "a&".
std::string ShownCaption(std::string_view caption) {
  std::string shown;
  for (size_t i = 0; i < caption.size();) {
    // A mark hides itself; the character after it shows, "&" included.
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    const size_t length = CharLengthAt(caption, i, kCodePageAnyDoubleByte);
    shown.append(caption.substr(i, length));
    i += length;
  }
  return shown;
}

}  // namespace pellor
