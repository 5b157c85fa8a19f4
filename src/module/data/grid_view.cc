/*
 * Saves and restores a dataset's grid layout in INI files: each field's index, display width and,
 * for numeric fields, display format. LoadGridView and SaveGridView both refuse unsafe names
 * first, then build the path from the folder, an optional user subfolder and the base name. Both
 * take the section from GridViewSection, so a layout saved for one body number is read back only
 * for that number. Loading falls back from the user's file to the shared one, while saving writes
 * the file in the user's folder, or the shared file when the user ID is empty.
 */
#include "module/data/grid_view.h"

#include "module/config/text_utils.h"
#include "platform/rtl/inifile.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysutils.h"

namespace pevf {

std::string GridViewSection(const pellor::TDataSet& dataSet, int bodyNumber) {
  std::string section = dataSet.Name();
  // Only names containing "CDSBODY" in any case get the number: "cdsBody1" with body 0 becomes
  // "cdsBody1_0", and a negative number leaves every name as is.
  if (bodyNumber >= 0 && pellor::UpperCase(section).find("CDSBODY") != std::string::npos) {
    section.append("_").append(pellor::IntToStr(bodyNumber));
  }
  return section;
}

bool IsSafeGridViewName(std::string_view name) {
  // Rejecting both delimiters, ".." and NUL keeps each name a single path part; an empty name
  // passes here, and NamesSafe refuses an empty base name.
  return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
         name.find("..") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

namespace {

std::string UserFolder(const std::string& folder, const std::string& userID) {
  const std::string base = pellor::IncludeTrailingPathDelimiter(folder);
  // An empty user ID leaves the plain folder, so load and save then use the shared file.
  return userID.empty() ? base : base + userID + "/";
}

bool NamesSafe(const std::string& userID, const std::string& baseName) {
  return !baseName.empty() && IsSafeGridViewName(userID) && IsSafeGridViewName(baseName);
}

// One entry applied to its field; false when malformed.
bool ApplyEntry(pellor::TField& field, const std::string& value) {
  // Tokens 1 and 2 of the ";" list are the index and width; a non-number in either, or a negative
  // width, leaves the field untouched.
  std::optional<int> index = pellor::TryStrToInt(pellor::Trim(GetToken(value, ";", 1)));
  std::optional<int> width = pellor::TryStrToInt(pellor::Trim(GetToken(value, ";", 2)));
  if (!index || !width || *width < 0) return false;
  field.SetDisplayWidth(*width);
  if (auto* number = dynamic_cast<pellor::TNumericField*>(&field)) {
    // The format is everything after the second ";", so a format that itself holds ";" survives; a
    // blank format keeps the field's current one.
    const size_t second = value.find(';', value.find(';') + 1);
    const std::string format = second == std::string::npos ? std::string() : value.substr(second + 1);
    if (!pellor::Trim(format).empty()) number->SetDisplayFormat(format);
  }
  field.SetIndex(*index);
  return true;
}

}  // namespace

bool LoadGridView(const std::string& folder, const std::string& userID, const std::string& baseName,
                  pellor::TDataSet& dataSet, int bodyNumber) {
  if (!NamesSafe(userID, baseName)) return false;
  std::string file = UserFolder(folder, userID) + baseName + ".ugs";
  // The user's file wins; only when it is missing is the folder's shared file tried.
  if (!pellor::FileExists(file)) file = pellor::IncludeTrailingPathDelimiter(folder) + baseName + ".ugs";
  if (!pellor::FileExists(file)) return false;
  pellor::TIniFile ini(file);
  pellor::TStringList lines;
  ini.ReadSectionValues(GridViewSection(dataSet, bodyNumber), lines);
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string value = lines.ValueFromIndex(i);
    pellor::TField* field = dataSet.FindField(lines.Names(i));
    // Keys naming no field of the dataset and empty values are skipped.
    if (field == nullptr || value.empty()) continue;
    ApplyEntry(*field, value);
  }
  // True once a file was found, however many entries were malformed or skipped.
  return true;
}

bool SaveGridView(const std::string& folder, const std::string& userID, const std::string& baseName,
                  const pellor::TDataSet& dataSet, int bodyNumber) {
  if (!NamesSafe(userID, baseName)) return false;
  const std::string userFolder = UserFolder(folder, userID);
  // The user's folder must exist before the file can be created in it.
  if (!pellor::ForceDirectories(userFolder)) return false;
  try {
    pellor::TIniFile ini(userFolder + baseName + ".ugs");
    const std::string section = GridViewSection(dataSet, bodyNumber);
    // Erasing the section first drops entries for fields the dataset no longer has.
    ini.EraseSection(section);
    for (pellor::TField* field : dataSet.FieldList()) {
      std::string value = pellor::IntToStr(field->Index()) + ";" + pellor::IntToStr(field->DisplayWidth());
      // Non-numeric fields store only "index;width".
      if (auto* number = dynamic_cast<pellor::TNumericField*>(field)) value += ";" + number->DisplayFormat();
      ini.WriteString(section, field->FieldName(), value);
    }
  } catch (const std::exception&) {
    // Any std::exception while writing becomes false instead of leaving the call.
    return false;
  }
  return true;
}

}  // namespace pevf
