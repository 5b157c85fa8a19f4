// TTestProgramForm: the program-form side every test program module shares.
//
// A test program's form is a plain platform form that answers the
// controller through IProgramForm, as the module framework's root form
// would, without the root's broker, rights and start protocol. This class
// keeps what the controller sets, carries the platform's window events over
// to the program protocol's handlers and frees the form when it closes; a
// test program adds its controls and its Start.
#ifndef PEVF_TESTS_HOST_SUPPORT_PROGRAM_SUPPORT_H_
#define PEVF_TESTS_HOST_SUPPORT_PROGRAM_SUPPORT_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "module/entry/program_form_protocol.h"
#include "platform/db/client_dataset.h"
#include "platform/db/data_source.h"
#include "platform/db/socket_connection.h"
#include "platform/ui/forms.h"

namespace pevf::testing {

class TTestProgramForm : public pellor::TForm, public pevf::TProgramFormState {
 public:
  // Where the program's close handlers start from: the action the platform
  // proposes, or caFree whatever the platform proposes.
  enum class CloseStart { kPlatformAction, kFree };

  TTestProgramForm(pellor::TComponent* owner, CloseStart closeStart);

  void RefreshCommandStates() override {}
  void SetModuleFileName(const std::string& fileName) override { moduleFileName_ = fileName; }
  std::string HostText() const override { return ""; }
  void SetWorkCenter(const pellor::Variant& workCenter) override { workCenter_ = workCenter; }
  pevf::TProgramInfo ProgramInfo() const override { return info_; }

  bool Visible() const override { return TForm::Visible(); }
  void SetVisible(bool visible) override { TForm::SetVisible(visible); }
  void RestoreIfMinimized() override;
  void BringToFront() override { TForm::BringToFront(); }
  pellor::WindowHandle Handle() override { return TForm::Handle(); }
  // The controller runs the close protocol itself once the loop has ended.
  int ShowModal() override { return ExecuteModal(false); }
  bool ModalShowing() const override { return TForm::ModalShowing(); }
  void Close() override { TForm::Close(); }
  void Free() override;
  bool Destroying() const override { return destroying_; }
  int ModalResult() const override { return TForm::ModalResult(); }
  void SetModalResult(int result) override { TForm::SetModalResult(result); }
  std::string ModalWindowName() const override { return TForm::ModalWindowName(); }
  bool ModalWindowIs(std::string_view key) const override { return TForm::ModalWindowIs(key); }
  bool ConfirmModalEnd() override { return TForm::ConfirmModalEnd(); }


 protected:
  // What the form does as it shows, before the program's show handler runs.
  virtual void FormShowing() {}
  // The session of the start parameters (user, company, database, ...): the
  // user and the company land in the program's info. False when the
  // parameters are not the five the controller passes.
  bool TakeSession(const pellor::Variant& params);

  std::string moduleFileName_;
  pellor::Variant workCenter_;
  pevf::TProgramInfo info_;
  bool destroying_ = false;
};

// The lines as the interface shows them, each turned from UTF-8 into the
// site's code page.
pellor::TStringList Cp936Lines(std::initializer_list<const char*> utf8);

// HRSMF as a program of the site reads it: the connection "MIDAS" to the
// site's application server ("ZEVUD01E.Class1" at 127.0.0.1, in tamlo's own
// process), "cdsMain" on its provider "pvdMain", and "dsMain" over it, all
// owned by `owner`. Nothing is opened yet.
struct TSiteMainData {
  pellor::TSocketConnection* connection;
  pellor::TClientDataSet* cdsMain;
  pellor::TDataSource* dsMain;
};
TSiteMainData CreateSiteMainData(pellor::TComponent* owner);

}  // namespace pevf::testing

#endif  // PEVF_TESTS_HOST_SUPPORT_PROGRAM_SUPPORT_H_
