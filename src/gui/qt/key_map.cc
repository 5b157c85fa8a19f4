/*
 * Turns Qt key events into the model's virtual-key codes and Qt modifiers and mouse buttons into
 * TShiftState. VirtualKeyOf tries keypad keys first when the keypad modifier is set. It then maps
 * letters, digits and function keys by offset within Qt's contiguous ranges, then searches two
 * tables, then checks shifted-digit symbols. A result of 0 means the key has no mapping.
 */
#include "gui/qt/key_map.h"

namespace pellor::qt {
namespace {

// Several Qt keys may share one virtual key, e.g. Tab and Backtab both give VK_TAB.
struct KeyPair {
  int qtKey;
  uint16_t vk;
};

// Searched in order and the first match wins. Backtab arrives for Shift+Tab and still maps to
// VK_TAB; Shift is reported separately through ShiftStateOf.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK},   {Qt::Key_Tab, VK_TAB},         {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},    {Qt::Key_Enter, VK_RETURN},    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},  {Qt::Key_Alt, VK_MENU},        {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPITAL}, {Qt::Key_Escape, VK_ESCAPE},   {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},     {Qt::Key_PageDown, VK_NEXT},   {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},        {Qt::Key_Left, VK_LEFT},       {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},      {Qt::Key_Down, VK_DOWN},       {Qt::Key_Print, VK_SNAPSHOT},
    {Qt::Key_Insert, VK_INSERT},    {Qt::Key_Delete, VK_DELETE},   {Qt::Key_Help, VK_HELP},
    {Qt::Key_Menu, VK_APPS},        {Qt::Key_NumLock, VK_NUMLOCK}, {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_Clear, VK_CLEAR},
};

// The main keyboard's punctuation keys the model names (US layout).
constexpr KeyPair kPunctuation[] = {
    {Qt::Key_Equal, VK_OEM_PLUS},    {Qt::Key_Plus, VK_OEM_PLUS},      {Qt::Key_Comma, VK_OEM_COMMA},
    {Qt::Key_Less, VK_OEM_COMMA},    {Qt::Key_Minus, VK_OEM_MINUS},    {Qt::Key_Underscore, VK_OEM_MINUS},
    {Qt::Key_Period, VK_OEM_PERIOD}, {Qt::Key_Greater, VK_OEM_PERIOD},
};

// A keypad digit maps by offset, e.g. Key_7 gives VK_NUMPAD0 + 7. Keys with no keypad meaning give
// 0, so the caller falls back to the main-keyboard mapping.
uint16_t KeypadKey(int key) {
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint16_t>(VK_NUMPAD0 + (key - Qt::Key_0));
  switch (key) {
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    case Qt::Key_Period: return VK_DECIMAL;
    case Qt::Key_Slash: return VK_DIVIDE;
    case Qt::Key_Enter: return VK_RETURN;
  }
  return 0;
}

}  // namespace

uint16_t VirtualKeyOf(const QKeyEvent& event) {
  const int key = event.key();
  // The keypad check runs first so that keypad plus and minus give VK_ADD and VK_SUBTRACT rather
  // than the punctuation table's OEM keys.
  if (event.modifiers().testFlag(Qt::KeypadModifier)) {
    if (uint16_t vk = KeypadKey(key)) return vk;
  }
  // Qt's letter codes are the uppercase ASCII letters, so a letter maps to its uppercase code
  // whether or not Shift is held.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint16_t>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint16_t>('0' + (key - Qt::Key_0));
  // F1 through F24 are contiguous in Qt, e.g. F5 gives VK_F1 + 4.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<uint16_t>(VK_F1 + (key - Qt::Key_F1));
  for (const KeyPair& pair : kKeys) {
    if (pair.qtKey == key) return pair.vk;
  }
  for (const KeyPair& pair : kPunctuation) {
    if (pair.qtKey == key) return pair.vk;
  }
  // Shifted digits of a US keyboard arrive as their symbols.
  static constexpr char kShiftedDigits[] = ")!@#$%^&*(";
  // Qt codes for these symbols equal their ASCII characters, so a character compare works; e.g.
  // '@' sits at index 2 and gives '2'.
  for (int digit = 0; digit < 10; ++digit) {
    if (key == kShiftedDigits[digit]) return static_cast<uint16_t>('0' + digit);
  }
  return 0;
}

// Only Shift, Control and Alt are carried over; other modifiers, such as the keypad flag, are
// dropped.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers) {
  TShiftState shift;
  if (modifiers.testFlag(Qt::ShiftModifier)) shift.Include(ssShift);
  if (modifiers.testFlag(Qt::ControlModifier)) shift.Include(ssCtrl);
  if (modifiers.testFlag(Qt::AltModifier)) shift.Include(ssAlt);
  return shift;
}

// The mouse overload adds the held buttons. MousePress passes Qt::LeftButton alone, so the pressed
// button is always included.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState shift = ShiftStateOf(modifiers);
  if (buttons.testFlag(Qt::LeftButton)) shift.Include(ssLeft);
  if (buttons.testFlag(Qt::RightButton)) shift.Include(ssRight);
  if (buttons.testFlag(Qt::MiddleButton)) shift.Include(ssMiddle);
  return shift;
}

}  // namespace pellor::qt
