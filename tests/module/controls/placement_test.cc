// The placement rules of the controls, on plain rectangles.
#include "module/controls/placement.h"

#include <gtest/gtest.h>

namespace pevf {
namespace {

using pellor::Bounds;
using pellor::TPoint;
using pellor::TRect;

TEST(PlacementTest, AnEditorsLabelStandsBesideItBySpacing) {
  const TRect editor = Bounds(100, 50, 120, 21);
  struct Case {
    TLabelPosition position;
    int spacing;
    TPoint at;
  } cases[] = {
      {lpLeft, 4, {56, 54}},    // 100 - 40 - 4, 50 + (21 - 13) div 2
      {lpAbove, 4, {100, 33}},  // 50 - 13 - 4
      {lpBelow, 4, {100, 75}},  // 50 + 21 + 4
      {lpRight, 4, {224, 54}},  // 100 + 120 + 4
      {lpLeft, 0, {60, 54}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.position));
    EXPECT_EQ(EditLabelPlace(c.position, editor, {40, 13}, c.spacing), c.at);
  }
  // Truncating toward zero: a label higher than the editor sits above its middle.
  EXPECT_EQ(EditLabelPlace(lpLeft, Bounds(0, 0, 10, 10), {5, 13}, 0).Y, -1);
}

TEST(PlacementTest, TheLookupButtonIsASquareAsHighAsTheEditor) {
  EXPECT_EQ(EditButtonRect(Bounds(100, 50, 120, 21), 2), Bounds(222, 50, 21, 21));
}

TEST(PlacementTest, AnAttachedLabelNeverGoesLeftOfOrAboveItsParent) {
  const TRect control = Bounds(10, 5, 100, 21);
  struct Case {
    TPos pos;
    pellor::TSize label;
    TPoint at;
  } cases[] = {
      {psLeft, {60, 13}, {0, 9}},  // 10 - 60 - 4 → 0; 5 + 10 - 6
      {psLeft, {60, 21}, {0, 5}},  // as high as the control: level with it
      {psTop, {60, 13}, {10, 0}},  // 5 - 13 - 4 → 0
      {psRight, {60, 13}, {114, 9}}, {psBottom, {60, 13}, {10, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.pos));
    EXPECT_EQ(AttachedLabelPlace(c.pos, control, c.label, 4), c.at);
  }
}

TEST(PlacementTest, CaptionOffsetsFollowTheFontSizeBands) {
  struct Case {
    int size;
    int offset;
  } cases[] = {{1, 17},  {8, 17},  {9, 19},  {15, 19}, {16, 20}, {17, 20}, {18, 21}, {23, 21},
               {24, 23}, {29, 23}, {30, 25}, {35, 25}, {36, 27}, {41, 27}, {42, 29}, {43, 29},
               {44, 31}, {60, 31}, {61, 39}, {80, 39}, {81, 44}, {0, 44},  {-3, 44}};
  for (const Case& c : cases) EXPECT_EQ(CaptionOffset(c.size), c.offset) << c.size;
}

TEST(PlacementTest, RadioButtonsFillColumnsTopDown) {
  // 5 items in 2 columns of a 200 x 100 group, text height 13: 3 a column,
  // 95 wide, 27 high, top margin (82 mod 3) div 2 + 14 = 14.
  std::vector<TRect> rects = RadioButtonRects(5, 2, 200, 100, 13);
  ASSERT_EQ(rects.size(), 5u);
  EXPECT_EQ(rects[0], Bounds(8, 14, 95, 27));
  EXPECT_EQ(rects[2], Bounds(8, 68, 95, 27));
  EXPECT_EQ(rects[3], Bounds(103, 14, 95, 27));
  EXPECT_EQ(rects[4], Bounds(103, 41, 95, 27));
  // Read right to left, the columns are mirrored.
  EXPECT_EQ(RadioButtonRects(5, 2, 200, 100, 13, true)[0].Left, 200 - 8 - 95);
  // Nothing to arrange: no division by zero, no buttons.
  EXPECT_TRUE(RadioButtonRects(0, 2, 200, 100, 13).empty());
  EXPECT_TRUE(RadioButtonRects(3, 0, 200, 100, 13).empty());
}

}  // namespace
}  // namespace pevf
