/*
 * Parses the command line of tamlo-appserver into ServeOptions and holds its usage text.
 * ParseServeOptions walks the arguments once. It handles --help, the leading passwd word and its
 * user, and then the options that take a value. Bounded counts are looked up in a table that pairs
 * each option with its range and a pointer to the ServeOptions field it fills. It returns the
 * first problem as a message, or an empty string on success, and fields parsed before a problem
 * stay set.
 */
#include "appserver/appserver_options.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace appserver {

const char kUsage[] =
    "usage: tamlo-appserver [options]\n"
    "       tamlo-appserver passwd [--site DIR | --server-root DIR] USER\n"
    "\n"
    "Serves the application server \"ZEVUD01E.Class1\" and the suite's other server\n"
    "objects to the suite's programs over TCP. Each client gets a server object\n"
    "and a database connection of its own. The database is the one the server\n"
    "profile PellorS.ini under the server root chooses: the SQLite file\n"
    "pellor.db there (the default), or PostgreSQL with [DBE Setting]\n"
    "MainDBType=POSTGRESQL, MainDBName, MainServerName (host, host:port or\n"
    "host,port), MainUserName and the stored password. It is created and seeded\n"
    "on the first start.\n"
    "\n"
    "  --server-root DIR  the server root (default: ServerPath of the settings store,\n"
    "                     PELLOR_REGISTRY, else /etc/pellor/registry.ini)\n"
    "  --site DIR         the site folder of tamlo init: the server root is DIR/server\n"
    "  --port N           the port (default: [DBPasswordCtrl] ServerPort of the\n"
    "                     profile, else 211); 0 lets the system choose a free one.\n"
    "                     On Linux a port below 1024 needs root\n"
    "  --bind ADDRESS     the address to listen on (default 127.0.0.1; 0.0.0.0 for\n"
    "                     every IPv4 address, :: for every address)\n"
    "  --max-clients N    clients served at once, 1 to 1000 (default 32); one more\n"
    "                     gets the answer \"Server busy\" and is closed\n"
    "  --max-per-address N  clients served at once from one address, 1 to 1000\n"
    "                     (default 16); one more is told \"Server busy\" and closed\n"
    "  --handshake-timeout S  seconds, 1 to 3600 (default 10), within which a new\n"
    "                     connection must create its server object\n"
    "  --idle-timeout S   seconds a connection may stay without a call before it is\n"
    "                     closed, 0 to 604800 (default 3600; 0: no limit)\n"
    "  --login-delay MS   the wait before the answer to a refused log-in, 0 to\n"
    "                     10000 (default 500), doubled for each further failure\n"
    "                     of the same address up to 16 times it\n"
    "  --help             this text\n"
    "\n"
    "Every client logs in as a user of the suite with that user's password before\n"
    "it gets a server object; a user without a password cannot connect. \"passwd\"\n"
    "sets USER's password to the first line of standard input (kept only as a\n"
    "salted slow hash) and exits. The link is not encrypted: serve trusted local\n"
    "networks only.\n"
    "\n"
    "When it listens it prints \"listening on ADDRESS:PORT\". SIGINT or SIGTERM stop\n"
    "it: it stops accepting, lets the calls in progress finish, closes every\n"
    "connection and exits with 0.\n"
    "\n"
    "Exit codes:\n"
    "  0  stopped by SIGINT or SIGTERM\n"
    "  1  could not start: no server root, a database it cannot open, an address\n"
    "     or port it cannot listen on\n"
    "  2  wrong usage\n";

