// Qt's keys in the control model's virtual-key numbering (keys.h), which is
// what forms, menus and programs compare against.
#ifndef PELLOR_GUI_QT_KEY_MAP_H_
#define PELLOR_GUI_QT_KEY_MAP_H_

#include <QKeyEvent>
#include <cstdint>

#include "platform/ui/keys.h"

namespace pellor::qt {

// The virtual key of a Qt key event; 0 for a key the model has no code for
// (a dead key, a modifier alone is VK_SHIFT / VK_CONTROL / VK_MENU).
uint16_t VirtualKeyOf(const QKeyEvent& event);
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers);
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

}  // namespace pellor::qt

#endif  // PELLOR_GUI_QT_KEY_MAP_H_
