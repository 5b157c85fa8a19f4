/*
 * Holds where and how to reach an application server and opens a connection to it, either by
 * creating the object in-process or over TCP with an optional log-in. Each setter refuses to
 * change while connected. Open chooses the route from the address, obtains credentials from the
 * instance or from a process-wide source, and records connected_ before firing OnConnect. Release
 * tears down the server object and the remote link without events; Close and SetAppServer add the
 * notifications on top of it.
 */
#include "platform/db/socket_connection.h"

#include <mutex>
#include <utility>

#include "platform/dispatch/class_factory.h"
#include "platform/rtl/errors.h"

namespace pellor {

PELLOR_DEFINE_CLASS(TSocketConnection, TCustomRemoteServer);

namespace {

// Guards the process-wide credential source, which any thread may set or read.
std::mutex gCredentialMutex;
TSocketConnection::TCredentialSource gCredentialSource;

}  // namespace

void TSocketConnection::SetCredentialSource(TCredentialSource source) {
  std::lock_guard<std::mutex> lock(gCredentialMutex);
  gCredentialSource = std::move(source);
}

// A password set through SetPassword is always checked against the connected state, even when it
// has not changed; a user name is checked only when it changes.
void TSocketConnection::SetUserName(const std::string& user) {
  if (user == userName_) return;
  CheckInactive("UserName");
  userName_ = user;
}

void TSocketConnection::SetPassword(const std::string& password) {
  CheckInactive("Password");
  password_ = password;
}

void TSocketConnection::DefineProperties(PropertyBuilder<TSocketConnection>& p) {
  p.Text("Address", &TSocketConnection::Address, &TSocketConnection::SetAddress)
      .Text("Host", &TSocketConnection::Host, &TSocketConnection::SetHost)
      .Integer("Port", &TSocketConnection::Port, &TSocketConnection::SetPort)
      .Text("ServerName", &TSocketConnection::ServerName, &TSocketConnection::SetServerName)
      .Text("ServerGUID", &TSocketConnection::ServerGUID, &TSocketConnection::SetServerGUID)
      .Bool("Connected", &TSocketConnection::Connected, &TSocketConnection::SetConnected)
      .Event("OnConnect", &TSocketConnection::OnConnect)
      .Event("OnDisconnect", &TSocketConnection::OnDisconnect);
}

TSocketConnection::TSocketConnection(TComponent* owner) : TCustomRemoteServer(owner) {}

TSocketConnection::~TSocketConnection() { Release(); }

void TSocketConnection::CheckInactive(const char* property) const {
  if (connected_) {
    throw EConnectionError(std::string("Cannot change ") + property + " of " +
                           (Name().empty() ? std::string("a socket connection") : Name()) +
                           " while it is connected");
  }
}

// Only a non-empty address clears Host; setting an empty address leaves Host as it was.
void TSocketConnection::SetAddress(const std::string& address) {
  if (address == address_) return;
  CheckInactive("Address");
  address_ = address;
  if (!address_.empty()) host_.clear();
}

void TSocketConnection::SetHost(const std::string& host) {
  if (host == host_) return;
  CheckInactive("Host");
  host_ = host;
  if (!host_.empty()) address_.clear();
}

void TSocketConnection::SetPort(int port) {
  if (port == port_) return;
  CheckInactive("Port");
  port_ = port;
}

void TSocketConnection::SetServerName(const std::string& name) {
  if (name == serverName_) return;
  CheckInactive("ServerName");
  serverName_ = name;
}

void TSocketConnection::SetServerGUID(const std::string& guid) {
  if (guid == serverGuid_) return;
  CheckInactive("ServerGUID");
  serverGuid_ = guid;
}

void TSocketConnection::SetConnected(bool connected) {
  if (connected) {
    Open();
  } else {
    Close();
  }
}

void TSocketConnection::Open() {
  if (connected_) return;
  const std::string who = Name().empty() ? std::string("the socket connection") : Name();
  if (serverName_.empty()) {
    throw EConnectionError("Cannot open " + who + ": no ServerName is set");
  }
  // The local route ignores Host, Port and credentials. A Host-only setup has an empty address_,
  // which takes the TCP route.
  if (IsLocalAddress(address_)) {
    appServer_ = Variant(CreateObject(serverName_));
  } else {
    const std::string& where = address_.empty() ? host_ : address_;
    if (where.empty()) {
      throw EConnectionError("Cannot open " + who + ": neither Address nor Host is set");
    }
    std::string user = userName_;
    std::string password = password_;
    // The source is copied under the lock and called outside it, so a slow or prompting source
    // does not hold the mutex. If it answers false, the attempt goes ahead with no log-in.
    if (user.empty()) {
      TCredentialSource source;
      {
        std::lock_guard<std::mutex> lock(gCredentialMutex);
        source = gCredentialSource;
      }
      if (source && !source(where + ":" + std::to_string(port_), user, password)) user.clear();
    }
    std::shared_ptr<TRemoteConnection> remote = TRemoteConnection::Open(where, port_, options_);
    // If log-in or object creation throws, the remote link is closed before the error is rethrown,
    // so no half-open link is left.
    try {
      if (!user.empty()) remote->LogIn(user, password);
      appServer_ = Variant(remote->CreateServerObject(serverName_));
    } catch (...) {
      remote->Close();
      throw;
    }
    // remote_ is set only after success, and connected_ is set before OnConnect so the handler
    // already sees Connected as true.
    remote_ = std::move(remote);
  }
  connected_ = true;
  if (OnConnect) OnConnect(this);
}

Variant TSocketConnection::GetServer() {
  if (!connected_) Open();
  return appServer_;
}

// connected_ is cleared first and the server object is dropped before the remote is closed. The
// destructor relies on this method so that no event fires.
bool TSocketConnection::Release() {
  const bool wasOpen = connected_;
  connected_ = false;
  appServer_ = Variant();
  if (remote_ != nullptr) {
    remote_->Close();
    remote_.reset();
  }
  return wasOpen;
}

void TSocketConnection::Close() {
  if (Release() && OnDisconnect) OnDisconnect(this);
}

void TSocketConnection::SetAppServer(const Variant& server) {
  if (server.IsBlank()) {
    Close();
    return;
  }
  if (!server.IsDispatch()) throw EDispatchError("Variant does not reference an automation object");
  // Close fires OnDisconnect for whatever was open before and drops remote_, so the caller's
  // object is held only through appServer_.
  Close();
  appServer_ = server;
  connected_ = true;
  if (OnConnect) OnConnect(this);
}

}  // namespace pellor
