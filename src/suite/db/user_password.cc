/*
 * Stores users' password verifiers in ADMPW and reads them back. SetUserPassword checks the user
 * in QRNMA, then deletes and inserts that user's verifier inside one write transaction, so nothing
 * is committed unless every step succeeds. FindPasswordVerifier joins ADMPW to QRNMA, which limits
 * it to users whose MA004 is 'Y', and turns the hex salt and key back into bytes.
 */
#include "suite/db/user_password.h"

#include "platform/rtl/errors.h"

namespace suite::db {

using pellor::Variant;

void SetUserPassword(Connection& writer, const std::string& user, const std::string& password, int iterations) {
  // Checked before the transaction opens, so an empty password never touches the database.
  if (password.empty()) throw pellor::EDatabaseError("The password of user " + user + " may not be empty");
  WriteTransaction transaction(writer);
  // The existence check runs inside the transaction, so it and the write that follows see the same
  // data.
  if (writer.QueryValue("SELECT MA001 FROM QRNMA WHERE MA001 = ?", {Variant(user)}).IsBlank()) {
    throw pellor::EDatabaseError("There is no user " + user + " in " + writer.Location());
  }
  const pellor::TPasswordVerifier verifier = pellor::MakePasswordVerifier(password, iterations);
  // Deleting first turns the insert into a replacement, however many rows the user had before.
  writer.Execute("DELETE FROM ADMPW WHERE PW001 = ?", {Variant(user)});
  writer.Execute("INSERT INTO ADMPW (PW001, PW002, PW003, PW004, PW005) VALUES (?, ?, ?, ?, ?)",
                 {Variant(user), Variant(verifier.algorithm), Variant(verifier.iterations),
                  Variant(pellor::ToHex(verifier.salt)), Variant(pellor::ToHex(verifier.storedKey))});
  transaction.Commit();
}

std::optional<pellor::TPasswordVerifier> FindPasswordVerifier(Connection& connection, const std::string& user) {
  auto cursor = connection.Query(
      "SELECT PW002, PW003, PW004, PW005 FROM ADMPW JOIN QRNMA ON MA001 = PW001 WHERE PW001 = ? AND MA004 = 'Y'",
      {Variant(user)});
  // No row means the user has no verifier, is unknown, or has an MA004 other than 'Y'.
  if (!cursor->Next()) return std::nullopt;
  pellor::TPasswordVerifier verifier;
  verifier.algorithm = cursor->Value(0).AsString();
  verifier.iterations = cursor->Value(1).AsInteger();
  verifier.salt = pellor::FromHex(cursor->Value(2).AsString());
  verifier.storedKey = pellor::FromHex(cursor->Value(3).AsString());
  return verifier;
}

}  // namespace suite::db
