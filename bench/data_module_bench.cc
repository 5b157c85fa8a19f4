// Fetching every row through the single-table data module against the bare
// client dataset on the same in-memory provider: what the module adds to a
// FetchAllRows of 100 000 factors (its template fields, the selection
// column, its open and scroll handlers). The goal is at most 1.3 times the
// bare dataset's time.
//
//   scripts/bench.sh data_module_bench
//
// Counters: bare_ms and module_ms (medians of the repetitions), ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "module/data/data_form.h"
#include "module/data/dm_single.h"
#include "platform/db/client_dataset.h"
#include "platform/db/memory_provider.h"
#include "platform/db/provider.h"

namespace {

using pellor::TFieldDef;
using pellor::TFieldDefs;
using pellor::Variant;

// Every run checks that its dataset ends up holding exactly this many rows, and reports on stderr
// otherwise.
constexpr int kRows = 100000;
// An odd count, so Median picks a true middle: of 7 sorted times, index 3.
constexpr int kRepetitions = 7;

// The order of the Add calls is the column order; HrsmfRow lists its 25 values in that same order,
// and main creates one field per definition from this list.
std::vector<TFieldDef> HrsmfDefs() {
  TFieldDefs d;
  d.Add("MF001", pellor::ftString, 6, true);
  d.Add("MF002", pellor::ftString, 20);
  d.Add("MF004", pellor::ftString, 1, true);
  d.Add("MF005", pellor::ftFloat);
  d.Add("MF006", pellor::ftString, 255);
  d.Add("MF003", pellor::ftString, 255);
  for (const char* stamp : {"COMPANY", "CREATOR", "USR_GROUP"}) d.Add(stamp, pellor::ftString, 10);
  d.Add("CREATE_DATE", pellor::ftString, 17);
  d.Add("MODIFIER", pellor::ftString, 10);
  d.Add("MODI_DATE", pellor::ftString, 17);
  d.Add("FLAG", pellor::ftFloat);
  for (int i = 1; i <= 6; ++i) d.Add("UDF0" + std::to_string(i), pellor::ftString, 255);
  for (int i = 51; i <= 56; ++i) d.Add("UDF" + std::to_string(i), pellor::ftFloat);
  return d.Items();
}

// Builds 13 named values, then six empty strings and six zeros for the UDF columns. For i = 42:
// MF001 "000042", MF002 "Factor 42", MF004 "2" (i is even), MF005 62.0 (60 + 42 % 40).
std::vector<Variant> HrsmfRow(int i) {
  // Six digits plus the terminator fit here; kRows of 100 000 keeps every key within six digits
  // ("099999" at most).
  char number[8];
  std::snprintf(number, sizeof number, "%06d", i);
  std::vector<Variant> row{Variant(number),
                           Variant("Factor " + std::to_string(i % 997)),
                           Variant(i % 2 ? "1" : "2"),
                           Variant(60.0 + i % 40),
                           Variant("Scored by the panel"),
                           Variant(""),
                           Variant("C01"),
                           Variant("U0001"),
                           Variant("G01"),
                           Variant("20080501"),
                           Variant(""),
                           Variant(""),
                           Variant(1.0)};
  for (int k = 0; k < 6; ++k) row.emplace_back("");
  for (int k = 0; k < 6; ++k) row.emplace_back(0.0);
  return row;
}

// What the data module asks of its form, answered as a browsing form does.
class TBenchForm : public pevf::IDataForm {
 public:
  // Every answer is a constant, as for a browsing form: required fields always pass, nothing is
  // selected, and there are no UDF defaults or converter, so the module runs with no user present.
  pevf::TRecordState RecordState() const override { return pevf::TRecordState::kBrowse; }
  bool CheckRequiredFields() override { return true; }
  void RecordChanged() override {}
  bool GridRowSelected() const override { return false; }
  void GridUnselectAll() override {}
  bool TitleSortAllowed() const override { return true; }
  bool GridComboItems(std::string_view, std::vector<std::string>&) const override { return false; }
  Variant StartData() const override { return Variant(); }
  std::vector<std::pair<std::string, std::string>> SettingsDefaultTexts() const override { return {}; }
  const pevf::TUDFFields* UdfDefaultDefinitions() override { return nullptr; }
  bool StartTextPending() const override { return false; }
  const pevf::TCodeConverter* Converter() const override { return nullptr; }
  // Hands back the last argument unchanged, so no language table is needed.
  std::string LanguageText(std::string_view, std::string_view, std::string_view text) const override {
    return std::string(text);
  }
  // Answers any dialog at once with 1, so no message waits for a user.
  int ShowMessageDialog(const std::string&, pellor::DialogKind, const std::vector<int>&) override { return 1; }
};

// Converts a steady-clock span to fractional milliseconds.
double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Sorts the copy and takes the element at size / 2; with 7 repetitions that is the fourth.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

// Each repetition times the bare dataset and then the module, taking turns, against one provider
// that serves all 14 openings.
int main() {
  auto provider = std::make_shared<pellor::TMemoryProvider>(HrsmfDefs(), "MF001;MF004", "FLAG");
  for (int i = 0; i < kRows; ++i) provider->AddRow(HrsmfRow(i));
  auto server = std::make_shared<pellor::TProviderServer>("ZEVUD01E.Class1");
  server->RegisterProvider("pvdMain", provider);
  // The server wrapped as a dispatch Variant; both sides are given this same value as their app
  // server.
  const Variant appServer(std::static_pointer_cast<pellor::IDispatchObject>(server));

  std::vector<double> bare, module;
  for (int r = 0; r < kRepetitions; ++r) {
    {
      // Each block creates its own owner and components, so no run reuses a dataset opened by an
      // earlier one.
      auto owner = pellor::TComponent::CreateUnowned<pellor::TComponent>();
      auto* connection = pellor::TComponent::Create<pellor::TLocalConnection>(owner.get());
      connection->SetAppServer(appServer);
      auto* cds = pellor::TComponent::Create<pellor::TClientDataSet>(owner.get());
      cds->SetProviderName("pvdMain");
      cds->SetRemoteServer(connection);
      cds->SetPacketRecords(40);
      // With fetch on demand off, the loop below pulls every packet explicitly.
      cds->SetFetchOnDemand(false);
      const auto start = std::chrono::steady_clock::now();
      cds->Open();
      // Loops while GetNextPacket returns a positive count; a return of 0 ends the walk.
      while (cds->GetNextPacket() > 0) {
      }
      // First is inside the timed span, as is the open.
      cds->First();
      bare.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
      if (cds->RecordCount() != kRows) std::fprintf(stderr, "bare: %d rows\n", cds->RecordCount());
    }
    {
      TBenchForm form;
      auto owner = pellor::TComponent::CreateUnowned<pellor::TComponent>();
      // The module keeps a pointer to form. Form is declared before owner, so it is destroyed
      // after the module.
      auto* dm = pellor::TComponent::Create<pevf::TdmSingle>(owner.get(), &form);
      dm->MIDAS()->SetAppServer(appServer);
      // Builds fields the way a form's template would: one per definition, named "cdsMain" plus
      // the field name, sized only when the definition has a size, and attached before Open.
      for (const TFieldDef& def : HrsmfDefs()) {
        pellor::TField* field = pellor::CreateFieldOfType(def.dataType, *dm);
        field->SetName("cdsMain" + def.name);
        field->SetFieldName(def.name);
        if (def.size > 0) field->SetSize(def.size);
        field->SetDataSet(dm->cdsMain());
      }
      pellor::TClientDataSet& main = *dm->cdsMain();
      main.SetProviderName("pvdMain");
      // Uses the bare side's packet size, so the two times compare like for like.
      main.SetPacketRecords(40);
      const auto start = std::chrono::steady_clock::now();
      main.Open();
      // Timed like the bare side: the open plus the module's fetch of every row.
      dm->FetchAllRows(main);
      module.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
      if (main.RecordCount() != kRows) std::fprintf(stderr, "module: %d rows\n", main.RecordCount());
    }
  }
  // Using medians keeps one slow repetition from moving the ratio.
  const double bareMs = Median(bare);
  const double moduleMs = Median(module);
  std::printf("FetchAllRows of %d rows, packets of 40, median of %d\n", kRows, kRepetitions);
  std::printf("  bare client dataset  %8.1f ms\n", bareMs);
  std::printf("  TdmSingle            %8.1f ms\n", moduleMs);
  std::printf("  ratio                %8.2f (goal: at most 1.30)\n", moduleMs / bareMs);
  // The process exits with 1 when the module is slower than 1.3 times the bare dataset: with a
  // bare time of 100 ms, 130 ms passes and 131 ms fails.
  return moduleMs / bareMs <= 1.3 ? 0 : 1;
}
