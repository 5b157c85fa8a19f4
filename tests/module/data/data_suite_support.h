// The data modules against the real suite: a throwaway installation (client
// and server roots, a settings store of its own) whose site names
// "127.0.0.1", so the application and look-up servers run in this process
// on SQLite or on a PostgreSQL database of the suite tests' cluster, and a
// program over HRSMF as a program module builds it: form, broker and a
// single-table data module with the table's fields in its template.
#ifndef PEVF_TESTS_DATA_DATA_SUITE_SUPPORT_H_
#define PEVF_TESTS_DATA_DATA_SUITE_SUPPORT_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "module/config/config_test_support.h"
#include "module/data/data_test_support.h"
#include "module/data/dm_single.h"
#include "module/session/brokers.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/headless_platform.h"
#include "suite/appserver/app_server.h"
#include "suite/db/db_test_support.h"
#include "suite/db/server_profile.h"
#include "suite/workcenter/work_center.h"

namespace pevf::testing {

using suite::db::Backend;

// HRSMF's columns as the program's template declares them.
inline void AddFactorFields(TdmBase& dm) {
  struct Column {
    const char* name;
    pellor::TFieldType type;
    int size;
  };
  std::vector<Column> columns = {
      {"MF001", pellor::ftString, 6},        {"MF002", pellor::ftString, 20},    {"MF004", pellor::ftString, 1},
      {"MF005", pellor::ftFloat, 0},         {"MF006", pellor::ftString, 255},   {"MF003", pellor::ftString, 255},
      {"COMPANY", pellor::ftString, 10},     {"CREATOR", pellor::ftString, 10},  {"USR_GROUP", pellor::ftString, 10},
      {"CREATE_DATE", pellor::ftString, 17}, {"MODIFIER", pellor::ftString, 10}, {"MODI_DATE", pellor::ftString, 17},
      {"FLAG", pellor::ftFloat, 0}};
  static const std::vector<std::string> kUserFields = [] {
    std::vector<std::string> names;
    for (int i = 1; i <= 6; ++i) names.push_back("UDF0" + std::to_string(i));
    for (int i = 51; i <= 56; ++i) names.push_back("UDF" + std::to_string(i));
    for (int i = 7; i <= 12; ++i) names.push_back((i < 10 ? "UDF0" : "UDF") + std::to_string(i));
    for (int i = 57; i <= 62; ++i) names.push_back("UDF" + std::to_string(i));
    return names;
  }();
  for (const std::string& name : kUserFields) {
    columns.push_back({name.c_str(), name[3] >= '5' ? pellor::ftFloat : pellor::ftString, name[3] >= '5' ? 0 : 255});
  }
  for (const Column& column : columns) {
    pellor::TField* field = pellor::CreateFieldOfType(column.type, dm);
    field->SetName(std::string("cdsMain") + column.name);
    field->SetFieldName(column.name);
    if (column.size > 0) field->SetSize(column.size);
    field->SetDataSet(dm.cdsMain());
  }
  dm.cdsMain()->SetProviderName("pvdMain");
}

// One user's program: the form, its broker and its data module.
class TFactorProgram {
 public:
  TFactorProgram(const std::string& serverRoot, const std::string& user, const std::string& company) {
    suite::WorkCenterOptions options;
    options.server.serverRoot = serverRoot;
    options.userId = user;
    options.company = company;
    broker = pellor::TComponent::Create<TBrokers>(owner.get(), &form);
    broker->SetWorkCenter(
        pellor::Variant(pellor::DispatchPtr(std::make_shared<suite::TWorkCenterManager>(std::move(options)))));
    broker->SetUserID(user);
    broker->SetCompanyID(company);
    broker->SetDatabaseName(company);
    broker->SetProgramID("PEVF07");
    dm = pellor::TComponent::Create<TdmSingle>(owner.get(), &form);
    AddFactorFields(*dm);
    dm->SetBrokers(broker);
  }

