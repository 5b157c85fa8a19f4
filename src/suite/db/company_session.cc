/*
 * Builds a session by moving the trusted and the confined connection out of an opened server
 * database, and runs both text conversions in the session's client code page.
 */
#include "suite/db/company_session.h"

#include <utility>

#include "suite/db/client_text.h"

namespace suite {

CompanySession::CompanySession(ServerDatabase database)
    : writer(std::move(database.writer)),
      gateway(std::make_unique<db::SqlGateway>(std::move(database.confined))),
      clientCodePage(database.clientCodePage) {}

std::string CompanySession::ToUtf8(const pellor::Variant& value) const {
  return ClientTextToUtf8(value, clientCodePage);
}

pellor::Variant CompanySession::ToClient(const pellor::Variant& value) const {
  return Utf8ToClient(value, clientCodePage);
}

}  // namespace suite
