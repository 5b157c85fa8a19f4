/*
 * Holds the shared side of the test program modules: the base form that turns platform window
 * events into the program protocol's handlers, the reading of start parameters, code-page string
 * lists and the unopened site data components. The host reaches all of this only through the
 * exported GetController.
 */
#include "host_support/program_support.h"

#include "module/entry/dll_controller.h"
#include "module/entry/mt_controller.h"
#include "platform/rtl/codepage.h"

namespace pevf::testing {

TTestProgramForm::TTestProgramForm(pellor::TComponent* owner, CloseStart closeStart) : TForm(owner) {
  // FormShowing runs before the program's show handler, so a subclass has already opened its data
  // when that handler sees the form.
  TCustomForm::OnShow = [this](pellor::TObject*) {
    FormShowing();
    if (onShow_) onShow_(this);
  };
  TCustomForm::OnHide = [this](pellor::TObject*) {
    if (onHide_) onHide_(this);
  };
  TCustomForm::OnClose = [this, closeStart](pellor::TObject*, pellor::TCloseAction& action) {
    // With kFree the handler starts from caFree whatever the platform proposed; otherwise it
    // starts from the platform's action, and whatever the handler leaves is written back for the
    // platform.
    auto programAction =
        closeStart == CloseStart::kFree ? pevf::TCloseAction::caFree : static_cast<pevf::TCloseAction>(action);
    if (onClose_) onClose_(this, programAction);
    action = static_cast<pellor::TCloseAction>(programAction);
  };
  TCustomForm::OnDestroy = [this](pellor::TObject*) {
    // Set first, so Destroying() already answers true inside the destroy handler.
    destroying_ = true;
    if (onDestroy_) onDestroy_(this);
  };
  // A closed test program frees itself and reports that it ran.
  onClose_ = [this](pevf::IProgramForm*, pevf::TCloseAction& action) {
    // Until onClose_ is replaced, a close always ends in caFree with result code 1.
    action = pevf::TCloseAction::caFree;
    resultCode_ = 1;
  };
}

void TTestProgramForm::RestoreIfMinimized() {
  if (WindowState() == pellor::wsMinimized) SetWindowState(pellor::wsNormal);
}

void TTestProgramForm::Free() {
  destroying_ = true;
  TForm::Free();
}

bool TTestProgramForm::TakeSession(const pellor::Variant& params) {
  // Five elements are required even though only two are read here; subclasses such as the data
  // program then read params[2] safely.
  if (!params.IsArray() || params.Count() < 5) return false;
  info_.userID = pellor::VarToStr(params[0]);
  info_.companyID = pellor::VarToStr(params[1]);
  return true;
}

pellor::TStringList Cp936Lines(std::initializer_list<const char*> utf8) {
  pellor::TStringList lines;
  for (const char* line : utf8) lines.Add(pellor::Cp936(line));
  return lines;
}

TSiteMainData CreateSiteMainData(pellor::TComponent* owner) {
  TSiteMainData data{};
  // The connection, dataset and source are only created and linked (dataset to connection, source
  // to dataset); opening is left to the caller.
  data.connection = pellor::TComponent::Create<pellor::TSocketConnection>(owner);
  data.connection->SetName("MIDAS");
  data.connection->SetAddress("127.0.0.1");
  data.connection->SetServerName("ZEVUD01E.Class1");
  data.cdsMain = pellor::TComponent::Create<pellor::TClientDataSet>(owner);
  data.cdsMain->SetName("cdsMain");
  data.cdsMain->SetProviderName("pvdMain");
  data.cdsMain->SetRemoteServer(data.connection);
  data.dsMain = pellor::TComponent::Create<pellor::TDataSource>(owner);
  data.dsMain->SetName("dsMain");
  data.dsMain->SetDataSet(data.cdsMain);
  return data;
}

}  // namespace pevf::testing

// A test program module, like a real one, hands its host the module
// framework's controller and exports nothing else; the form it starts is the
// one the module registered as its program form.
extern "C" __attribute__((visibility("default"))) pevf::TDLLBaseController* GetController() {
  return pevf::CreateDLLController();
}
