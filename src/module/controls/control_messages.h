// What the controls of this family say to the user and to their form.
#ifndef PEVF_CONTROLS_CONTROL_MESSAGES_H_
#define PEVF_CONTROLS_CONTROL_MESSAGES_H_

#include <cstdint>

namespace pellor {
class TComponent;
class TWinControl;
}  // namespace pellor

namespace pevf {

// The message by which a control asks its owner form for the look-up window
// of a control: first parameter 0, second the control (ComponentToParam).
inline constexpr uint32_t LookupRequestMessage = 1034;

// An error box with an OK button; `utf8Text` is one of the built-in texts.
void ShowErrorBox(const char* utf8Text);

// Focuses `control` when it can take the focus and, if it has it then,
// sends LookupRequestMessage for it to the owner form of `sender` (the
// control itself, or the panel it belongs to).
void RequestLookup(pellor::TWinControl* control, const pellor::TComponent* sender);

}  // namespace pevf

#endif  // PEVF_CONTROLS_CONTROL_MESSAGES_H_
