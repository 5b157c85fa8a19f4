// Horizontal alignment of a text: a field's (how grids and editors place its
// value) and a control's (labels, panels, columns). One enumeration for both,
// so that data-aware controls hand a field's alignment on as it is.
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
