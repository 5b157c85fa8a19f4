// The entry points of the conversion library. One loop serves both
// directions; the tables decide everything about the code pages.
#include "suite/convlib/dodezadavo.h"

#include "suite/convlib/conversion_table.h"

namespace dodezadavo {
namespace {

// Writes while there is room and counts on regardless, so that a caller whose
// buffer is short learns the size it needs in the same call.
size_t Convert(const ConversionTable& table, const char* text, size_t length, char* out,
               size_t capacity) {
  if (text == nullptr) length = 0;
  if (out == nullptr) capacity = 0;
  const auto* in = reinterpret_cast<const unsigned char*>(text);
  size_t used = 0;
  size_t i = 0;
  while (i < length) {
    unsigned char byte = in[i];
    std::uint16_t code = table.single[byte];
    if (code != kLeadByte) {
      ++i;
    } else if (i + 1 == length) {
      code = kNoCounterpart;
      ++i;
    } else {
      code = table.pair[(byte - 0x80) << 8 | in[i + 1]];
      if (code == kBadTrail) {
        code = kNoCounterpart;
        ++i;
      } else {
        i += 2;
      }
    }
    if (code < 0x100) {
      if (used < capacity) out[used] = static_cast<char>(code);
      ++used;
    } else {
      if (used + 2 <= capacity) {
        out[used] = static_cast<char>(code >> 8);
        out[used + 1] = static_cast<char>(code & 0xFF);
      } else if (used < capacity) {
        out[used] = static_cast<char>(code >> 8);
      }
      used += 2;
    }
  }
  return used;
}

int Character(const ConversionTable& table, unsigned int code) {
  std::uint16_t result;
  if (code < 0x100) {
    result = table.single[code];
    if (result == kLeadByte) return -1;
  } else if (code <= 0xFFFF && table.single[code >> 8] == kLeadByte) {
    result = table.pair[((code >> 8) - 0x80) << 8 | (code & 0xFF)];
    if (result == kBadTrail) return -1;
  } else {
    return -1;
  }
  // The tables write "?" for what has no counterpart; only "?" itself is "?".
  if (result == kNoCounterpart && code != kNoCounterpart) return -1;
  return result;
}

}  // namespace
}  // namespace dodezadavo

#define DODEZADAVO_EXPORT extern "C" __attribute__((visibility("default")))

DODEZADAVO_EXPORT size_t GBtoBIG5(const char* text, size_t length, char* out, size_t capacity) {
  return dodezadavo::Convert(dodezadavo::kGbToBig5, text, length, out, capacity);
}

DODEZADAVO_EXPORT size_t BIG5toGB(const char* text, size_t length, char* out, size_t capacity) {
  return dodezadavo::Convert(dodezadavo::kBig5ToGb, text, length, out, capacity);
}

DODEZADAVO_EXPORT int GetBIG5Data(unsigned int gbCode) {
  return dodezadavo::Character(dodezadavo::kGbToBig5, gbCode);
}

DODEZADAVO_EXPORT int GetGBData(unsigned int big5Code) {
  return dodezadavo::Character(dodezadavo::kBig5ToGb, big5Code);
}

DODEZADAVO_EXPORT int SaveOrder(void) { return 0; }
