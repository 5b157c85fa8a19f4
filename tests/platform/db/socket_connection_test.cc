#include "platform/db/socket_connection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/classes/properties.h"
#include "platform/dispatch/auth.h"
#include "platform/dispatch/remote.h"
#include "platform/dispatch/test_server_objects.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/sql_password.h"
#include "platform/ui/headless_platform.h"
#include "platform/ui/server_login.h"

namespace pellor {
namespace {

using test::LiveObjects;

class SocketConnectionTest : public test::ServerFixture {
 protected:
  void SetUp() override {
    test::ServerFixture::SetUp();
    // Made unowned, so midas_ alone decides its lifetime; TearDown resets it before the fixture
    // stops the server, and one test destroys it while it is still open.
    midas_ = TComponent::CreateUnowned<TSocketConnection>();
    midas_->SetName("MIDAS");
    midas_->SetServerName(test::kTestClass);
    midas_->SetServerGUID("{BB7E4B70-77C3-11D2-9FDC-0080C844E23B}");
    // Both handlers record into events_, which every test compares whole, so a missing or doubled
    // event shows up as a changed vector.
    midas_->OnConnect = [this](TObject*) { events_.push_back("connect"); };
    midas_->OnDisconnect = [this](TObject*) { events_.push_back("disconnect"); };
  }
  void TearDown() override {
    midas_.reset();
    test::ServerFixture::TearDown();
  }

  // Returns the text of an E thrown by call, or a fixed marker when nothing is thrown, so one
  // EXPECT_EQ checks both that the error happened and what it says. Any exception of another type
  // passes straight through.
  template <class E, class F>
  std::string RaisedText(F call) {
    try {
      call();
    } catch (const E& error) {
      return error.what();
    }
    return "(nothing raised)";
  }

