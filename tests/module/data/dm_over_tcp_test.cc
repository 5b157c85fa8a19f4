// The data module of a client site: the profile names a tamlo-appserver on
// this machine, reached over TCP with the user's log-in, while the
// work-center manager answers in the client's process.
#include <gtest/gtest.h>

#include "module/data/data_suite_support.h"
#include "platform/db/socket_connection.h"
#include "platform/dispatch/auth.h"
#include "suite/appserver/appserver_process.h"
#include "suite/db/user_password.h"

namespace pevf {
namespace {

using pellor::Variant;

// The password is built from the user name, so SetUp can store it and LogInAs can answer with it
// without sharing any state.
std::string PasswordOf(const std::string& user) { return "password of " + user; }

class OverTcpTest : public testing::DataSuiteTest {
 protected:
  void SetUp() override {
    DataSuiteTest::SetUp();
    // When the base setup skipped or failed, no server is started and server_ stays empty;
    // TearDown's reset then has nothing to stop.
    if (IsSkipped() || HasFatalFailure()) return;
    // Nothing of the suite in this process serves the site's data.
    suite::UnregisterSuiteClasses();
    // Port 0 lets the server process pick a free port, which WaitUntilListening hands back; the
    // process's error output goes to appserver.err and is printed if no port comes back.
    server_ = std::make_unique<suite::testing::ServerProcess>(
        std::vector<std::string>{"--server-root", ServerRoot(), "--port", "0", "--max-clients", "8"},
        install_.Path("appserver.err"));
    const int port = server_->WaitUntilListening();
    ASSERT_GT(port, 0) << server_->Errors();
    auto database = Database();
    for (const char* user : {"ZHANGWEI", "WANGQIANG"}) {
      suite::db::SetUserPassword(*database, user, PasswordOf(user), pellor::kMinPasswordIterations);
    }
    // The client profile can only be written once the real port is known, so this step must come
    // after WaitUntilListening.
    install_.WriteFile("client/PellorC.ini",
                       "[Server Information]\r\nComputerName=localhost\r\nServerPort=" + std::to_string(port) + "\r\n");
  }
  void TearDown() override {
    // The credential source is process-wide, so it is cleared here to keep one test's log-in from
    // answering a later test's connections.
    pellor::TSocketConnection::SetCredentialSource(nullptr);
    server_.reset();
  }

  // The credentials the host would ask the user for.
  static void LogInAs(const std::string& user) {
    // The first argument is ignored, and returning true hands the name and password back to the
    // connection.
    pellor::TSocketConnection::SetCredentialSource(
        [user](const std::string&, std::string& name, std::string& password) {
          name = user;
          password = PasswordOf(user);
          return true;
        });
  }

  std::unique_ptr<suite::testing::ServerProcess> server_;
};

TEST_P(OverTcpTest, QueriesAndSavesThroughTheServerProcess) {
  // Each LogInAs comes before the Started it serves, so the connection that start makes logs in as
  // that user.
  LogInAs("ZHANGWEI");
  auto first = Started("ZHANGWEI");
  EXPECT_FALSE(first->dm->IsLocalServer());
  EXPECT_TRUE(first->dm->scLookUpData()->Connected());
  EXPECT_EQ(first->Main().RecordCount(), 0);
  // The record count goes from none to the 11 factors of category 1 only after Requery asks the
  // server.
  first->dm->Requery(first->Main(), "MF004='1'", "MF001");
  EXPECT_EQ(first->Main().RecordCount(), 11);
  EXPECT_EQ(first->dm->RecordTotal(), 11);

  LogInAs("WANGQIANG");
  auto second = Started("WANGQIANG");
  second->dm->Requery(second->Main(), "MF004='1'", "MF001");

  ASSERT_TRUE(first->Find("A03", "1"));
  first->form.state = TRecordState::kEdit;
  first->Main().Edit();
  first->Main().FieldByName("MF005")->SetAsFloat(75);
  ASSERT_TRUE(first->dm->ApplyChanges(first->Main()));

  ASSERT_TRUE(second->Find("A03", "1"));
  second->form.state = TRecordState::kEdit;
  second->Main().Edit();
  second->Main().FieldByName("MF005")->SetAsFloat(65);
  // The second user read A03 before the first one's save, so this save is refused: one message,
  // the edit still waits in the change log, and the stored value stays the first user's 75.
  EXPECT_FALSE(second->dm->ApplyChanges(second->Main()));
  EXPECT_EQ(second->form.messages.size(), 1u);
  EXPECT_EQ(second->Main().ChangeCount(), 1);
  EXPECT_EQ(Stored("SELECT MF005 FROM HRSMF WHERE COMPANY='CSOqrl54' AND MF001='A03'"), "75");
  EXPECT_EQ(Stored("SELECT FLAG FROM HRSMF WHERE COMPANY='CSOqrl54' AND MF001='A03'"), "3");
}

PEVF_DATA_BACKENDS(OverTcpTest);

}  // namespace
}  // namespace pevf
