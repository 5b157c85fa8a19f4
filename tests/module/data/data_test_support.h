// A program form for the data modules' tests: every answer the data modules
// ask of their form is a public member the test sets, and every dialog and
// colour call is counted.
#ifndef PEVF_TESTS_DATA_DATA_TEST_SUPPORT_H_
#define PEVF_TESTS_DATA_DATA_TEST_SUPPORT_H_

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "module/data/data_form.h"
#include "module/data/udf_fields.h"
#include "module/session/broker_test_support.h"

namespace pevf::testing {

// Answers every IDataForm question from a public field the test sets beforehand, and counts or
// records each call that would act on a real form.
class TTestDataForm : public TTestBrokerForm, public IDataForm {
 public:
  TRecordState RecordState() const override { return state; }
  // Counts each call and returns requiredFilled, so a test can make the required-field check fail.
  bool CheckRequiredFields() override {
    ++requiredChecks;
    return requiredFilled;
  }
  void RecordChanged() override { ++recordChanges; }
  bool GridRowSelected() const override { return rowSelected; }
  void GridUnselectAll() override { ++unselectAll; }
  bool TitleSortAllowed() const override { return titleSort; }
  // A field with no entry in combos gives false and leaves items untouched.
  bool GridComboItems(std::string_view fieldName, std::vector<std::string>& items) const override {
    auto it = combos.find(std::string(fieldName));
    if (it == combos.end()) return false;
    items = it->second;
    return true;
  }
  pellor::Variant StartData() const override { return startData; }
  std::vector<std::pair<std::string, std::string>> SettingsDefaultTexts() const override { return defaultTexts; }
  // An empty udfDefaults is reported as no definitions, a null pointer, not as an empty set.
  const TUDFFields* UdfDefaultDefinitions() override { return udfDefaults.Count() > 0 ? &udfDefaults : nullptr; }
  bool StartTextPending() const override { return false; }
  const TCodeConverter* Converter() const override { return converter; }
  // Ignores both keys and always returns the default, so messages are checked in their built-in
  // wording.
  std::string LanguageText(std::string_view, std::string_view, std::string_view defaultText) const override {
    return std::string(defaultText);
  }
  // Records every dialog with its kind and answers OK at once, without showing anything.
  int ShowMessageDialog(const std::string& text, pellor::DialogKind kind, const std::vector<int>&) override {
    messages.emplace_back(kind, text);
    return pellor::kModalOk;
  }

  TRecordState state = TRecordState::kBrowse;
  bool requiredFilled = true;
  int requiredChecks = 0;
  int recordChanges = 0;
  bool rowSelected = false;
  int unselectAll = 0;
  bool titleSort = true;
  std::map<std::string, std::vector<std::string>> combos;
  pellor::Variant startData;
  std::vector<std::pair<std::string, std::string>> defaultTexts;
  TUDFFields udfDefaults;
  const TCodeConverter* converter = nullptr;
  std::vector<std::pair<pellor::DialogKind, std::string>> messages;
};

}  // namespace pevf::testing

#endif  // PEVF_TESTS_DATA_DATA_TEST_SUPPORT_H_