  std::unique_ptr<TSocketConnection> midas_;
  std::vector<std::string> events_;
};

TEST_F(SocketConnectionTest, TheLocalAddressCreatesTheServerInThisProcess) {
  server_->Stop();  // nothing listens: the object must not come over a socket
  midas_->SetAddress("127.0.0.1");
  // Setting the published Connected property opens the connection, just as Open does.
  SetPropValue(*midas_, "Connected", true);
  EXPECT_TRUE(midas_->Connected());
  EXPECT_EQ(events_, std::vector<std::string>{"connect"});

  Variant server = midas_->AppServer();
  ASSERT_TRUE(server.IsDispatch());
  // The dynamic_cast succeeds only for an object built in this process, which proves no proxy was
  // made.
  EXPECT_NE(dynamic_cast<test::TServedObject*>(server.AsDispatch().get()), nullptr);
  EXPECT_EQ(DispatchCall(server, "Echo", {"here"}).AsString(), "here");

  midas_->Close();
  EXPECT_FALSE(midas_->Connected());
  // After Close, AppServer is empty again, while the variant taken earlier still holds the object.
  EXPECT_TRUE(midas_->AppServer().IsEmpty());
  EXPECT_EQ(events_, (std::vector<std::string>{"connect", "disconnect"}));
  // An in-process object lives on with whoever still holds it.
  EXPECT_EQ(DispatchCall(server, "Echo", {1}).AsInteger(), 1);
}

TEST_F(SocketConnectionTest, AnyOtherAddressGoesOverTcp) {
  midas_->SetHost("localhost");
  midas_->SetPort(port_);
  midas_->Open();
  ASSERT_TRUE(midas_->Connected());
  Variant server = midas_->AppServer();
  EXPECT_NE(dynamic_cast<TRemoteObject*>(server.AsDispatch().get()), nullptr);
  VarArgs args = {Variant("a"), Variant("b")};
  DispatchInvoke(server, "Swap", args);
  EXPECT_EQ(args[0].AsString(), "b");
  // One server object lives on the server: the one this connection made.
  EXPECT_EQ(LiveObjects(), 1);
  // A second Open on an open connection raises no second connect event, as the next check shows.
  midas_->Open();  // opening an open connection changes nothing
  EXPECT_EQ(events_, std::vector<std::string>{"connect"});

  // Closing ends the conversation, also for copies of the server object.
  SetPropValue(*midas_, "Connected", false);
  EXPECT_EQ(events_, (std::vector<std::string>{"connect", "disconnect"}));
  // The copy of the server variant is now a dead proxy, so calling it raises a connection error
  // instead of reaching the server.
  EXPECT_THROW(DispatchCall(server, "Echo", {1}), EConnectionError);
  // The server frees its object after it sees the close, which may happen later, so the count is
  // polled.
  EXPECT_TRUE(test::Eventually([] { return LiveObjects() == 0; }));
}

TEST_F(SocketConnectionTest, FailuresSayWhatWasMissingOrUnreachable) {
  // With neither setting given, the missing address is reported before anything else is checked.
  EXPECT_EQ(RaisedText<EConnectionError>([&] { midas_->Open(); }),
            "Cannot open MIDAS: neither Address nor Host is set");
  midas_->SetServerName("");
  midas_->SetAddress("127.0.0.1");
  EXPECT_EQ(RaisedText<EConnectionError>([&] { midas_->Open(); }), "Cannot open MIDAS: no ServerName is set");
  // A class name the server side cannot make passes its dispatch error through unchanged.
  midas_->SetServerName("No.Such.Class");
  EXPECT_EQ(RaisedText<EDispatchError>([&] { midas_->Open(); }), "Invalid class string: No.Such.Class");

  midas_->SetServerName(test::kTestClass);
  // Address localhost is not treated as local: the connection goes over TCP, so it fails once the
  // server is stopped.
  midas_->SetAddress("localhost");
  midas_->SetPort(port_);
  server_->Stop();
  const std::string text = RaisedText<EConnectionError>([&] { midas_->Open(); });
  // rfind with position 0 checks only that the text starts with the host and port; the system's
  // reason comes after it.
  EXPECT_EQ(text.rfind("Cannot connect to localhost:" + std::to_string(port_) + ": ", 0), 0u) << text;
  EXPECT_NE(text.find("refused"), std::string::npos) << text;
  EXPECT_FALSE(midas_->Connected());
  // A failed Open raises no events at all.
  EXPECT_TRUE(events_.empty());
}

TEST_F(SocketConnectionTest, PublishedSettingsAndTheirRules) {
  // 211 is the default Port, since SetUp never sets it.
  EXPECT_EQ(GetPropValue(*midas_, "Port").AsInteger(), 211);
  EXPECT_EQ(GetPropValue(*midas_, "ServerGUID").AsString(), "{BB7E4B70-77C3-11D2-9FDC-0080C844E23B}");
  SetPropValue(*midas_, "Host", "server.example");
  SetPropValue(*midas_, "Address", "10.0.0.5");
  // Host and Address exclude each other: setting one clears the other, so the one set last decides
  // how to connect.
  EXPECT_EQ(midas_->Host(), "");  // the last one set counts
  SetPropValue(*midas_, "Host", "server.example");
  EXPECT_EQ(midas_->Address(), "");
  EXPECT_TRUE(EventAssigned(*midas_, "OnConnect"));

  midas_->SetAddress("127.0.0.1");
  midas_->Open();
  // While connected, a change to Port, Address or ServerName raises instead of being applied.
  EXPECT_EQ(RaisedText<EConnectionError>([&] { midas_->SetPort(212); }),
            "Cannot change Port of MIDAS while it is connected");
  EXPECT_THROW(midas_->SetAddress("10.0.0.5"), EConnectionError);
  EXPECT_THROW(midas_->SetServerName("Other.Class"), EConnectionError);
  // Setting an equal value does not count as a change, so it does not raise.
  midas_->SetAddress("127.0.0.1");  // the same value is no change
  EXPECT_EQ(midas_->Port(), 211);
}

TEST_F(SocketConnectionTest, AServerObjectMadeElsewhereCanBeUsed) {
  Variant made(CreateObject(test::kTestClass));
  // Setting AppServer to an object made elsewhere counts as opening and fires OnConnect. A
  // non-object raises, and an empty variant closes the connection.
  midas_->SetAppServer(made);
  EXPECT_TRUE(midas_->Connected());
  EXPECT_EQ(midas_->AppServer(), made);
  EXPECT_THROW(midas_->SetAppServer(Variant(5)), EDispatchError);
  midas_->SetAppServer(Variant());
  EXPECT_FALSE(midas_->Connected());
  EXPECT_EQ(events_, (std::vector<std::string>{"connect", "disconnect"}));
}

TEST_F(SocketConnectionTest, DestroyingAnOpenConnectionClosesItQuietly) {
  midas_->SetAddress("localhost");
  midas_->SetPort(port_);
  midas_->Open();
  Variant server = midas_->AppServer();
  // Destroying the open connection closes it without firing OnDisconnect, and the variant taken
  // from it is then a dead proxy.
  midas_.reset();
  EXPECT_EQ(events_, std::vector<std::string>{"connect"});
  EXPECT_THROW(DispatchCall(server, "Echo", {1}), EConnectionError);
}

// A server that asks for log-ins: the connection logs in with the profile's
// user and scrambled password, or asks through the platform's dialog once.
TEST_F(SocketConnectionTest, LogsInWithTheProfileOrAsksTheUserOnce) {
  const TPasswordVerifier verifier = MakePasswordVerifier("open sesame", kMinPasswordIterations);
  TDispatchServerOptions options;
  options.loginDelayMs = 1;
  // The server knows a verifier for one user name only; any other user has none and cannot log in.
  options.findVerifier = [verifier](const std::string& user) -> std::optional<TPasswordVerifier> {
    if (user == "ANNA") return verifier;
    return std::nullopt;
  };
  StartServer(options);
  midas_->SetHost("localhost");
  midas_->SetPort(port_);
  // mkdtemp rewrites the Xs in place, so the pattern has to be a writable array and not a string
  // literal.
  char pattern[] = "/tmp/pellor-login.XXXXXX";
  const std::filesystem::path folder = mkdtemp(pattern);
  const std::string ini = (folder / "PellorC.ini").string();
  // Each call truncates the profile and rewrites the section header, so only the given lines stay.
  auto writeProfile = [&](const std::string& lines) { std::ofstream(ini) << "[Server Information]\n" << lines; };
  // The credential source is set on the class, not on midas_, so it applies to every connection
  // until it is cleared.
  TSocketConnection::SetCredentialSource(ProfileCredentialSource(ini));

  writeProfile("LoginUser=ANNA\nLoginPassword=" + EncodeSqlPassword("open sesame") + "\n");
  midas_->Open();
  EXPECT_EQ(DispatchCall(midas_->AppServer(), "Echo", {"in"}).AsString(), "in");
  midas_->Close();
  // The stored password differs by one letter, so the server refuses it and names the user in the
  // error.
  writeProfile("LoginUser=ANNA\nLoginPassword=" + EncodeSqlPassword("open sesam") + "\n");
  EXPECT_NE(RaisedText<EConnectionError>([&] { midas_->Open(); }).find("Log-in refused for user ANNA"),
            std::string::npos);

  // Without them in the profile the user is asked, once for the process.
  writeProfile("");
  // The headless platform answers input prompts from its queue; with nothing queued, the question
  // counts as cancelled.
  THeadlessPlatform platform;
  ScopedPlatform scoped(platform);
  EXPECT_NE(RaisedText<EConnectionError>([&] { midas_->Open(); }).find("Log-in required"), std::string::npos)
      << "a cancelled question logs in as nobody";
  platform.QueueInput("ANNA");
  platform.QueueInput("open sesame");
  midas_->Open();
  midas_->Close();
  midas_->Open();
  midas_->Close();
  // Three prompts in all: the cancelled question plus the answered log-in. The later reopen asks
  // nothing more.
  EXPECT_EQ(platform.InputPrompts().size(), 3u);

  // Cleared so that no later test inherits this process-wide source.
  TSocketConnection::SetCredentialSource(nullptr);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pellor
