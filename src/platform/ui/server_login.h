// Where a client program's socket connections find the user and password
// with which they log in to the application server (socket_connection.h).
//
// The client profile may hold them, in section "Server Information":
//
//   LoginUser=ZHANGWEI
//   LoginPassword=<the password scrambled as the suite stores passwords,
//                  rtl/sql_password.h>
//
// What the profile lacks is asked once through the platform's input dialog
// and kept for the rest of the process, for every server.
#ifndef PELLOR_UI_SERVER_LOGIN_H_
#define PELLOR_UI_SERVER_LOGIN_H_

#include <string>

#include "platform/db/socket_connection.h"

namespace pellor {

// The credential source of the client profile `iniFileName`, asking through
// CurrentPlatform() for what it lacks. A cancelled question gives no log-in
// (and is asked again by the next connection). A LoginPassword that does not
// decode raises EConnectionError naming the file.
TSocketConnection::TCredentialSource ProfileCredentialSource(std::string iniFileName);

}  // namespace pellor

#endif  // PELLOR_UI_SERVER_LOGIN_H_
