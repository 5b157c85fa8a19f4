// The server side of the dispatch protocol (remote.h): serves objects made
// by the class factory to many TCP clients at once.
//
// Each accepted client gets a thread of its own and, through its first call
// ("CreateObject" on object 0 with a class name), one server object created
// by pellor::CreateObject. Every object of a connection (the server object
// and whatever it hands out) is used by that connection's thread only and is
// freed when the client disconnects, so a server object may keep per-client
// state such as a database connection without locking.
//
// Clients are untrusted. Every frame is decoded under ServerWireLimits(); a
// frame that breaks the format or the limits, or is of a kind a client never
// sends, gets an error frame (request id 0) and the connection is closed.
// Whatever a call raises travels back as an error frame and the connection
// stays. Beyond the client limit a new client gets the error frame "Server
// busy" and is closed, and so is a client beyond the limit of its address. A
// client that has not created its object within the handshake time, or stays
// silent past the idle time, is closed. None of this ever
// ends the server.
//
// A server given a verifier look-up (findVerifier) makes every client prove
// its user's password (auth.h) before it may create its server object:
// "Hello" on object 0 with the user name answers the user's salt, iteration
// count and a fresh nonce; "Login" with the proof of the password ends the
// log-in. Anything else before that, or a wrong proof, is refused for the
// whole connection after a delay that grows with the failures of the
// address. A user without a verifier gets a salt made up from the user name,
// so that the answers do not tell who exists.
#ifndef PELLOR_DISPATCH_SERVER_H_
#define PELLOR_DISPATCH_SERVER_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/auth.h"
#include "platform/dispatch/remote.h"
#include "platform/dispatch/wire.h"

namespace pellor {

struct TDispatchServerOptions {
  // A numeric address or a name; "0.0.0.0" listens on every IPv4 address,
  // "::" on every address.
  std::string bindAddress = "0.0.0.0";
  // 0 lets the system choose a free port; Port() tells which.
  int port = 211;
  // Clients served at once; each costs a thread and its server object.
  int maxClients = 64;
  // Classes a client may create, compared without regard to case. Empty
  // allows every class the class factory knows, which includes every class
  // of the settings store's class table: name the served classes instead
  // wherever clients are not all trusted.
  std::vector<std::string> classes;
  // Clients served at once from one address (the peer's host, whatever its
  // port), so that one machine cannot take every slot.
  int maxClientsPerAddress = 16;
  // Within this time of connecting a client must have created its server
  // object; until then it holds a slot without being anybody, and frames of
  // other kinds (releases) do not count. A client program may keep an
  // object it made unused for a while (the look-up server's, until the user
  // asks for a look-up): from then on the idle time bounds it.
  int handshakeTimeoutMs = 10000;
  // Between calls a client may stay silent this long (0: for ever; the
  // keep-alive probes still notice a vanished client).
  int idleTimeoutMs = 0;
  // Once a frame has begun, the rest of it must arrive within this time, so
  // that a client trickling bytes cannot hold its slot.
  int frameTimeoutMs = 60000;
  // An answer must be taken by the client within this time.
  int sendTimeoutMs = 60000;
  // After an answer a client's thread waits this long awake for the next
  // call before it sleeps: a client often calls again at once (the next
  // packet, the cursor's close), and a sleeping thread pays the machine's
  // wake-up, more than a loopback round trip. At most `maxSpinning` threads
  // spin at a time (0: half the processors, at least one), so that waiting
  // never takes the processors from calls being served.
  int nextCallSpinMicros = 300;
  int maxSpinning = 0;
  // What a client may send.
  WireLimits receiveLimits = ServerWireLimits();
  // What the server sends: what a client accepts.
  WireLimits sendLimits = ClientWireLimits();
  // The verifier of a user's password, nothing for a user who has none.
  // Unset: clients need not log in. Called from the client threads, several
  // at once; what it raises refuses the connection with its message.
  std::function<std::optional<TPasswordVerifier>(const std::string& user)> findVerifier;
  // A refused log-in is answered after this delay, doubled for each further
  // failure of the same address up to the maximum, so that guessing is
  // slow; the wait holds the client's own thread only. An address's
  // failures are forgotten a quarter of an hour after its last one, not by
  // a log-in that succeeds: a user must not reset the count between
  // guesses at another user's password.
  int loginDelayMs = 500;
  int maxLoginDelayMs = 8000;
  // Told of connections that come, go or fail ("127.0.0.1:40312: ..."). Called
  // from the server's threads, one line at a time.
  std::function<void(const std::string& line)> log;
};

class TDispatchServer {
 public:
  explicit TDispatchServer(TDispatchServerOptions options);
  // Stops the server.
  ~TDispatchServer();
  TDispatchServer(const TDispatchServer&) = delete;
  TDispatchServer& operator=(const TDispatchServer&) = delete;

  // Binds, listens and starts accepting. Raises EConnectionError when the
  // address cannot be resolved or bound (a port in use, no permission).
  void Start();
  // Stops accepting, wakes every client thread blocked on its socket, waits
  // for calls in progress to finish, frees every connection's objects and
  // joins the threads. Safe to call twice, and from any thread but the
  // server's own; not from a signal handler (it waits): a signal handler
  // sets a flag that another thread acts on.
  void Stop();

  // The port listened on, the one the system chose for port 0 included.
  int Port() const { return port_; }
  // Clients connected now (not counting refused ones).
  int ClientCount() const;

 private:
  struct TClient;
  class TConversation;  // one client's frames, step by step (server.cc)

  void AcceptLoop();
  void Serve(TClient* client, int fd, std::string peer);
  // Answers a client beyond the limit and keeps its socket until it closes
  // or a moment passed, so the client reads the answer instead of a reset.
  void Refuse(int fd, const std::string& peer, const std::string& reason);
  void Reap(bool all);
  void Wake();
  void Log(const std::string& line) const;
  // Counts a refused log-in of `host`; the delay before its answer.
  int NoteLoginFailure(const std::string& host);

  const TDispatchServerOptions options_;
  int listenFd_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  std::atomic<int> spinning_{0};  // client threads spinning for their next call
  int maxSpinning_ = 1;

  mutable std::mutex logMutex_;
  mutable std::mutex mutex_;  // guards clients_, active_ and every TClient's fd and done
  std::list<TClient> clients_;
  int active_ = 0;
  std::map<std::string, int> perAddress_;  // clients served by peer host

  struct TRefused {
    int fd;
    int64_t deadlineMs;
  };
  std::vector<TRefused> refused_;  // the accept thread's alone

  struct TLoginFailures {
    int count = 0;
    int64_t lastMs = 0;
  };
  std::mutex failuresMutex_;
  std::map<std::string, TLoginFailures> loginFailures_;  // by peer host
  // Keys the made-up salts of unknown users; new for each server.
  const std::string secret_ = RandomBytes(32);
};

// The user the client of the calling connection thread proved to be; empty
// when its server does not ask for log-ins, and outside a connection.
const std::string& ConnectionUser();

}  // namespace pellor

#endif  // PELLOR_DISPATCH_SERVER_H_