  // The form's start: services, parameters, then the data module connects
  // and opens (an empty grid until the first query).
  bool Start() {
    if (!broker->ConnectServices() || !broker->LoadSysParams()) return false;
    broker->SetUserGroup(broker->ServerSettings().Values("USER_GROUP"));
    dm->SetDateKind(pellor::StrToIntDef(broker->GetSysParam("SYS001"), 1));
    dm->SetDateSeparator(broker->GetSysParam("SYS002"));
    const bool connected = dm->ConnectAppServer();
    broker->SetUserGroup(broker->ServerSettings().Values("USER_GROUP"));
    dm->ReadToday();
    return connected;
  }

  pellor::TClientDataSet& Main() { return *dm->cdsMain(); }
  std::string Text(const char* field) { return Main().FieldByName(field)->AsString(); }
  bool Find(const char* number, const char* category) {
    return Main().Locate("MF001;MF004", pellor::Variant::ArrayOf({pellor::Variant(number), pellor::Variant(category)}));
  }

  std::unique_ptr<pellor::TComponent> owner = pellor::TComponent::CreateUnowned<pellor::TComponent>();
  TTestDataForm form;
  TBrokers* broker;
  TdmSingle* dm;
};

// Each test gets a new site on the backend of its parameter.
class DataSuiteTest : public ::testing::TestWithParam<Backend> {
 protected:
  DataSuiteTest() : scoped_(platform_) {}

  void SetUp() override {
    install_.SetRegistry({"ClientPath=" + install_.Path("client"), "ServerPath=" + install_.Path("server")});
    install_.WriteFile("client/PellorC.ini", "[Server Information]\r\nComputerName=127.0.0.1\r\nServerPort=211\r\n");
    if (GetParam() == Backend::kPostgres) {
      auto* cluster = suite::db::testing::PgCluster::Get();
      if (cluster == nullptr) {
        if (!suite::db::testing::PgCluster::BinariesPresent()) GTEST_SKIP() << "no PostgreSQL server binaries";
        FAIL() << "the throwaway PostgreSQL cluster did not start";
      }
      pg_ = cluster->NewDatabase();
      install_.WriteFile("server/PellorS.ini", "[DBE Setting]\r\nMainDBType=POSTGRESQL\r\nMainDBName=" + pg_.database +
                                                   "\r\nMainServerName=" + pg_.host + ":" + std::to_string(pg_.port) +
                                                   "\r\nMainUserName=" + pg_.user +
                                                   "\r\nXXXXXX=" + suite::EncodeProfilePassword("not needed") + "\r\n");
    }
    suite::RegisterSuiteClasses(suite::AppServerOptions{ServerRoot(), "pellor.db"});
  }
  void TearDown() override { suite::UnregisterSuiteClasses(); }

  std::string ServerRoot() const { return install_.Path("server"); }

  std::unique_ptr<TFactorProgram> Program(const std::string& user, const std::string& company = "CSOqrl54") {
    return std::make_unique<TFactorProgram>(ServerRoot(), user, company);
  }
  std::unique_ptr<TFactorProgram> Started(const std::string& user) {
    auto program = Program(user);
    EXPECT_TRUE(program->Start()) << user;
    return program;
  }

  // A connection of the test's own to the site's database, for checking
  // what landed.
  std::unique_ptr<suite::db::Connection> Database() {
    if (GetParam() == Backend::kPostgres) return suite::db::OpenPostgres(pg_);
    return suite::db::OpenSqlite(install_.Path("server/pellor.db"));
  }
  std::string Stored(const std::string& sql, const std::vector<pellor::Variant>& params = {}) {
    return pellor::VarToStr(Database()->QueryValue(sql, params));
  }

  pellor::THeadlessPlatform platform_;
  pellor::ScopedPlatform scoped_;
  TempInstallation install_;
  suite::db::PostgresParams pg_;
};

#define PEVF_DATA_BACKENDS(Fixture)                                                                           \
  INSTANTIATE_TEST_SUITE_P(Backends, Fixture,                                                                 \
                           ::testing::Values(::suite::db::Backend::kSqlite, ::suite::db::Backend::kPostgres), \
                           ::suite::db::testing::BackendParamName)

}  // namespace pevf::testing

#endif  // PEVF_TESTS_DATA_DATA_SUITE_SUPPORT_H_
