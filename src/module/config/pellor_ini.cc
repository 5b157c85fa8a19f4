/*
 * Loads the client and server profile files into TPellorIniC and TPellorIniS. Each LoadProfile
 * resets its fields through ResetDefaults. LocateProfile then reads the root folder and profile
 * type from the registry key and picks the per-user or the shared INI file. The file is opened and
 * read only when that step succeeds. ReadCodePages and ReadWorkDLLPaths hold the reading steps
 * both profiles share; the client adds its server host list and the server fills its DBSettings
 * table. The conversion kinds are recomputed right after each place that sets the code pages, so
 * they match the code pages held in the object.
 */
#include "module/config/pellor_ini.h"

#include <cctype>
#include <vector>

#include "module/config/sql_password.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/inifile.h"
#include "platform/rtl/registry.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysutils.h"

namespace pevf {

namespace {

// Both separators count, since profile values may be written with either.
bool IsDelimiter(char ch) { return ch == '\\' || ch == '/'; }

// "\\server\share..." (either delimiter): two delimiters, a server name, a
// delimiter and a share name.
bool IsUncPath(std::string_view path) {
  // Five bytes is the shortest accepted form: "\\s\x" has two delimiters, a one-byte server, a
  // delimiter and a one-byte share.
  if (path.size() < 5 || !IsDelimiter(path[0]) || !IsDelimiter(path[1])) return false;
  size_t serverEnd = 2;
  while (serverEnd < path.size() && !IsDelimiter(path[serverEnd])) ++serverEnd;
  // serverEnd == 2 means an empty server name, and serverEnd + 1 >= size means no delimiter was
  // found after the server or nothing follows it. Tracing "\\s\x": the scan stops at 3, 4 < 5, and
  // path[4] is 'x', so the result is true.
  if (serverEnd == 2 || serverEnd + 1 >= path.size()) return false;
  return !IsDelimiter(path[serverEnd + 1]);
}

// Compared in upper case, so "yes", "True" and "y" count as true; any other text, the empty one
// included, is false.
bool IsTrueText(const std::string& value) {
  std::string upper = pellor::UpperCase(value);
  return upper == "1" || upper == "Y" || upper == "YES" || upper == "TRUE";
}

// Steps that the client and the server profile share. `Ini` is TPellorIniC or
// TPellorIniS, whose common fields carry the same names.
template <class Ini>
void ResetDefaults(Ini& ini, std::string& root) {
  // The shared fields are reset first, so a repeated LoadProfile on the same object starts from
  // the same state as the constructor.
  ini.ErrorCode.clear();
  root.clear();
  ini.ProfilePath.clear();
  ini.ProfileType = "0";
  ini.UserName = "Default";
  ini.UICodePage = "936";
  ini.DBCodePage = "936";
  ini.SystemCodePage = MachineCodePageText();
  ini.UICodePage = ini.SystemCodePage;
  ini.SupportCallBack = false;
  ini.IniFileName.clear();
  ini.WorkDLLPaths.Clear();
  // The kinds follow the defaults, so a load that stops at the registry still leaves kinds that
  // agree with the code pages.
  ini.UIConvertKind = UIConvertKindOf(ini.UICodePage, ini.SystemCodePage);
  ini.DBConvertKind = DBConvertKindOf(ini.UICodePage, ini.DBCodePage);
}

// Reads the root and the profile type from the store and finds the profile
// file. False when the store has no key (ErrorCode set) or names no root.
template <class Ini>
bool LocateProfile(Ini& ini, std::string& root, const char* rootValueName,
                   const char* profileFileName) {
  pellor::TRegistry registry;
  // Nothing else is read without the key. ErrorCode is the only mark of this case, because an
  // empty root value below also returns false but leaves ErrorCode empty.
  if (!registry.OpenKeyReadOnly(pellor::kPellorRegistryKey)) {
    ini.ErrorCode = kErrorNoRegistryKey;
    return false;
  }
  std::string rootValue = registry.ReadString(rootValueName);
  ini.ProfileType = registry.ReadString("ProfileType");
  registry.CloseKey();

  if (rootValue.empty()) return false;
  // The root ends in "/" so the folder and file names below can be appended directly.
  root = pellor::IncludeTrailingPathDelimiter(pellor::NormalizePath(rootValue));

  // An empty or "0" ProfileType means one shared profile at the root; any other value selects a
  // per-user folder, e.g. root "/opt/p/" and logon "user1" give "/opt/p/Profile/user1/".
  if (!ini.ProfileType.empty() && ini.ProfileType != "0") {
    std::string name = pellor::LogonUserName();
    ini.ProfilePath = root + "Profile/" + name + "/";
    ini.UserName = name;
  } else {
    ini.ProfilePath = root;
  }
  ini.IniFileName = ini.ProfilePath + profileFileName;
  // UserName keeps the logon name even when the per-user file is missing and the shared one is
  // used instead.
  if (!pellor::FileExists(ini.IniFileName)) {
    // No profile of the user's own: the shared one at the root.
    ini.ProfilePath = root;
    ini.IniFileName = root + profileFileName;
  }
  return true;
}

template <class Ini>
void ReadCodePages(Ini& ini, const pellor::TIniFile& file, const char* callBackSection) {
  // Missing keys give the defaults: the interface code page falls back to the machine's, the
  // database code page to "936", and the call-back flag to false.
  ini.ProductVersion = file.ReadString("ProductVersion", "Version", "");
  ini.UICodePage = file.ReadString("CodePage", "UICodePage", ini.SystemCodePage);
  ini.DBCodePage = file.ReadString("CodePage", "DBCodePage", "936");
  ini.SupportCallBack = IsTrueText(file.ReadString(callBackSection, "SupportCallBack", "0"));
  ini.UIConvertKind = UIConvertKindOf(ini.UICodePage, ini.SystemCodePage);
  ini.DBConvertKind = DBConvertKindOf(ini.UICodePage, ini.DBCodePage);
}

// Every line of section "WorkDLLPath" becomes its folder, absolute and ending
// in "/"; an empty section means the one default package folder.
void ReadWorkDLLPaths(pellor::TStringList& paths, const pellor::TIniFile& file,
                      const std::string& root, const char* defaultFolder) {
  // Only the value part of each section line is used, and each line is replaced by its resolved
  // folder.
  file.ReadSectionValues("WorkDLLPath", paths);
  if (paths.Empty()) {
    // The default folder argument already ends in "/", so it is added without resolving.
    paths.Add(root + defaultFolder);
    return;
  }
  for (int i = 0; i < paths.Count(); ++i) {
    paths.Set(i, pellor::IncludeTrailingPathDelimiter(
                     MakeAbsolutePath(paths.ValueFromIndex(i), root)));
  }
}

}  // namespace

std::string MakeAbsolutePath(std::string_view path, std::string_view base) {
  bool driveLetter =
      path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
  // A drive letter, a UNC name or a leading "/" keeps the value whole with no base; e.g. "D:\pkg"
  // comes back as "D:/pkg".
  if (driveLetter || IsUncPath(path) || (!path.empty() && path[0] == '/')) {
    return pellor::NormalizePath(path);
  }
  // One leading backslash is dropped so that no doubled delimiter appears: base "/opt/p/" and
  // "\pkg" give "/opt/p/pkg", which ReadWorkDLLPaths then ends with "/".
  if (!path.empty() && path[0] == '\\') path.remove_prefix(1);
  return std::string(base) + pellor::NormalizePath(path);
}

// Checked in this order: a "950" interface gives 2 on any machine, while "936" gives 4 only on a
// "950" machine; ("936", "437") gives 0.
uint8_t UIConvertKindOf(std::string_view uiCodePage, std::string_view systemCodePage) {
  if (uiCodePage == "950") return 2;
  if (uiCodePage == "936" && systemCodePage == "950") return 4;
  return 0;
}

// ("950", "936") gives 2 and ("936", "950") gives 1; equal code pages or any other pair give 0.
uint8_t DBConvertKindOf(std::string_view uiCodePage, std::string_view dbCodePage) {
  if (uiCodePage == "950" && dbCodePage == "936") return 2;
  if (uiCodePage == "936" && dbCodePage == "950") return 1;
  return 0;
}

std::string MachineCodePageText() {
  // Only GB and Big5 are kept as they are; any other machine code page is reported as
  // kCodePageEnglish.
  const int codePage = pellor::SystemCodePage();
  return std::to_string(codePage == pellor::kCodePageGB || codePage == pellor::kCodePageBig5
                            ? codePage
                            : pellor::kCodePageEnglish);
}

TPellorIniC::TPellorIniC() { LoadProfile(); }

bool TPellorIniC::LoadProfile() {
  ResetDefaults(*this, ClientPath);
  // Emptied before the profile is located, so every early return leaves ServerAddresses not an
  // array.
  ServerAddresses = pellor::Variant();
  LangType = "ENG";
  ProductVersion.clear();
  CreateGifBeforeSendEF = "Y";
  TaskMessageSettings = TTaskMessageSettings();
  if (!LocateProfile(*this, ClientPath, "ClientPath", "PellorC.ini")) return false;

  pellor::TIniFile file(IniFileName);
  LangType = file.ReadString("Client Components", "LangType", "ENG");
  CreateGifBeforeSendEF = file.ReadString("UserDefine", "CreateGifBeforeSendEF", "Y");
  ReadCodePages(*this, file, "Server Information");
  const char* kTask = "TaskMessageCenter Setting";
  TaskMessageSettings.AutoCheckNewMsg = file.ReadString(kTask, "AutoCheckNewMsg", "1");
  TaskMessageSettings.CheckInterval = file.ReadString(kTask, "CheckInterval", "1");
  TaskMessageSettings.PopupMsg = file.ReadString(kTask, "PopupMsg", "1");
  TaskMessageSettings.LoginCheck = file.ReadString(kTask, "LoginCheck", "0");

  // All hosts share one port. "a;b;" with ServerPort 211 loses its last ';' and gives the columns
  // ("a", 211) and ("b", 211).
  std::string hosts =
      pellor::Trim(file.ReadString("Server Information", "ComputerName", "127.0.0.1"));
  int port = file.ReadInteger("Server Information", "ServerPort", 211);
  // Only one trailing ';' is dropped; a value of just ";" becomes empty and fails below.
  if (!hosts.empty() && hosts.back() == ';') hosts.pop_back();
  if (hosts.empty()) {
    ErrorCode = kErrorNoServerHost;
    return false;
  }
  std::vector<std::string> names = pellor::SplitString(hosts, ";");
  // The bounds give rows 0 and 1 and one column per host name, matching the writes below.
  ServerAddresses = pellor::Variant::Array2(1, static_cast<int>(names.size()) - 1);
  for (size_t i = 0; i < names.size(); ++i) {
    ServerAddresses.At(0, static_cast<int>(i)) = pellor::Variant(names[i]);
    ServerAddresses.At(1, static_cast<int>(i)) = pellor::Variant(port);
  }

  ReadWorkDLLPaths(WorkDLLPaths, file, ClientPath, "C_PKG/");
  return true;
}

TPellorIniS::TPellorIniS() { LoadProfile(); }

bool TPellorIniS::LoadProfile() {
  ResetDefaults(*this, ServerPath);
  // Emptied before the profile is located, so any early return leaves DBSettings not an array.
  DBSettings = pellor::Variant();
  DBKind = 0;
  ProductVersion.clear();
  SystemControlAddress.clear();
  OtherSystemControlAddress.clear();
  if (!LocateProfile(*this, ServerPath, "ServerPath", "PellorS.ini")) return false;

  pellor::TIniFile file(IniFileName);
  // The server reads SupportCallBack from section "DBPasswordCtrl" rather than "Server
  // Information".
  ReadCodePages(*this, file, "DBPasswordCtrl");

  const char* kDbe = "DBE Setting";
  const char* kCtrl = "DBPasswordCtrl";
  // Filled row by row; text and number each store one string or integer Variant in the given cell.
  DBSettings = pellor::Variant::Array2(3, 7);
  auto text = [&](int row, int column, const char* section, const char* key, const char* fallback) {
    DBSettings.At(row, column) = pellor::Variant(file.ReadString(section, key, fallback));
  };
  auto number = [&](int row, int column, const char* section, const char* key, int fallback) {
    DBSettings.At(row, column) = pellor::Variant(file.ReadInteger(section, key, fallback));
  };
  text(0, 0, kDbe, "MainAlias", "Tamlo");
  text(0, 1, kDbe, "MainUserName", "sa");
  // The main password cell holds DecodeSQLSa of the stored text, not the text itself.
  DBSettings.At(0, 2) = pellor::Variant(DecodeSQLSa(file.ReadString(kDbe, "XXXXXX", "")));
  text(0, 3, kDbe, "MainDBType", "MSSQL");
  text(0, 4, kDbe, "MainDBName", "");
  text(0, 5, kDbe, "MainServerName", "");
  number(0, 6, kDbe, "MainConnectionTimeOut", 300);
  number(0, 7, kDbe, "MainCommandTimeOut", 3000);
  text(1, 0, kDbe, "TempAlias", "TamloTemp");
  text(1, 1, kDbe, "TempUserName", "sa");
  DBSettings.At(1, 2) = pellor::Variant(DecodeSQLSa(file.ReadString(kDbe, "TempPassword", "")));
  text(1, 3, kDbe, "TempDBType", "PARADOX");
  text(1, 4, kDbe, "TempDBName", "");
  text(1, 5, kDbe, "TempDriverName", "PostgreSQL");
  number(1, 6, kDbe, "TempConnectionTimeOut", 300);
  number(1, 7, kDbe, "TempCommandTimeOut", 3000);
  // The computer name is trimmed, unlike the other text cells.
  DBSettings.At(2, 0) = pellor::Variant(pellor::Trim(file.ReadString(kCtrl, "ComputerName", "")));
  number(2, 1, kCtrl, "ServerPort", 211);
  number(2, 2, kCtrl, "ClientSocketPort", 1024);
  text(2, 3, kDbe, "DataBaseCodeOrder", "Chinese_Taiwan_Stroke_BIN");
  text(3, 0, kDbe, "EctAlias", "EDIDATA");
  text(3, 1, kDbe, "EctUserName", "sa");
  text(3, 2, kDbe, "EctPassword", "");

  // DBKind comes from the main database type, compared case-insensitively: "oracle" gives 1, "DB2"
  // gives 2, and "MSSQL" or anything else leaves 0.
  std::string dbType = DBSettings.At(0, 3).RawString();
  if (pellor::SameText(dbType, "ORACLE")) {
    DBKind = 1;
  } else if (pellor::SameText(dbType, "DB2")) {
    DBKind = 2;
  }
  std::string mainServer = DBSettings.At(0, 5).RawString();
  SystemControlAddress = file.ReadString(kDbe, "SystemControlAddress", "");
  // A blank address (spaces only) falls back to the main server name; a non-blank one is kept
  // untrimmed.
  if (pellor::Trim(SystemControlAddress).empty()) SystemControlAddress = mainServer;
  OtherSystemControlAddress = file.ReadString(kDbe, "OtherSystemControlAddress", "");
  if (pellor::Trim(OtherSystemControlAddress).empty()) OtherSystemControlAddress = mainServer;

  ReadWorkDLLPaths(WorkDLLPaths, file, ServerPath, "S_PKG/");
  return true;
}

}  // namespace pevf