namespace {

// Only a whole base-10 number within [low, high] passes. Empty text, trailing characters as in
// "12x", overflow reported through errno, or an out-of-range value return false and leave value
// untouched.
bool ParseNumber(const char* text, long low, long high, int& value) {
  if (*text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  long parsed = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
  value = static_cast<int>(parsed);
  return true;
}

// The options that take a count within bounds; `what` names its unit in the
// complaint about a value out of them.
struct NumberOption {
  std::string_view name;
  long low;
  long high;
  // The member that receives the parsed value, applied as options.*field.
  int ServeOptions::*field;
  const char* what;
};

// The ranges in kUsage are written separately and must be kept in step with these bounds.
constexpr NumberOption kNumberOptions[] = {
    {"--max-clients", 1, kMaxMaxClients, &ServeOptions::maxClients, "number"},
    {"--max-per-address", 1, kMaxMaxClients, &ServeOptions::maxPerAddress, "number"},
    {"--handshake-timeout", 1, 3600, &ServeOptions::handshakeSeconds, "number of seconds"},
    {"--idle-timeout", 0, 604800, &ServeOptions::idleSeconds, "number of seconds"},
    {"--login-delay", 0, 10000, &ServeOptions::loginDelayMs, "number of milliseconds"},
};

// Exact-name linear search; null means arg is not a bounded-count option.
const NumberOption* FindNumberOption(std::string_view arg) {
  for (const NumberOption& option : kNumberOptions) {
    if (option.name == arg) return &option;
  }
  return nullptr;
}

}  // namespace

std::string ParseServeOptions(int argc, char** argv, ServeOptions& options) {
  bool site = false;
  bool root = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // This only sets a flag and parsing continues. An error met earlier has already returned, so
    // help is set only if nothing before it failed.
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    // passwd is the subcommand only as the first argument; anywhere else it falls through to
    // "unknown option".
    if (i == 1 && arg == "passwd") {
      options.passwd = true;
      continue;
    }
    // In passwd mode any argument not starting with '-' is the user; a second such argument, as in
    // "passwd a b", is refused.
    if (options.passwd && !arg.starts_with("-")) {
      if (!options.passwdUser.empty()) return "passwd takes one user, not " + std::string(arg) + " too";
      options.passwdUser = arg;
      continue;
    }
    // Apart from --site and --server-root, every option is refused in passwd mode, including
    // --port and the count options.
    if (options.passwd && arg != "--site" && arg != "--server-root") {
      return "passwd takes only --site or --server-root and the user, not " + std::string(arg);
    }
    const NumberOption* number = FindNumberOption(arg);
    // Every remaining option takes a value, so unknown names are refused before the value check.
    if (arg != "--server-root" && arg != "--site" && arg != "--port" && arg != "--bind" && number == nullptr) {
      return "unknown option " + std::string(arg);
    }
    // A missing or empty next argument is an error. A next argument starting with '-' is still
    // taken as the value, so "--bind --port" binds to "--port".
    if (i + 1 >= argc || argv[i + 1][0] == '\0') return "option " + std::string(arg) + " needs a value";
    const char* value = argv[++i];
    if (arg == "--server-root") {
      options.serverRoot = value;
      root = true;
    } else if (arg == "--site") {
      // Trailing slashes are stripped but a lone "/" is kept: "/srv/site/" gives
      // "/srv/site/server", and "/" gives "//server".
      std::string folder = value;
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      options.serverRoot = folder + "/server";
      site = true;
    } else if (arg == "--port") {
      int port = 0;
      // 0 passes, letting the system choose the port.
      if (!ParseNumber(value, 0, 65535, port)) return "--port " + std::string(value) + " is no port from 0 to 65535";
      options.port = port;
    } else if (arg == "--bind") {
      options.bindAddress = value;
    } else if (!ParseNumber(value, number->low, number->high, options.*number->field)) {
      return std::string(arg) + " " + value + " is no " + number->what + " from " + std::to_string(number->low) +
             " to " + std::to_string(number->high);
    }
  }
  // Checked after the loop, so the order does not matter; repeating one of the two options is
  // allowed, and the last one wins.
  if (site && root) return "give --site or --server-root, not both";
  // help excuses a missing user, so "passwd --help" reaches the usage text.
  if (options.passwd && options.passwdUser.empty() && !options.help) return "passwd needs the user whose password to set";
  return std::string();
}

}  // namespace appserver
