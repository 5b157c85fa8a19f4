/*
 * Builds a credential source that reads the log-in user and scrambled password from the given
 * profile on every call and asks through the platform's input dialog for whatever is missing.
 * Answers go into one TAsked shared by all copies of the returned source and guarded by its mutex,
 * so the questions come once and every later call, for any server, reuses them.
 */
#include "platform/ui/server_login.h"

#include <memory>
#include <mutex>
#include <utility>

#include "platform/rtl/errors.h"
#include "platform/rtl/inifile.h"
#include "platform/rtl/sql_password.h"
#include "platform/ui/platform.h"

namespace pellor {

namespace {

constexpr char kSection[] = "Server Information";

// known becomes true only after both questions were answered, so a cancel leaves the next call to
// ask again.
struct TAsked {
  std::mutex mutex;
  std::string user;
  std::string password;
  bool known = false;
};

}  // namespace

TSocketConnection::TCredentialSource ProfileCredentialSource(std::string iniFileName) {
  auto asked = std::make_shared<TAsked>();
  return [iniFileName = std::move(iniFileName), asked](const std::string& server, std::string& user,
                                                       std::string& password) {
    TIniFile file(iniFileName);
    user = file.ReadString(kSection, "LoginUser", "");
    const std::string scrambled = file.ReadString(kSection, "LoginPassword", "");
    // A profile user without a password skips the user question below and still asks for the
    // password.
    if (!user.empty() && !scrambled.empty()) {
      if (!DecodeSqlPassword(scrambled, password)) {
        throw EConnectionError("LoginPassword in " + iniFileName + " is not a scrambled password");
      }
      return true;
    }

    // The lock is held across the dialogs, so a second connection asking at the same moment waits
    // and then takes the first one's answers.
    std::lock_guard<std::mutex> lock(asked->mutex);
    if (!asked->known) {
      std::string answer = user;
      if (user.empty() && !CurrentPlatform().InputQuery("Log in", "User for the application server at " + server,
                                                        false, answer)) {
        return false;
      }
      std::string secret;
      if (answer.empty() || !CurrentPlatform().InputQuery("Log in", "Password of " + answer + " for the "
                                                          "application server at " + server, true, secret)) {
        return false;
      }
      asked->user = std::move(answer);
      asked->password = std::move(secret);
      asked->known = true;
    }
    user = asked->user;
    password = asked->password;
    return true;
  };
}

}  // namespace pellor
