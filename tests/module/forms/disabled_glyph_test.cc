// The greyed image of a button's glyph, pixel by pixel.
#include "module/forms/disabled_glyph.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/buttons.h"
#include "platform/ui/graphics.h"

namespace pevf {
namespace {

using pellor::TColor;

constexpr TColor kT = pellor::RGB(255, 0, 255);    // the background (bottom-left)
constexpr TColor kL = pellor::RGB(250, 250, 250);  // light
constexpr TColor kD = pellor::RGB(100, 100, 100);  // dark

// Rows of "T", "L" and "D" cells.
std::unique_ptr<pellor::TBitmap> GlyphOf(const std::vector<std::string>& rows) {
  auto glyph = std::make_unique<pellor::TBitmap>(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      glyph->SetPixel(static_cast<int>(x), static_cast<int>(y), rows[y][x] == 'T' ? kT : rows[y][x] == 'L' ? kL : kD);
  return glyph;
}

// Each pixel as "S" (shadow), "H" (highlight) or "F" (button face).
std::vector<std::string> Shades(const pellor::TBitmap& image) {
  std::vector<std::string> rows;
  for (int y = 0; y < image.Height(); ++y) {
    std::string row;
    for (int x = 0; x < image.Width(); ++x) {
      const TColor p = image.Pixel(x, y);
      row += p == pellor::ColorToRGB(pellor::clBtnShadow)      ? 'S'
             : p == pellor::ColorToRGB(pellor::clBtnHighlight) ? 'H'
             : p == pellor::ColorToRGB(pellor::clBtnFace)      ? 'F'
                                                               : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(DisabledGlyphTest, DarkAndEdgePixelsAreEmbossed) {
  struct Case {
    std::vector<std::string> glyph;
    std::vector<std::string> shades;
  } cases[] = {
      // A light pixel inside the image stays face-coloured (or takes the
      // highlight of its upper-left neighbour); a dark one is shadow.
      {{"TTTTT", "TLLLT", "TLLLT", "TLDLT", "TTTTT"}, {"FFFFF", "FSSSF", "FSHSH", "FSSSH", "FFHHH"}},
      // Border pixels count themselves as neighbour: a light block filling
      // the glyph but for the corner shows only where it meets the corner.
      {{"LLL", "LLL", "TLL"}, {"FFF", "SFF", "FSF"}},
      // Dark pixels show wherever they are.
      {{"DDD", "DDD", "TDD"}, {"SSS", "SSS", "FSS"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Shades(*DisabledImageOf(*GlyphOf(c.glyph))), c.shades) << c.glyph[0];
}

TEST(DisabledGlyphTest, TheWidenedGlyphKeepsTheImageOnTheLeft) {
  const auto glyphImage = GlyphOf({"TLD", "TLL", "TTT"});
  const pellor::TBitmap& glyph = *glyphImage;
  const auto widenedImage = WithDisabledImage(glyph);
  const pellor::TBitmap& widened = *widenedImage;
  ASSERT_EQ(widened.Width(), 6);
  ASSERT_EQ(widened.Height(), 3);
  const auto disabled = DisabledImageOf(glyph);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(widened.Pixel(x, y), glyph.Pixel(x, y));
      EXPECT_EQ(widened.Pixel(3 + x, y), disabled->Pixel(x, y));
    }
  }
}

TEST(DisabledGlyphTest, AButtonIsNeverWidenedTwice) {
  pellor::TComponent owner(nullptr);
  auto* button = pellor::TComponent::Create<pellor::TSpeedButton>(&owner);
  button->SetGlyph(*GlyphOf({"TLD", "TLL", "TTT"}));
  ASSERT_EQ(button->NumGlyphs(), 1);
  AddDisabledImages(*button);
  EXPECT_EQ(button->NumGlyphs(), 2);
  EXPECT_EQ(button->Glyph()->Width(), 6);
  AddDisabledImages(*button);
  EXPECT_EQ(button->Glyph()->Width(), 6);

  auto* empty = pellor::TComponent::Create<pellor::TSpeedButton>(&owner);
  AddDisabledImages(*empty);
  EXPECT_EQ(empty->NumGlyphs(), 1);
}

}  // namespace
}  // namespace pevf
