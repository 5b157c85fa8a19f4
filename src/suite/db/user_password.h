// The passwords with which users log in to the application server over the
// network, kept as verifiers in ADMPW (platform/dispatch/auth.h): a salt,
// an iteration count and a stored key, never the password.
#ifndef PELLOR_SUITE_DB_USER_PASSWORD_H_
#define PELLOR_SUITE_DB_USER_PASSWORD_H_

#include <optional>
#include <string>

#include "platform/dispatch/auth.h"
#include "suite/db/database.h"

namespace suite::db {

// Gives `user`, who must be a user of the suite (QRNMA), the password
// `password`, replacing the one before. Raises EDatabaseError for an unknown
// user or an empty password.
void SetUserPassword(Connection& writer, const std::string& user, const std::string& password,
                     int iterations = pellor::kPasswordIterations);

// The verifier of an active user's password; nothing for a user who has
// none, is unknown or is no longer active.
std::optional<pellor::TPasswordVerifier> FindPasswordVerifier(Connection& connection, const std::string& user);

}  // namespace suite::db

#endif  // PELLOR_SUITE_DB_USER_PASSWORD_H_
