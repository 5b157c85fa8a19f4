// The state one application server object shares with its providers: a
// company session (suite/db/company_session.h) and what only the
// application server keeps of its client's Connect. Internal to the
// application server.
#ifndef PELLOR_SUITE_APPSERVER_SESSION_H_
#define PELLOR_SUITE_APPSERVER_SESSION_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/variant.h"
#include "suite/db/company_session.h"

namespace suite {

// The user's rights row for the connected program, as SvrData hands it out:
// the user's own, else that of the first of his groups (the primary one
// first); all empty when there is none.
struct UserRights {
  std::string power;        // POWER_DATA
  std::string extra;        // EX_POWER
  std::string baseLimited;  // "Y": the base data are limited

  // Characters of POWER_DATA's fourth item (from 1) that grant what the
  // server enforces itself.
  static constexpr int kModify = 2;
  static constexpr int kDelete = 3;
  static constexpr int kAdd = 9;
  // True when that character is "Y".
  bool Allows(int character) const;
};

// Guarded by the company session's lock, as the rest of it.
struct AppSession : CompanySession {
  using CompanySession::CompanySession;

  bool connected = false;
  // UTF-8, as the database holds them.
  std::string programId;
  std::string databaseName;
  // The program's server configuration (name, value), in name order.
  std::vector<std::pair<std::string, std::string>> settings;
  // Rows the next opening of the main provider may deliver; 0 no limit.
  int topRow = 0;
  // The rights last read on the writer, with whose they are and the
  // writer's data version before the read. Every opening and every save
  // asks for them; they change only through an administrator's commit on a
  // connection of his own (the server never writes them), which changes
  // the data version.
  struct KeptRights {
    int64_t dataVersion = 0;
    std::string company, userId, programId;
    UserRights rights;
  };
  std::optional<KeptRights> keptRights;

  // Raises EDispatchError "not connected" unless a Connect was accepted.
  void RequireConnected() const;
  // The configuration value of `name` (case ignored); empty when missing.
  std::string Setting(std::string_view name) const;
  // A scalar argument a client sent as text, trimmed UTF-8; blank, an array
  // or an object reads as empty.
  std::string Text(const pellor::Variant& value) const;
};

}  // namespace suite

#endif  // PELLOR_SUITE_APPSERVER_SESSION_H_
