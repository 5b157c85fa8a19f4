/*
 * Shows this family's error box, and asks the owner form for a control's look-up window after
 * first moving the focus to that control.
 */
#include "module/controls/control_messages.h"

#include "platform/rtl/codepage.h"
#include "platform/ui/forms.h"
#include "platform/ui/platform.h"

namespace pevf {

void ShowErrorBox(const char* utf8Text) {
  pellor::MessageDialogRequest request;
  request.kind = pellor::DialogKind::kError;
  request.text = pellor::Cp936(utf8Text);
  request.buttons = {{"OK", "OK"}};
  request.defaultButton = "OK";
  pellor::CurrentPlatform().MessageDialog(request);
}

void RequestLookup(pellor::TWinControl* control, const pellor::TComponent* sender) {
  if (control->CanFocus()) pellor::FocusControl(control);
  // The focus is checked again after the attempt to move it, so a control that did not get the
  // focus sends no request.
  if (!pellor::Focused(control)) return;
  pellor::SendToOwnerForm(sender, LookupRequestMessage, 0, pellor::ComponentToParam(control));
}

}  // namespace pevf
