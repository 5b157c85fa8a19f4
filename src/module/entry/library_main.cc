// The library main of libPEVF07C.so: the one exported function and what the
// library sets up while it loads. Compiled into the shared library only; the
// tests reach the same logic through CreateDLLController.
#include "module/entry/dll_controller.h"
#include "module/entry/mt_controller.h"
#include "module/programs/pevf07/frm_pevf07.h"

namespace {

// The evaluation-factor form is the program form of this library.
struct RegisterProgramForm {
  RegisterProgramForm() { pevf::frmRadicalClass = &pevf::TfrmPevf07::Create; }
} registerProgramForm;

}  // namespace

extern "C" __attribute__((visibility("default"))) pevf::TDLLBaseController* GetController() {
  return pevf::CreateDLLController();
}
