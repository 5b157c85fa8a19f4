// Where the controls of this family put their parts: the rules alone, on
// plain rectangles, so that they can be checked without a form.
#ifndef PEVF_CONTROLS_PLACEMENT_H_
#define PEVF_CONTROLS_PLACEMENT_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/classes/properties.h"
#include "platform/ui/canvas.h"

namespace pevf {

// Where a labelled editor keeps its label.
enum TLabelPosition : uint8_t { lpAbove, lpBelow, lpLeft, lpRight };
inline constexpr std::string_view kLabelPositionNames[] = {"lpAbove", "lpBelow", "lpLeft", "lpRight"};
inline constexpr pellor::TEnumInfo kLabelPositionInfo{"TLabelPosition", kLabelPositionNames};

// Where an attached label stands (note the order differs from TLabelPosition).
enum TPos : uint8_t { psTop, psLeft, psRight, psBottom };
inline constexpr std::string_view kPosNames[] = {"psTop", "psLeft", "psRight", "psBottom"};
inline constexpr pellor::TEnumInfo kPosInfo{"TPos", kPosNames};

// The top-left corner of an editor's own label of size `label`, `spacing`
// away from the editor's bounds; the label keeps its size.
pellor::TPoint EditLabelPlace(TLabelPosition position, const pellor::TRect& editor, pellor::TSize label, int spacing);

// The look-up button of an editor: a square as high as the editor,
// `spacing` to its right.
pellor::TRect EditButtonRect(const pellor::TRect& editor, int spacing);

// The top-left corner of a label attached to `control`, `gap` away, never
// left of or above the parent's client area (coordinates at least 0).
pellor::TPoint AttachedLabelPlace(TPos position, const pellor::TRect& control, pellor::TSize label, int gap);

// The left edge of a radio button's or check box's caption, by font size in
// points: the native box is wider in larger fonts.
int CaptionOffset(int fontSize);

// The buttons of a radio group of `count` items in `columns` columns, in a
// group of the given size whose font's text height is `textHeight`. Nothing
// for a group without items or columns.
std::vector<pellor::TRect> RadioButtonRects(int count, int columns, int groupWidth, int groupHeight, int textHeight,
                                            bool rightToLeft = false);

}  // namespace pevf

#endif  // PEVF_CONTROLS_PLACEMENT_H_
