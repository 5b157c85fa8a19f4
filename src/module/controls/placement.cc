/*
 * Pure geometry for the control family: each function turns a control's rectangle, sizes and
 * spacing into the position of a label, button, caption or set of radio buttons. None of them
 * touches a control, so the editors and radio groups pass in their bounds and apply the result
 * themselves.
 */
#include "module/controls/placement.h"

#include <algorithm>

namespace pevf {

pellor::TPoint EditLabelPlace(TLabelPosition position, const pellor::TRect& editor, pellor::TSize label, int spacing) {
  // Vertical centring for side labels: an editor at top 20 and 21 high, with a label 13 high,
  // gives 20 + 8 / 2 = 24.
  const int middle = editor.Top + (editor.Height() - label.cy) / 2;
  switch (position) {
    case lpAbove: return {editor.Left, editor.Top - label.cy - spacing};
    case lpBelow: return {editor.Left, editor.Bottom + spacing};
    case lpLeft: return {editor.Left - label.cx - spacing, middle};
    case lpRight: return {editor.Right + spacing, middle};
  }
  return {editor.Left, editor.Top};
}

pellor::TRect EditButtonRect(const pellor::TRect& editor, int spacing) {
  return pellor::Bounds(editor.Right + spacing, editor.Top, editor.Height(), editor.Height());
}

pellor::TPoint AttachedLabelPlace(TPos position, const pellor::TRect& control, pellor::TSize label, int gap) {
  // Beside the control: level with it when as high, else centred on it.
  const int besideTop =
      std::max(0, label.cy == control.Height() ? control.Top : control.Top + control.Height() / 2 - label.cy / 2);
  switch (position) {
    // Example: control top 5, label 13 high and gap 3 give max(0, 5 - 13 - 3) = 0, so the label is
    // held at the top edge instead of going negative.
    case psTop: return {control.Left, std::max(0, control.Top - label.cy - gap)};
    case psLeft: return {std::max(0, control.Left - label.cx - gap), besideTop};
    case psRight: return {std::max(0, control.Right + gap), besideTop};
    case psBottom: return {control.Left, std::max(0, control.Bottom + gap)};
  }
  return {control.Left, control.Top};
}

int CaptionOffset(int fontSize) {
  struct Band {
    int upTo;
    int offset;
  };
  static constexpr Band kBands[] = {{8, 17},  {15, 19}, {17, 20}, {23, 21}, {29, 23},
                                    {35, 25}, {41, 27}, {43, 29}, {60, 31}, {80, 39}};
  // The bands ascend, so the first upper bound at or above the size wins: size 9 gives 19, and
  // sizes below 1 or above 80 take 44.
  if (fontSize < 1) return 44;
  for (const Band& band : kBands) {
    if (fontSize <= band.upTo) return band.offset;
  }
  return 44;
}

std::vector<pellor::TRect> RadioButtonRects(int count, int columns, int groupWidth, int groupHeight, int textHeight,
                                            bool rightToLeft) {
  std::vector<pellor::TRect> rects;
  if (count <= 0 || columns <= 0) return rects;
  // Items fill column by column. Example: 5 items in 2 columns, a 185 by 105 group and text height
  // 13 give 3 per column, width 87, height 29 and top margin 14; item 3 lands at left 95, or at 3
  // when right to left.
  const int perColumn = (count + columns - 1) / columns;
  const int width = (groupWidth - 10) / columns;
  const int available = groupHeight - textHeight - 5;
  const int height = available / perColumn;
  const int topMargin = (available % perColumn) / 2 + textHeight + 1;
  for (int i = 0; i < count; ++i) {
    int left = (i / perColumn) * width + 8;
    if (rightToLeft) left = groupWidth - left - width;
    rects.push_back(pellor::Bounds(left, (i % perColumn) * height + topMargin, width, height));
  }
  return rects;
}

}  // namespace pevf
