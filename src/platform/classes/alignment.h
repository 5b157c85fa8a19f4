// Text alignment, one enumeration for data fields (how a grid aligns a
// column) and controls (how a label or an edit aligns its text): the two
// layers do not include each other, and a form may use both.
#ifndef PELLOR_CLASSES_ALIGNMENT_H_
#define PELLOR_CLASSES_ALIGNMENT_H_

#include <cstdint>
#include <string_view>

#include "platform/classes/properties.h"

namespace pellor {

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
inline constexpr std::string_view kAlignmentNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};
inline constexpr TEnumInfo kAlignmentInfo{"TAlignment", kAlignmentNames};

}  // namespace pellor

#endif  // PELLOR_CLASSES_ALIGNMENT_H_
