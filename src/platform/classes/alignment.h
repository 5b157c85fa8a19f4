// Where a text sits across its area: shared by the fields of a dataset (how
// a grid or an editor shows the value) and the controls (labels, check
// boxes), so that a data-aware control uses one type for both.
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
