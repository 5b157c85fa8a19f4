// What the broker needs of the program form that owns it.
//
// The broker shows its messages in the form's name and font, starts look-up
// windows above the form's window, hands the user's field-group rights to
// them, and, while the form itself answers a look-up that another program
// opened, keeps the request in the form instead of sending it. That is all
// it knows of the form; the program form root implements this, and tests a
// small form of their own.
#ifndef PEVF_SESSION_BROKER_FORM_H_
#define PEVF_SESSION_BROKER_FORM_H_

#include <cstdint>
#include <string>

#include "platform/rtl/variant.h"
#include "platform/ui/platform.h"

namespace pevf {

// Where a look-up request of the form comes from (the form's LookupOrigin).
enum class TLookupPhase : uint8_t {
  kNone = 0,           // a key press or a control's message: the form asks itself
  kCollectParams = 1,  // another program's look-up window asks for its parameters
  kReturnValue = 2,    // that window hands back the chosen record
};

class IBrokerForm {
 public:
  // The form's caption, which the broker's dialogs take as theirs.
  virtual std::string Caption() const = 0;
  // The converter's interface conversion kind: 0 none, 1 Big5 to GB, 2 GB to
  // Big5, 3, 4 none (fonts only).
  virtual int DisplayConversionMode() const = 0;
  // The converter's code pages as texts: "936", "950" or "437".
  virtual std::string UICodePage() const = 0;
  virtual std::string SystemCodePage() const = 0;
  // The form's window handle, created when it has none yet.
  virtual pellor::WindowHandle WindowHandle() = 0;
  // Whether element `element` (0..63) is in the form's PermissionSet.
  virtual bool HasPermission(int element) const = 0;

  virtual TLookupPhase LookupPhase() const = 0;
  // The request kept for the other program while it collects its
  // parameters (the form's LookupOpenParam).
  virtual void SetLookupOpenParam(const pellor::Variant& request) = 0;
  // The value the other program handed back (the form's LookupResult).
  virtual pellor::Variant LookupResult() const = 0;

 protected:
  ~IBrokerForm() = default;
};

}  // namespace pevf

#endif  // PEVF_SESSION_BROKER_FORM_H_
