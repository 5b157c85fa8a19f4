// The command line of tamlo-appserver.
#ifndef PELLOR_APPSERVER_APPSERVER_OPTIONS_H_
#define PELLOR_APPSERVER_APPSERVER_OPTIONS_H_

#include <optional>
#include <string>

namespace appserver {

// Exit codes.
constexpr int kExitOk = 0;       // served, then stopped by SIGINT or SIGTERM
constexpr int kExitFailed = 1;   // could not start (database, address, port)
constexpr int kExitUsage = 2;    // wrong command line

// Each client holds a thread and two database connections; PostgreSQL's
// default of 100 connections leaves room for this many and for others.
constexpr int kDefaultMaxClients = 32;
constexpr int kMaxMaxClients = 1000;
// Clients of one address: a few workstations' worth behind one router, not
// the whole server.
constexpr int kDefaultMaxPerAddress = 16;
// A client that has not made its server object within this time holds a
// slot for nothing.
constexpr int kDefaultHandshakeSeconds = 10;
// A client silent this long (no call at all) gives its slot back; a user
// who left the program open over lunch connects again.
constexpr int kDefaultIdleSeconds = 3600;

// Refused log-ins: 0.5 s, doubling to 8 s.
constexpr int kDefaultLoginDelayMs = 500;
constexpr int kLoginDelayDoublings = 4;

struct ServeOptions {
  // Empty: the settings store's ServerPath.
  std::string serverRoot;
  // Unset: the server profile's ServerPort ([DBPasswordCtrl], default 211).
  std::optional<int> port;
  std::string bindAddress = "127.0.0.1";
  int maxClients = kDefaultMaxClients;
  int maxPerAddress = kDefaultMaxPerAddress;
  int handshakeSeconds = kDefaultHandshakeSeconds;
  int idleSeconds = kDefaultIdleSeconds;  // 0: no limit
  // The delay of an address's first refused log-in; each further one
  // doubles it, up to 16 times this.
  int loginDelayMs = kDefaultLoginDelayMs;
  bool help = false;
  // "tamlo-appserver passwd USER": set USER's log-in password instead of
  // serving.
  bool passwd = false;
  std::string passwdUser;
};

extern const char kUsage[];

// Reads argv[1..]. Empty when the line is good, else what is wrong with it.
std::string ParseServeOptions(int argc, char** argv, ServeOptions& options);

}  // namespace appserver

#endif  // PELLOR_APPSERVER_APPSERVER_OPTIONS_H_
