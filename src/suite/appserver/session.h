// The state one application server object shares with its providers: a
// company session (suite/db/company_session.h) and what only the
// application server keeps of its client's Connect. Internal to the
// application server.
#ifndef PELLOR_SUITE_APPSERVER_SESSION_H_
#define PELLOR_SUITE_APPSERVER_SESSION_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/variant.h"
#include "suite/db/company_session.h"

namespace suite {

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
