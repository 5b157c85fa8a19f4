/*
 * Converts client texts, whether narrow in a code page or wide, to and from UTF-8, passing
 * pure-ASCII narrow texts through unchanged, and counts the characters of a UTF-8 text.
 */
#include "suite/db/client_text.h"

namespace suite {

using pellor::Variant;

bool IsAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

std::string ClientTextToUtf8(const Variant& value, int codePage) {
  if (value.IsBlank()) return std::string();
  if (value.Type() == pellor::VarType::kWideString) return pellor::WideToUtf8(value.RawWideString());
  if (value.Type() == pellor::VarType::kString) {
    if (IsAscii(value.RawString())) return value.RawString();
    return pellor::AnsiToUtf8(value.RawString(), codePage);
  }
  return value.AsString();
}

size_t Utf8CharacterCount(std::string_view utf8) {
  size_t count = 0;
  // A byte of the form 10xxxxxx only continues a character, so each character counts once at its
  // lead byte: "é", stored as C3 A9, gives 1.
  for (unsigned char byte : utf8) count += (byte & 0xC0) != 0x80;
  return count;
}

Variant Utf8ToClient(const Variant& value, int codePage) {
  if (value.Type() != pellor::VarType::kString || IsAscii(value.RawString())) return value;
  return Variant(pellor::Utf8ToAnsi(value.RawString(), codePage));
}

}  // namespace suite
