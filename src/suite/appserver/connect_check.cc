#include "suite/appserver/connect_check.h"

#include "platform/dispatch/server.h"

namespace suite {

int CheckConnect(db::Connection& writer, const std::string& user, const std::string& company,
                 const std::string& program) {
  using pellor::Variant;
  // Over the network the client logged in as a user before it had its
  // server object; it may not speak for another.
  const std::string& loggedIn = pellor::ConnectionUser();
  if (!loggedIn.empty() && loggedIn != user) return kConnectUnknownUser;
  if (writer.QueryValue("SELECT MA001 FROM QRNMA WHERE MA001 = ? AND MA004 = 'Y'", {Variant(user)}).IsBlank()) {
    return kConnectUnknownUser;
  }
  if (writer.QueryValue("SELECT MB001 FROM QRNMB WHERE MB001 = ?", {Variant(company)}).IsBlank()) {
    return kConnectUnknownCompany;
  }
  pellor::Variant rights = writer.QueryValue(
      "SELECT count(*) FROM ADMMF WHERE COMPANY = ? AND upper(MF003) = upper(?) AND "
      "((MF002 = 'U' AND MF001 = ?) OR (MF002 = 'G' AND MF001 IN (SELECT MD002 FROM QRNMD WHERE MD001 = ?)))",
      {Variant(company), Variant(program), Variant(user), Variant(user)});
  if (rights.AsInteger() == 0) return kConnectNoRights;
  return kConnectAccepted;
}

}  // namespace suite
