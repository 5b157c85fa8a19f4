/*
 * Tests TDispatchServer from both sides. A normal TRemoteConnection checks the serving, and
 * TRawClient writes hand-made frames or raw bytes that a real client would never send. TRawTable
 * lets such frames carry any object handle, and decodes incoming handles as plain placeholder
 * objects. Each test starts a server through the fixture, usually with options that tighten one
 * limit. It then checks the error frame or message the offending client gets, and that the server
 * goes on serving a fresh client through ExpectServing. The fixture's log and LiveObjects show
 * that connections were closed and their objects freed.
 */
#include "platform/dispatch/server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/remote.h"
#include "platform/rtl/errors.h"
#include "platform/dispatch/test_server_objects.h"

namespace pellor {
namespace {

using test::Eventually;
using test::LiveObjects;

// Names any handle the test wants on the wire, and decodes handles as
// placeholders.
class TRawTable : public WireObjectTable {
 public:
  // Every object encoded through this table gets the same handle, so a test can name a handle that
  // does not belong to its connection.
  explicit TRawTable(uint64_t handle = 1) : handle_(handle) {}
  uint64_t HandleOf(const DispatchPtr&) override { return handle_; }
  // Records each handle that arrives and returns an empty placeholder of the sent class, so
  // decoding never needs a real object.
  DispatchPtr ObjectOf(uint64_t handle, const std::string& className) override {
    handles.push_back(handle);
    return std::make_shared<TDispatchObject>(className);
  }
  std::vector<uint64_t> handles;

 private:
  uint64_t handle_;
};

// A client that writes whatever bytes it likes.
class TRawClient {
 public:
  // Connects to the server on loopback, with no log-in or handshake of its own, and wraps the
  // socket in a frame channel with the normal client limits for reading.
  explicit TRawClient(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    channel_ = std::make_unique<TFrameChannel>(fd_, "server", &table_, ClientWireLimits());
  }

  // Writes the bytes as they are, waiting at most 2000 ms, so broken frames reach the server
  // unchanged.
  void Send(const std::string& bytes) { channel_->Send(bytes, 2000); }
  // Encodes with the permissive limits, so the frame may break rules that the server enforces.
  void Send(const Frame& frame) { Send(EncodeFrame(frame, &table_, Permissive())); }
  // Half-closes the socket: the server reads end of stream, while this side can still receive.
  void EndWriting() { shutdown(fd_, SHUT_WR); }
  Frame Receive() { return channel_->Receive(2000); }
  // True when the server closed the connection (within two seconds).
  bool ClosedByServer() {
    try {
      channel_->Receive(2000);
    } catch (const EConnectionError& error) {
      // Any other connection error, such as a timeout with the connection still open, counts as
      // not closed.
      return std::string(error.what()).find("closed by the other side") != std::string::npos;
    }
    return false;
  }

  // Limits far above the server's, so the test can send what the server
  // must refuse.
  static WireLimits Permissive() {
    WireLimits limits;
    // The server refuses arrays nested deeper than 16, so a depth limit of 100 lets such a frame
    // be encoded.
    limits.maxDepth = 100;
    return limits;
  }

 private:
  int fd_;
  // Declared before channel_, which keeps a pointer to it, so the table is destroyed only after
  // the channel.
  TRawTable table_{99};
  std::unique_ptr<TFrameChannel> channel_;
};

class ServerTest : public test::ServerFixture {
 protected:
  // Opens a new connection and makes the server object; the connection is handed out only when the
  // caller asks for it.
  DispatchPtr Connect(std::shared_ptr<TRemoteConnection>* connection = nullptr) {
    auto opened = TRemoteConnection::Open("localhost", port_);
    if (connection != nullptr) *connection = opened;
    return opened->CreateServerObject(test::kTestClass);
  }

  // A fresh client is served normally.
  void ExpectServing() {
    Variant server(Connect());
    EXPECT_EQ(DispatchCall(server, "Echo", {"ok"}).AsString(), "ok");
  }

