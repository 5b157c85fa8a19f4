/*
 * Tests TRemoteConnection and its proxies against the fixture's dispatch server on port_. The
 * fixture opens a connection, keeps it in connection_ and makes one server object of the test
 * class. Calls through the returned proxy then cover value and out-argument round trips, proxies
 * for server objects and their release, error classes, connect failures, time limits and closing
 * from another thread. Because the server frees objects when their proxies or connections go away,
 * several checks poll LiveObjects.
 */
#include "platform/dispatch/remote.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/dispatch/test_server_objects.h"
#include "platform/rtl/errors.h"

namespace pellor {
namespace {

using test::LiveObjects;

// connection_ keeps the last opened connection, so tests can close it, inspect it or drop it
// separately from the proxy.
class RemoteTest : public test::ServerFixture {
 protected:
  // A proxy of a new server object on a new connection.
  DispatchPtr Connect(TRemoteOptions options = TRemoteOptions()) {
    connection_ = TRemoteConnection::Open("localhost", port_, options);
    return connection_->CreateServerObject(test::kTestClass);
  }

  // A call of a second that the connection's close from another thread
  // breaks off long before its end.
  void ExpectACloseBreaksOffASleep(const Variant& server) {
    // The closer waits 100 ms so that the one-second Sleep is under way when Close runs.
    std::thread closer([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      connection_->Close();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(DispatchCall(server, "Sleep", {1000}), EConnectionError);
    // 800 ms lies well below the sleep's 1000 ms, so passing shows the close broke off the wait
    // instead of the call finishing.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(800));
    // Joined before returning, because the thread uses this and connection_.
    closer.join();
  }

  std::shared_ptr<TRemoteConnection> connection_;
};

// Returns the text of an E thrown by call, or a marker when nothing was thrown. Other exception
// types pass through to the test.
template <class E, class F>
std::string RaisedText(F call) {
  try {
    call();
  } catch (const E& error) {
    return error.what();
  }
  return "(nothing raised)";
}

// A port on which nothing listens: bound, never listened on, then closed.
int DeadPort() {
  // Port 0 in the zeroed address lets the kernel pick a free loopback port. getsockname then reads
  // which port it chose.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  // The socket is closed without listen, so a connect to that port is refused instead of hanging.
  close(fd);
  return ntohs(address.sin_port);
}

TEST_F(RemoteTest, ValuesTravelBothWaysAndOutArgumentsComeBack) {
  Variant server(Connect());
  EXPECT_EQ(server.AsDispatch()->DispatchClassName(), test::kTestClass);

  // The cells at (0,0) and (1,2) hold a narrow string and an array that nests a wide string and a
  // Null, so nested arrays and mixed element types must round-trip too.
  Variant grid = Variant::Array2(1, 2);
  grid.At(0, 0) = "cell";
  grid.At(1, 2) = Variant::ArrayOf({1, u"wide", Variant::Null()});
  // This covers empty, Null, an integer beyond 32 bits (-1 << 40 is -1099511627776), a double, a
  // boolean, narrow bytes with an embedded zero (kept because the length 4 is given), wide text, a
  // date and the grid.
  const std::vector<Variant> values = {Variant(),       Variant::Null(),        Variant(int64_t{-1} << 40),
                                       Variant(2.5),    Variant(false),         Variant(std::string("\xD6\xD0\0x", 4)),
                                       Variant(u"宽"),  Variant::Date(45000.25), grid};
  for (const Variant& value : values) {
    Variant back = DispatchCall(server, "Echo", {value});
    EXPECT_EQ(back.Type(), value.Type());
    // A Null need not compare equal to another Null, so two Nulls are accepted as a match; the
    // type must still match exactly.
    EXPECT_TRUE(back == value || (value.IsNull() && back.IsNull())) << VarTypeName(value.Type());
  }

  VarArgs args = {Variant("left"), Variant(7)};
  // The lower-case name still finds Swap, and the swapped arguments are written back into args.
  EXPECT_EQ(DispatchInvoke(server, "swap", args).AsInteger(), 2);  // names ignore case remotely too
  EXPECT_EQ(args[0].AsInteger(), 7);
  EXPECT_EQ(args[1].AsString(), "left");

  DispatchSet(server, "Value", Variant(u"新值"));
  EXPECT_EQ(DispatchGet(server, "Value"), Variant(u"新值"));
}

TEST_F(RemoteTest, ServerObjectsBecomeProxiesAndAreReleasedWithTheirLastProxy) {
  Variant server(Connect());
  // Only the server object made by Connect is alive so far.
  EXPECT_EQ(LiveObjects(), 1);
  {
    // A server object returned by a call arrives as a proxy, and making the child raises the
    // server's count to 2.
    Variant child = DispatchCall(server, "Child", {"first"});
    ASSERT_TRUE(child.IsDispatch());
    EXPECT_EQ(child.AsDispatch()->DispatchClassName(), std::string(test::kTestClass) + ".Child");
    EXPECT_EQ(DispatchGet(child, "Name").AsString(), "first");
    EXPECT_EQ(LiveObjects(), 2);
    // A proxy passed back reaches the server as its own object.
    EXPECT_EQ(DispatchCall(server, "NameOf", {child}).AsString(), "first");
    // The same server object always comes back as the same proxy.
    EXPECT_EQ(DispatchCall(server, "Echo", {child}).AsDispatch(), child.AsDispatch());
  }
  // The release travels ahead of the next call.
  DispatchCall(server, "Echo", {1});
  // The child proxy went out of scope at the closing brace, so only the server object is left.
  EXPECT_EQ(LiveObjects(), 1);

  // The fixture's handle is dropped first, because the connection stays open while anyone holds
  // it.
  connection_.reset();
  server = Variant();  // the last proxy holds the connection; letting go closes it
  // The server frees its object only after it sees the connection close, which happens
  // asynchronously, so the count is polled.
  EXPECT_TRUE(test::Eventually([] { return LiveObjects() == 0; }));
}

TEST_F(RemoteTest, ErrorsArriveAsTheirPlatformClassAndTheConnectionStays) {
  Variant server(Connect());
  try {
    // The first argument chooses the kind of exception the server raises and the second its
    // message. The client rebuilds the platform class, so it can be caught as EDatabaseError.
    DispatchCall(server, "Fail", {"db", "Key violation"});
    ADD_FAILURE() << "nothing raised";
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "Key violation");
    EXPECT_STREQ(error.ClassName(), "EDatabaseError");
  }
  EXPECT_THROW(DispatchCall(server, "Fail", {"abort", ""}), EAbort);
  // A plain standard exception on the server arrives as the base Exception, with its text
  // unchanged.
  EXPECT_EQ(RaisedText<Exception>([&] { DispatchCall(server, "Fail", {"std", "plain"}); }), "plain");
  EXPECT_EQ(RaisedText<EDispatchError>([&] { DispatchCall(server, "NoSuchMethod"); }),
            "PellorTest.Remote: unknown method \"NoSuchMethod\"");
  EXPECT_THROW(DispatchGet(server, "NoSuchProperty"), EDispatchError);

  // A local object cannot travel; nothing was sent, so the connection goes on.
  auto local = std::make_shared<test::TServedObject>("Local.Object");
  // A local object has no handle on this connection, so encoding the call fails before anything is
  // sent.
  EXPECT_NE(RaisedText<EDispatchError>([&] { DispatchCall(server, "Echo", {Variant(DispatchPtr(local))}); })
                .find("Cannot pass an object of class Local.Object"),
            std::string::npos);
  local.reset();
  // Nothing was written for the failed call, so the stream stays in step and the next call is
  // answered.
  EXPECT_EQ(DispatchCall(server, "Echo", {"still here"}).AsString(), "still here");
  EXPECT_TRUE(connection_->Connected());
}

TEST_F(RemoteTest, ConnectingFailsWithTheAddressAndTheReason) {
  const int dead = DeadPort();
  // The port from DeadPort refuses, and the error text carries the address and the system's
  // reason.
  const std::string refused = RaisedText<EConnectionError>([&] { TRemoteConnection::Open("127.0.0.1", dead); });
  EXPECT_EQ(refused, "Cannot connect to 127.0.0.1:" + std::to_string(dead) + ": Connection refused");

  const std::string unknown =
      RaisedText<EConnectionError>([] { TRemoteConnection::Open("no-such-host.invalid", 211); });
  // The .invalid name never resolves. Only the prefix is fixed, because the resolver's own wording
  // follows it.
  EXPECT_EQ(unknown.rfind("Cannot connect to no-such-host.invalid:211: cannot resolve \"no-such-host.invalid\": ", 0), 0u)
      << unknown;

  // 70000 lies above 65535, so the port is rejected before any connect is tried.
  EXPECT_EQ(RaisedText<EConnectionError>([] { TRemoteConnection::Open("localhost", 70000); }),
            "Cannot connect to localhost:70000: port 70000 is out of range 1..65535");

  // Something that listens but never answers does not hang the caller.
  const int mute = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(mute, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // listen with a backlog lets the kernel complete TCP connects that are never accepted, so Open
  // succeeds but no answer ever comes.
  ASSERT_EQ(listen(mute, 4), 0);
  socklen_t length = sizeof address;
  getsockname(mute, reinterpret_cast<sockaddr*>(&address), &length);
  const int mutePort = ntohs(address.sin_port);
  TRemoteOptions options;
  options.createTimeoutMs = 100;
  auto silent = TRemoteConnection::Open("127.0.0.1", mutePort, options);
  // CreateServerObject waits only createTimeoutMs (100 ms) for its answer, then raises.
  EXPECT_EQ(RaisedText<EConnectionError>([&] { silent->CreateServerObject(test::kTestClass); }),
            "No answer from 127.0.0.1:" + std::to_string(mutePort) + " within 100 ms");
  close(mute);

  // The server's refusal of a class arrives as its error.
  auto connection = TRemoteConnection::Open("localhost", port_);
  EXPECT_EQ(RaisedText<EDispatchError>([&] { connection->CreateServerObject("No.Such.Class"); }),
            "Invalid class string: No.Such.Class");
}

TEST_F(RemoteTest, ACallThatTimesOutEndsTheConnection) {
  TRemoteOptions options;
  options.callTimeoutMs = 100;
  Variant server(Connect(options));
  const auto start = std::chrono::steady_clock::now();
  // callTimeoutMs 100 against a 700 ms sleep: the call gives up after 100 ms, and the 600 ms bound
  // shows it did not wait for the sleep.
  EXPECT_EQ(RaisedText<EConnectionError>([&] { DispatchCall(server, "Sleep", {700}); }),
            "No answer from localhost:" + std::to_string(port_) + " within 100 ms");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
  // A timed-out call leaves the stream out of step, so the connection is ended. Every later call
  // through any proxy then reports that it is not connected.
  EXPECT_FALSE(connection_->Connected());
  EXPECT_EQ(RaisedText<EConnectionError>([&] { DispatchCall(server, "Echo", {1}); }),
            "Not connected to the application server at localhost:" + std::to_string(port_));
}

TEST_F(RemoteTest, APeerThatGoesAwayIsAConnectionError) {
  Variant server(Connect());
  Variant child = DispatchCall(server, "Child", {"c"});
  // Stopping the server frees every object at once, as the next check shows.
  server_->Stop();
  EXPECT_EQ(LiveObjects(), 0);
  const std::string text = RaisedText<EConnectionError>([&] { DispatchCall(server, "Echo", {1}); });
  // The error names the peer's host and port, whatever reason the system gives.
  EXPECT_NE(text.find("localhost:" + std::to_string(port_)), std::string::npos) << text;
  EXPECT_FALSE(connection_->Connected());
  // Proxies of children die with the connection just as the server proxy does.
  EXPECT_THROW(DispatchGet(child, "Name"), EConnectionError);
}

TEST_F(RemoteTest, ClosingFromAnotherThreadBreaksOffACallInProgress) {
  ExpectACloseBreaksOffASleep(Variant(Connect()));
}

// A call waits for its answer awake for a while before it sleeps. Neither
// way may change what the call gets, nor let it outlast its time limit or
// a close from another thread.
TEST_F(RemoteTest, ACallGetsItsAnswerWhetherItWaitsAwakeOrAsleep) {
  // The values are 0 (no waiting awake), 300 µs, and 5 000 000 µs, which is longer than every call
  // here. The results and limits must be the same for all three.
  for (int spinMicros : {0, 300, 5'000'000}) {
    SCOPED_TRACE("answerSpinMicros " + std::to_string(spinMicros));
    TRemoteOptions options;
    options.answerSpinMicros = spinMicros;
    options.callTimeoutMs = 100;
    Variant server(Connect(options));
    EXPECT_EQ(DispatchCall(server, "Echo", {"\xE4\xB8\xAD"}).AsString(), "\xE4\xB8\xAD");
    EXPECT_TRUE(DispatchCall(server, "Sleep", {20}).AsBoolean());
    const auto start = std::chrono::steady_clock::now();
    // Even while waiting awake for up to 5 s, the call still gives up at its 100 ms limit.
    EXPECT_THROW(DispatchCall(server, "Sleep", {700}), EConnectionError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));

    // With callTimeoutMs set to 0, only the close from another thread is left to end the
    // one-second sleep under each spin setting.
    options.callTimeoutMs = 0;
    ExpectACloseBreaksOffASleep(Variant(Connect(options)));
  }
}

}  // namespace
}  // namespace pellor
