/*
 * Keeps machine-wide settings in an INI file, where a key path is a section and each value name is
 * a key in it. TRegistry holds only the file name and the open key, and each read or write builds
 * a fresh TIniFile on that file, so every call sees the file as it is now. OpenKeyReadOnly opens a
 * key only if its section exists, while OpenKey opens any key without looking, leaving the section
 * to be made by the first WriteString. On a key that is not open, reads give "" or false and
 * writes throw.
 */
#include "platform/rtl/registry.h"

#include <cerrno>
#include <cstdlib>

#include "platform/rtl/errors.h"
#include "platform/rtl/inifile.h"
#include "platform/rtl/strutils.h"

namespace pellor {

namespace {

// "\Software\QRN\Pellor\" and "Software\QRN\Pellor" name the same key.
std::string_view KeyPath(std::string_view key) {
  while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
  while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
  return key;
}

}  // namespace

std::string RegistryFileName() {
  const char* path = std::getenv("PELLOR_REGISTRY");
  // A variable that is set but empty counts as unset.
  if (path != nullptr && *path != '\0') return path;
  return kMachineRegistryFileName;
}

TRegistry::TRegistry() : TRegistry(RegistryFileName()) {}

TRegistry::TRegistry(std::string fileName) : fileName_(std::move(fileName)) {}

bool TRegistry::OpenKeyReadOnly(std::string_view key) {
  key_ = std::string(KeyPath(key));
  // A path of only backslashes trims to "" and never opens.
  open_ = !key_.empty() && TIniFile(fileName_).SectionExists(key_);
  return open_;
}

void TRegistry::OpenKey(std::string_view key) {
  key_ = std::string(KeyPath(key));
  open_ = true;
}

void TRegistry::CloseKey() {
  key_.clear();
  open_ = false;
}

std::string TRegistry::ReadString(std::string_view name) const {
  if (!open_) return "";
  return TIniFile(fileName_).ReadString(key_, name, "");
}

bool TRegistry::ValueExists(std::string_view name) const {
  return open_ && TIniFile(fileName_).ValueExists(key_, name);
}

void TRegistry::WriteString(std::string_view name, std::string_view value) {
  // OpenKey("\\") sets open_ with an empty key_, so both must be checked.
  if (!open_ || key_.empty()) {
    throw EInOutError("Cannot write value " + std::string(name) + " to " + fileName_ +
                          ": no key is open",
                      EINVAL);
  }
  TIniFile(fileName_).WriteString(key_, name, value);
}

std::optional<std::string> ReadPellorRegistryValue(std::string_view name) {
  TRegistry registry;
  if (!registry.OpenKeyReadOnly(kPellorRegistryKey)) return std::nullopt;
  return registry.ReadString(name);
}

std::optional<std::string> ReadLibraryPath(std::string_view libraryName) {
  TRegistry registry;
  if (libraryName.empty() || !registry.OpenKeyReadOnly(kLibrariesRegistryKey)) return std::nullopt;
  // An entry of only blanks trims to "" and reads as missing, just as an absent entry does, since
  // ReadString gives "" for it.
  std::string path = Trim(registry.ReadString(libraryName));
  if (path.empty()) return std::nullopt;
  return path;
}

}  // namespace pellor