  // True when any line the fixture logged contains text.
  bool LogHas(const std::string& text) {
    for (const std::string& line : Log()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

// Returns the text of an E thrown by call, or a marker when nothing is thrown; other exception
// types pass through.
template <class E, class F>
std::string RaisedText(F call) {
  try {
    call();
  } catch (const E& error) {
    return error.what();
  }
  return "(nothing raised)";
}

TEST_F(ServerTest, ServesManyClientsAtOnceEachWithItsOwnObjectAndThread) {
  constexpr int kClients = 8;
  std::vector<std::thread> threads;
  std::vector<std::string> servingThreads(kClients);
  std::vector<std::string> failures(kClients);
  // Every client stays connected until all have asked for their serving
  // thread: a thread that ended may hand its id to a later one.
  std::latch allAsked(kClients);
  for (int i = 0; i < kClients; ++i) {
    threads.emplace_back([&, i] {
      Variant server;
      try {
        // Each client sets its own Value and later reads it back, so a server object shared
        // between connections would show up as another client's value.
        server = Variant(Connect());
        DispatchSet(server, "Value", Variant(i));
        for (int n = 0; n < 25; ++n) {
          Variant child = DispatchCall(server, "Child", {"c" + std::to_string(n)});
          if (DispatchCall(server, "NameOf", {child}).AsString() != "c" + std::to_string(n)) {
            failures[i] = "wrong child";
          }
        }
        if (DispatchGet(server, "Value").AsInteger() != i) failures[i] = "another client's value";
        // The server reports the thread that serves this client. Eight different answers mean one
        // thread per client.
        servingThreads[i] = DispatchGet(server, "Thread").AsString();
      } catch (const std::exception& error) {
        failures[i] = error.what();
      }
      allAsked.arrive_and_wait();
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kClients; ++i) EXPECT_EQ(failures[i], "") << "client " << i;
  EXPECT_EQ(std::set<std::string>(servingThreads.begin(), servingThreads.end()).size(),
            static_cast<size_t>(kClients));
  // Connections and objects go away asynchronously after the clients' variants are gone, so the
  // check polls.
  EXPECT_TRUE(Eventually([&] { return server_->ClientCount() == 0 && LiveObjects() == 0; }));
}

TEST_F(ServerTest, AClientBeyondTheLimitHearsServerBusyAndALaterOneGetsIn) {
  TDispatchServerOptions options;
  options.maxClients = 2;
  StartServer(options);
  std::shared_ptr<TRemoteConnection> first;
  Variant a(Connect(&first));
  Variant b(Connect());
  EXPECT_EQ(server_->ClientCount(), 2);

  // The third TCP connect still succeeds; the refusal comes as the answer to CreateServerObject.
  auto third = TRemoteConnection::Open("localhost", port_);
  EXPECT_EQ(RaisedText<EConnectionError>([&] { third->CreateServerObject(test::kTestClass); }),
            "Server busy: the application server already serves 2 clients, the most it takes; "
            "try again later");
  // After the busy answer the server closes the connection, and the client marks itself
  // disconnected.
  EXPECT_FALSE(third->Connected());
  EXPECT_EQ(DispatchCall(a, "Echo", {1}).AsInteger(), 1);  // the others go on

  first->Close();
  // The slot is freed only once the server has noticed the close, so the count is polled before a
  // new client tries.
  ASSERT_TRUE(Eventually([&] { return server_->ClientCount() == 1; }));
  ExpectServing();
}

// Every kind of broken input gets its error frame (or none, when the frame
// never completed) and the connection is closed; the server goes on.
TEST_F(ServerTest, HostileInputClosesThatConnectionAndNothingElse) {
  TDispatchServerOptions options;
  options.frameTimeoutMs = 300;
  StartServer(options);

  Variant deep = Variant::ArrayOf({1});
  for (int i = 0; i < 20; ++i) deep = Variant::ArrayOf({deep});
  // The header is followed by fields and then a one-element array. Its length field lies
  // 4+24+4+12+4+2 = 50 bytes into the encoding, and those four bytes are overwritten with the
  // length that the expected message reports.
  std::string hugeArray = EncodeFrame(CallFrame(1, 0, "CreateObject", {Variant::ArrayOf({1})}));
  // The array's length field sits after the member, the count and the tag and dimension bytes.
  const size_t lengthAt = 4 + 24 + 4 + 12 + 4 + 2;
  hugeArray.replace(lengthAt, 4, std::string("\xFF\xFF\xFF\x7F", 4));
  std::string wrongMagic = EncodeFrame(ReleaseFrame(0, 1));
  // Offset 4 is the first byte after the length prefix, where the header starts, so the frame
  // keeps its size but fails the magic check.
  wrongMagic[4] = 'X';
  const std::string sound = EncodeFrame(CallFrame(1, 0, "CreateObject", {test::kTestClass}));

  struct Case {
    const char* name;
    std::string bytes;
    const char* answer;  // part of the error message; null: closed without one
    bool endWriting;
  };
  // In the two cases whose answer is null the frame never completes: with writing ended, the
  // server reads end of stream mid-frame; without it, the server waits the 300 ms frameTimeoutMs.
  // Neither case gets an error frame.
  const std::vector<Case> cases = {
      {"text instead of frames", "GET / HTTP/1.1\r\nHost: x\r\n\r\n",
       "frame length 542393671 is larger than the limit of 16777216", false},
      {"length shorter than a header", std::string("\x03\0\0\0abc", 7), "shorter than the 24-byte header", false},
      {"wrong magic", wrongMagic, "not a frame: wrong magic", false},
      {"array longer than the limits", hugeArray, "array dimension of 2147483647 is larger than the limit of 262144", false},
      {"arrays nested too deep", EncodeFrame(CallFrame(1, 0, "CreateObject", {deep}), nullptr, TRawClient::Permissive()),
       "arrays nested deeper than the limit of 16", false},
      {"an answer frame from a client", EncodeFrame(AnswerFrame(1, 0, 1, {})), "a client sends no answer frames", false},
      {"a frame cut short", sound.substr(0, sound.size() - 5), nullptr, true},
      {"a frame that never completes", sound.substr(0, sound.size() - 5), nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRawClient raw(port_);
    raw.Send(c.bytes);
    if (c.endWriting) raw.EndWriting();
    if (c.answer != nullptr) {
      Frame answer = raw.Receive();
      EXPECT_EQ(answer.kind, FrameKind::kError);
      // Errors about the stream itself answer no request, so their request id is 0.
      EXPECT_EQ(answer.requestId, 0u);
      EXPECT_EQ(answer.errorBaseClass, "EWireError");
      EXPECT_NE(answer.errorMessage.find(c.answer), std::string::npos) << answer.errorMessage;
    }
    // Every case ends with the server closing the connection, even after an error frame.
    EXPECT_TRUE(raw.ClosedByServer());
    ExpectServing();
  }
  EXPECT_TRUE(Eventually([&] { return server_->ClientCount() == 0; }));
  EXPECT_TRUE(LogHas("closed after a bad frame"));
  EXPECT_TRUE(LogHas("No complete frame from 127.0.0.1:"));
}

TEST_F(ServerTest, CallsMustNameObjectsOfTheirOwnConnection) {
  TRawClient raw(port_);
  // On object 0 the server takes only CreateObject, and the answer carries the new object's
  // handle.
  raw.Send(CallFrame(1, 0, "CreateObject", {test::kTestClass}));
  Frame created = raw.Receive();
  ASSERT_EQ(created.kind, FrameKind::kAnswer);
  ASSERT_TRUE(created.value.IsDispatch());

  struct Case {
    Frame request;
    const char* error;
  };
  // Each refusal answers its own request id with an EDispatchError and leaves the connection open,
  // so the next case can follow on the same socket.
  const std::vector<Case> cases = {
      {PropertyGetFrame(2, 0, "Name"), "The dispatch server answers only CreateObject on object 0"},
      {CallFrame(3, 0, "CreateObject", {test::kTestClass}), "This connection has its server object already"},
      {CallFrame(4, 42, "Echo", {1}), "No object with handle 42 on this connection"},
  };
  for (const Case& c : cases) {
    raw.Send(c.request);
    Frame answer = raw.Receive();
    EXPECT_EQ(answer.kind, FrameKind::kError);
    EXPECT_EQ(answer.requestId, c.request.requestId);
    EXPECT_EQ(answer.errorBaseClass, "EDispatchError");
    EXPECT_EQ(answer.errorMessage.rfind(c.error, 0), 0u) << answer.errorMessage;
  }
  // Another connection's handle is not this one's; a released handle is gone.
  raw.Send(ReleaseFrame(0, 1));
  // The object was released just before, so its handle is unknown now. That also frees the
  // connection's only object, as the count shows.
  raw.Send(CallFrame(5, 1, "Echo", {1}));
  EXPECT_EQ(raw.Receive().errorMessage, "No object with handle 1 on this connection");
  EXPECT_EQ(LiveObjects(), 0);
}

TEST_F(ServerTest, OnlyTheNamedClassesAreServed) {
  TDispatchServerOptions options;
  // The class names are matched ignoring case, so this upper-case entry serves the test class.
  options.classes = {"Other.Class", "PELLORTEST.REMOTE"};
  StartServer(options);
  ExpectServing();

  options.classes = {"Other.Class"};
  // Restarting with a list that lacks the test class makes the server refuse it by name.
  StartServer(options);
  auto connection = TRemoteConnection::Open("localhost", port_);
  EXPECT_EQ(RaisedText<EDispatchError>([&] { connection->CreateServerObject(test::kTestClass); }),
            "The application server does not serve class PellorTest.Remote");
}

TEST_F(ServerTest, AnAnswerTooLargeForTheClientBecomesAnError) {
  TDispatchServerOptions options;
  // sendLimits bound what the server encodes: 1000 bytes of text pass, 1001 do not.
  options.sendLimits.maxTextBytes = 1000;
  StartServer(options);
  Variant server(Connect());
  EXPECT_EQ(DispatchCall(server, "Text", {1000}).AsString().size(), 1000u);
  // The answer is replaced by an EWireError naming the method, and the connection goes on, as the
  // next call shows.
  const std::string text = RaisedText<EWireError>([&] { DispatchCall(server, "Text", {1001}); });
  EXPECT_EQ(text, "The answer to Text cannot travel: Cannot encode: narrow text of 1001 bytes is "
                  "longer than the limit of 1000");
  EXPECT_EQ(DispatchCall(server, "Echo", {"next"}).AsString(), "next");
}

// Silent, or sending only frames that make nobody (a release): each is
// closed at the end of the handshake time, counted from its connecting. A
// client that made its object is past the handshake.
TEST_F(ServerTest, ClientsThatDoNotCompleteTheHandshakeAreClosed) {
  TDispatchServerOptions options;
  options.handshakeTimeoutMs = 300;
  StartServer(options);
  TRawClient silent(port_);
  TRawClient releasing(port_);
  // A release makes no object, so this client still counts as in its handshake and is closed like
  // the silent one.
  releasing.Send(ReleaseFrame(1, 5));
  TRawClient creating(port_);
  creating.Send(CallFrame(1, 0, "CreateObject", {test::kTestClass}));
  // Getting its object ends this client's handshake, so the 300 ms limit no longer applies to it.
  EXPECT_EQ(creating.Receive().kind, FrameKind::kAnswer);
  for (TRawClient* raw : {&silent, &releasing}) EXPECT_TRUE(raw->ClosedByServer());
  EXPECT_TRUE(Eventually([&] { return LogHas("did not complete its handshake within 300 ms; closed"); }));
  // The first created object has handle 1 on this connection.
  creating.Send(CallFrame(2, 1, "Echo", {7}));
  Frame answer = creating.Receive();
  EXPECT_EQ(answer.kind, FrameKind::kAnswer);
  EXPECT_EQ(answer.value.AsInteger(), 7);
  ExpectServing();
}

// One address holds at most its share of the slots.
TEST_F(ServerTest, OneAddressHoldsAtMostItsLimit) {
  TDispatchServerOptions options;
  options.maxClientsPerAddress = 1;
  StartServer(options);
  std::shared_ptr<TRemoteConnection> first;
  Variant server(Connect(&first));
  // The second connect from the same address is refused while the first holds the only slot, and
  // the text names the address and the limit.
  const std::string text = RaisedText<EConnectionError>([&] { Connect(); });
  EXPECT_NE(text.find("127.0.0.1 already holds 1 connections"), std::string::npos) << text;
  first->Close();
  // The slot is freed only after the server notices the close, so connecting is retried until it
  // succeeds.
  EXPECT_TRUE(Eventually([&] {
    try {
      Connect();
      return true;
    } catch (const EConnectionError&) {
      return false;
    }
  }));
}

TEST_F(ServerTest, StopClosesConnectedClientsAndFreesTheirObjects) {
  std::shared_ptr<TRemoteConnection> idleConnection;
  Variant idle(Connect(&idleConnection));
  Variant child = DispatchCall(idle, "Child", {"kept"});
  Variant busy(Connect());
  std::string busyError;
  // This call sleeps on the server while Stop runs, so Stop must break off a conversation that is
  // busy.
  std::thread caller([&] {
    try {
      DispatchCall(busy, "Sleep", {300});
    } catch (const EConnectionError& error) {
      busyError = error.what();
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the call is under way
  // Three objects: the idle client's server object, its child and the busy client's server object.
  EXPECT_EQ(LiveObjects(), 3);

  server_->Stop();
  caller.join();
  // Stop frees every object and client before it returns, without waiting for the sleep to end.
  EXPECT_EQ(LiveObjects(), 0);
  EXPECT_EQ(server_->ClientCount(), 0);
  EXPECT_NE(busyError, "");
  EXPECT_THROW(DispatchGet(child, "Name"), EConnectionError);
  EXPECT_FALSE(idleConnection->Connected());
  // After Stop nothing accepts new clients, so making a server object fails.
  EXPECT_THROW(TRemoteConnection::Open("localhost", port_)->CreateServerObject(test::kTestClass),
               EConnectionError);
  server_->Stop();  // twice is harmless
}

// A client's thread waits for the next call awake for a while, and only
// `maxSpinning` threads at once; the others sleep. Either way every call is
// answered, a silent client still meets the idle limit, and Stop still
// ends the conversations at once.
TEST_F(ServerTest, ThreadsWaitingAwakeKeepTheLimitsAndLetTheServerStop) {
  TDispatchServerOptions options;
  // Waiting awake for up to 5 s, with only one thread allowed to do so, means the second client's
  // thread has to sleep between calls.
  options.nextCallSpinMicros = 5'000'000;
  options.maxSpinning = 1;
  options.idleTimeoutMs = 300;
  StartServer(options);
  std::shared_ptr<TRemoteConnection> first, second;
  Variant one(Connect(&first)), two(Connect(&second));
  for (int call = 0; call < 3; ++call) {
    EXPECT_EQ(DispatchCall(one, "Echo", {call}).AsInteger(), call);
    EXPECT_EQ(DispatchCall(two, "Echo", {call + 10}).AsInteger(), call + 10);
  }
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(Eventually([&] { return server_->ClientCount() == 0; }));
  // Both clients are closed by the 300 ms idle limit, well before the 5 s of waiting awake would
  // run out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  EXPECT_TRUE(LogHas("idle for 300 ms; closed"));

  Variant three(Connect());
  EXPECT_EQ(DispatchCall(three, "Echo", {"x"}).AsString(), "x");
  const auto stopping = std::chrono::steady_clock::now();
  server_->Stop();
  // Stop returns within 2 s even though the serving thread may be waiting awake for 5 s.
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::milliseconds(2000));
  EXPECT_EQ(LiveObjects(), 0);
}

TEST_F(ServerTest, AnAddressInUseCannotBeListenedOn) {
  TDispatchServerOptions options;
  options.bindAddress = "127.0.0.1";
  options.port = port_;
  // Binds the same address and port as the running server, so Start fails and reports the system's
  // reason.
  TDispatchServer second(options);
  EXPECT_EQ(RaisedText<EConnectionError>([&] { second.Start(); }),
            "Cannot listen on 127.0.0.1:" + std::to_string(port_) + ": Address already in use");
}

}  // namespace
}  // namespace pellor
