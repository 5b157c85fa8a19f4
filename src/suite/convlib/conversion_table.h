// The shape of one direction's table, shared by the generator that writes the
// tables and the library that reads them.
//
// A code is what a character becomes: one output byte when it is below
// 0x100, else two bytes, high first. Every decision about the source code
// page (which bytes lead, which may follow a lead, which characters exist) is
// taken by the generator through the runtime's code-page layer, so the
// library's loop knows nothing of GB or Big5.
#ifndef PELLOR_SUITE_CONVLIB_CONVERSION_TABLE_H_
#define PELLOR_SUITE_CONVLIB_CONVERSION_TABLE_H_

#include <cstdint>

namespace dodezadavo {

// In `single`: the byte leads a double-byte character; look in `pair`.
inline constexpr std::uint16_t kLeadByte = 0xFFFF;
// In `pair`: the second byte cannot follow this lead. The lead alone is the
// bad unit and the second byte is read again on its own.
inline constexpr std::uint16_t kBadTrail = 0xFFFF;
// What a character without a counterpart, or a bad unit, becomes.
inline constexpr std::uint16_t kNoCounterpart = '?';

// Neither sentinel can be a code: no double-byte character of 936 or 950 has
// the lead byte 0xFF.
struct ConversionTable {
  std::uint16_t single[256];
  // Indexed by ((lead - 0x80) << 8) | second byte; leads are all above 0x80.
  std::uint16_t pair[128 * 256];
};

extern const ConversionTable kGbToBig5;
extern const ConversionTable kBig5ToGb;

}  // namespace dodezadavo

#endif  // PELLOR_SUITE_CONVLIB_CONVERSION_TABLE_H_
