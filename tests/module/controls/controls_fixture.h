// A shown form on the headless platform with cdsMain (the shape of HRSMF,
// served by an in-memory provider) behind dsMain, for the controls' tests.
#ifndef PEVF_TESTS_CONTROLS_FIXTURE_H_
#define PEVF_TESTS_CONTROLS_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/data_source.h"
#include "platform/db/db_fixture.h"
#include "platform/ui/forms.h"
#include "platform/ui/headless_platform.h"
#include "platform/ui/stdctrls.h"

namespace pevf::test {

class ControlsTest : public ::testing::Test {
 protected:
  ControlsTest() : form(pellor::TCustomForm::CreateUnowned<pellor::TForm>()) {
    form->SetName("frmTest");
    form->SetBounds(0, 0, 640, 480);
    ds = pellor::TComponent::Create<pellor::TDataSource>(form.get());
    ds->SetName("dsMain");
    ds->SetDataSet(module.cds);
    other = Make<pellor::TEdit>("edOther");
    // Every look-up request the form receives, by the name of its control.
    form->SetMessageHandler(1034, [this](pellor::TMessage& message) {
      lookups.push_back(pellor::ParamToComponent(message.lParam)->Name());
    });
  }

  template <class T>
  T* Make(const std::string& name, pellor::TWinControl* parent = nullptr) {
    T* control = pellor::TComponent::Create<T>(form.get());
    control->SetName(name);
    control->SetParent(parent != nullptr ? parent : form.get());
    return control;
  }
  void OpenAndShow() {
    module.cds->Open();
    form->Show();
  }
  pellor::TField* Field(const char* name) { return module.cds->FieldByName(name); }
  std::vector<std::string> DialogTexts() const {
    std::vector<std::string> texts;
    for (const pellor::MessageDialogRequest& request : platform.Dialogs()) {
      texts.push_back(pellor::WideToUtf8(pellor::AnsiToWide(request.text, pellor::kCodePageGB)));
    }
    return texts;
  }

  pellor::THeadlessPlatform platform;
  pellor::ScopedPlatform scoped{platform};
  pellor::testing::FactorServer server{4};
  pellor::testing::FactorModule module{server};
  pellor::TFormPtr<pellor::TForm> form;
  pellor::TDataSource* ds = nullptr;
  pellor::TEdit* other = nullptr;
  std::vector<std::string> lookups;
};

}  // namespace pevf::test

#endif  // PEVF_TESTS_CONTROLS_FIXTURE_H_
