// A program form for the broker's tests: every value the broker reads of its
// form is a public member the test sets.
#ifndef PEVF_TESTS_SESSION_BROKER_TEST_SUPPORT_H_
#define PEVF_TESTS_SESSION_BROKER_TEST_SUPPORT_H_

#include <memory>
#include <set>
#include <string>

#include "module/session/broker_form.h"
#include "platform/db/client_dataset.h"
#include "platform/db/fields.h"

namespace pevf::testing {

class TTestBrokerForm : public IBrokerForm {
 public:
  std::string Caption() const override { return caption; }
  int DisplayConversionMode() const override { return mode; }
  std::string UICodePage() const override { return uiCodePage; }
  std::string SystemCodePage() const override { return systemCodePage; }
  pellor::WindowHandle WindowHandle() override { return handle; }
  bool HasPermission(int element) const override { return permissions.count(element) > 0; }
  TLookupPhase LookupPhase() const override { return phase; }
  void SetLookupOpenParam(const pellor::Variant& request) override { openParam = request; }
  pellor::Variant LookupResult() const override { return lookupResult; }

  std::string caption = "PEVF07";
  int mode = 0;
  std::string uiCodePage = "936";
  std::string systemCodePage = "936";
  pellor::WindowHandle handle = 4242;
  std::set<int> permissions;
  TLookupPhase phase = TLookupPhase::kNone;
  pellor::Variant openParam;
  pellor::Variant lookupResult;
};

// A factor being added: a local dataset with the two key fields of HRSMF
// (category MF004, number MF001) holding the given values.
inline std::unique_ptr<pellor::TClientDataSet> NewFactorKeys(const std::string& category,
                                                              const std::string& number) {
  auto data = pellor::TComponent::CreateUnowned<pellor::TClientDataSet>();
  data->FieldDefs().Add("MF004", pellor::ftString, 1);
  data->FieldDefs().Add("MF001", pellor::ftString, 6);
  data->CreateDataSet();
  data->Append();
  data->FieldByName("MF004")->SetAsString(category);
  data->FieldByName("MF001")->SetAsString(number);
  return data;
}

}  // namespace pevf::testing

#endif  // PEVF_TESTS_SESSION_BROKER_TEST_SUPPORT_H_
