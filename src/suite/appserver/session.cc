/*
 * Answers the session's connection check, its configuration lookups and its reading of client
 * text. Setting scans every pair and returns the first case-insensitive name match; Text converts
 * to UTF-8 before trimming.
 */
#include "suite/appserver/session.h"

#include "platform/rtl/errors.h"
#include "platform/rtl/strutils.h"

namespace suite {

void AppSession::RequireConnected() const {
  if (!connected) throw pellor::EDispatchError("not connected");
}

std::string AppSession::Setting(std::string_view name) const {
  for (const auto& [key, value] : settings)
    if (pellor::SameText(key, name)) return value;
  return std::string();
}

std::string AppSession::Text(const pellor::Variant& value) const {
  if (value.IsBlank() || value.IsArray() || value.IsDispatch()) return std::string();
  return pellor::Trim(ToUtf8(value));
}

}  // namespace suite
