/*
 * Reads the server profile's database, code page and port settings into a ServerProfile, and
 * derives PostgreSQL connection parameters from it. ReadServerProfile comes first: it refuses a
 * profile that exists but cannot be read, falls back to defaults for missing keys and decodes the
 * stored password. PostgresParamsOf then splits MainServerName into host and port, checking each
 * port through PortOf.
 */
#include "suite/db/server_profile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/rtl/codepage.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/inifile.h"
#include "platform/rtl/sql_password.h"
#include "platform/rtl/strutils.h"

namespace suite {

namespace {

constexpr int kDefaultPostgresPort = 5432;

bool AllDigits(std::string_view text) {
  // Empty text does not count as digits, so an empty port after a separator fails in PortOf.
  if (text.empty()) return false;
  for (char ch : text)
    if (ch < '0' || ch > '9') return false;
  return true;
}

int PortOf(std::string_view text, const ServerProfile& profile) {
  std::string trimmed = pellor::Trim(std::string(text));
  // At most five digits keep std::stoi within int range; the range test then refuses 0 and
  // anything from 65536 up, while "08" gives 8.
  if (AllDigits(trimmed) && trimmed.size() <= 5) {
    int port = std::stoi(trimmed);
    if (port >= 1 && port <= 65535) return port;
  }
  throw pellor::EDatabaseError("MainServerName '" + profile.mainServerName + "' in " + profile.fileName +
                               " names the port '" + trimmed + "', which is no number from 1 to 65535");
}

}  // namespace

std::string EncodeProfilePassword(std::string_view plain) { return pellor::EncodeSqlPassword(plain); }

bool DecodeProfilePassword(std::string_view encoded, std::string& plain) {
  return pellor::DecodeSqlPassword(encoded, plain);
}

ServerProfile ReadServerProfile(const std::string& serverRoot) {
  ServerProfile profile;
  profile.fileName = (std::filesystem::path(serverRoot) / kServerProfileName).string();
  // A missing profile means the defaults; one that is there but cannot be
  // read would silently mean them too, on the wrong database.
  std::error_code error;
  // If the existence check itself fails, it reports false and the profile reads as missing,
  // falling back to the defaults.
  if (std::filesystem::exists(profile.fileName, error)) {
    if (!std::filesystem::is_regular_file(profile.fileName, error)) {
      throw pellor::EDatabaseError("The server profile " + profile.fileName + " cannot be read: it is no file");
    }
    // Opening a stream here turns a file that cannot be opened into an error carrying errno's
    // text, before any key is read.
    if (!std::ifstream(profile.fileName)) {
      throw pellor::EDatabaseError("The server profile " + profile.fileName + " cannot be read: " +
                                   std::strerror(errno));
    }
  }
  pellor::TIniFile file(profile.fileName);
  const char* kDbe = "DBE Setting";

  std::string codePage = pellor::Trim(file.ReadString("CodePage", "DBCodePage", "936"));
  // Only exactly "950" chooses Big5; any other value, malformed ones included, keeps GB.
  profile.dbCodePage = codePage == "950" ? pellor::kCodePageBig5 : pellor::kCodePageGB;

  profile.mainDbType = file.ReadString(kDbe, "MainDBType", "MSSQL");
  profile.backend = db::BackendForMainDBType(pellor::Trim(profile.mainDbType));
  profile.mainDbName = pellor::Trim(file.ReadString(kDbe, "MainDBName", ""));
  profile.mainServerName = pellor::Trim(file.ReadString(kDbe, "MainServerName", ""));
  profile.mainUserName = pellor::Trim(file.ReadString(kDbe, "MainUserName", "sa"));
  std::string stored = file.ReadString(kDbe, kMainPasswordKey, "");
  if (!DecodeProfilePassword(stored, profile.mainPassword)) {
    throw pellor::EDatabaseError(std::string("The password (key ") + kMainPasswordKey + " of [" + kDbe + "]) in " +
                                 profile.fileName + " cannot be decoded: it is not a stored password");
  }
  // A negative timeout is clamped to 0, which PostgresParamsOf treats as no timeout given.
  profile.mainConnectionTimeOut = std::max(0, file.ReadInteger(kDbe, "MainConnectionTimeOut", 0));
  std::string port = pellor::Trim(file.ReadString("DBPasswordCtrl", "ServerPort", ""));
  if (!port.empty()) {
    // This applies the same digit and length test as PortOf, through TryStrToInt; when the key is
    // absent the port stays kDefaultServerPort.
    std::optional<int> number = AllDigits(port) && port.size() <= 5 ? pellor::TryStrToInt(port) : std::nullopt;
    if (!number || *number < 1 || *number > 65535) {
      throw pellor::EDatabaseError("ServerPort '" + port + "' ([DBPasswordCtrl]) in " + profile.fileName +
                                   " is no port from 1 to 65535");
    }
    profile.serverPort = *number;
  }
  return profile;
}

db::PostgresParams PostgresParamsOf(const ServerProfile& profile) {
  if (profile.mainDbName.empty()) {
    throw pellor::EDatabaseError("MainDBType " + profile.mainDbType + " in " + profile.fileName +
                                 " asks for PostgreSQL, but MainDBName names no database");
  }
  db::PostgresParams params;
  params.database = profile.mainDbName;
  params.user = profile.mainUserName;
  params.password = profile.mainPassword;
  // The port stays 5432 unless MainServerName names one.
  params.port = kDefaultPostgresPort;
  if (profile.mainConnectionTimeOut > 0) params.connectTimeoutSeconds = profile.mainConnectionTimeOut;

  const std::string& server = profile.mainServerName;
  // The comma form is tested first and searched from the right, so "db.local,5433" gives host
  // db.local and port 5433 even when the host part holds colons.
  size_t comma = server.rfind(',');
  if (comma != std::string::npos) {
    params.host = pellor::Trim(server.substr(0, comma));
    params.port = PortOf(server.substr(comma + 1), profile);
  } else if (!server.empty() && server[0] == '[') {
    size_t close = server.find(']');
    if (close == std::string::npos) {
      throw pellor::EDatabaseError("MainServerName '" + server + "' in " + profile.fileName + " lacks its ']'");
    }
    // "[::1]:5433" gives host "::1" and port 5433; "[::1]" on its own keeps port 5432.
    params.host = server.substr(1, close - 1);
    std::string rest = server.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') {
        throw pellor::EDatabaseError("MainServerName '" + server + "' in " + profile.fileName +
                                     " has text after ']' that is no ':port'");
      }
      params.port = PortOf(rest.substr(1), profile);
    }
  } else if (size_t colon = server.find(':');
             colon != std::string::npos && server.find(':', colon + 1) == std::string::npos) {
    params.host = pellor::Trim(server.substr(0, colon));
    params.port = PortOf(server.substr(colon + 1), profile);
  } else {
    // No port, or a bare IPv6 address whose colons are no port separator.
    params.host = server;
  }
  return params;
}

}  // namespace suite
