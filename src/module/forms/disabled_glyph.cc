/*
 * Turns a button's single-image glyph into a two-image glyph whose second image is a greyed,
 * embossed copy of the first. DisabledImageOf builds a mask from the glyph and paints it twice
 * onto a button-face background. WithDisabledImage places the original and that image side by
 * side. AddDisabledImages finds the buttons inside a component and gives each eligible one the
 * widened bitmap and a glyph count of two.
 */
#include "module/forms/disabled_glyph.h"

#include <algorithm>
#include <vector>

#include "module/controls/kvc_edit.h"
#include "module/controls/select_panel.h"
#include "platform/ui/buttons.h"
#include "platform/ui/graphics.h"

namespace pevf {

namespace {

// Sums the red, green and blue bytes, so the result runs from 0 to 765. Mid grey 0x808080 gives
// 384, the first value that is not counted as dark below.
int Brightness(pellor::TColor color) {
  const uint32_t rgb = static_cast<uint32_t>(color);
  return static_cast<int>((rgb & 0xFF) + ((rgb >> 8) & 0xFF) + ((rgb >> 16) & 0xFF));
}

template <class Button>
void AddDisabledImage(Button* button) {
  // Missing or empty glyphs are skipped, and so is any glyph already holding more than one image,
  // so calling this again leaves a widened glyph alone.
  if (button == nullptr || button->Glyph() == nullptr || button->Glyph()->Empty() || button->NumGlyphs() != 1) return;
  const std::unique_ptr<pellor::TBitmap> widened = WithDisabledImage(*button->Glyph());
  button->SetGlyph(*widened);
  button->SetNumGlyphs(2);
}

}  // namespace

std::unique_ptr<pellor::TBitmap> DisabledImageOf(const pellor::TBitmap& glyph) {
  const int w = glyph.Width();
  const int h = glyph.Height();
  // The bottom-left pixel gives the transparent colour. A neighbour beyond the border is clamped
  // back to the pixel itself, which is not transparent, so a pixel on the bitmap's border never
  // counts as touching the background through that border.
  const pellor::TColor transparent = glyph.Pixel(0, h - 1);
  auto pixel = [&](int x, int y) { return glyph.Pixel(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1)); };
  // The mask: dark pixels, and light pixels that touch the background.
  std::vector<bool> mask(static_cast<size_t>(w) * h, false);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const pellor::TColor p = glyph.Pixel(x, y);
      if (p == transparent) continue;
      const bool dark = Brightness(p) < 384;
      const bool edge = pixel(x, y - 1) == transparent || pixel(x, y + 1) == transparent ||
                        pixel(x - 1, y) == transparent || pixel(x + 1, y) == transparent;
      if (dark || edge) mask[static_cast<size_t>(y) * w + x] = true;
    }
  }
  auto result = std::make_unique<pellor::TBitmap>(w, h, pellor::ColorToRGB(pellor::clBtnFace));
  const pellor::TColor highlight = pellor::ColorToRGB(pellor::clBtnHighlight);
  const pellor::TColor shadow = pellor::ColorToRGB(pellor::clBtnShadow);
  // The highlight is drawn first, one pixel down and right, and the shadow over it at the original
  // place. Where the two overlap the shadow wins, so the highlight shows only on the lower-right
  // rim. Offsets that fall past the bitmap are dropped.
  for (const auto& [colour, offset] : {std::pair{highlight, 1}, std::pair{shadow, 0}}) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (mask[static_cast<size_t>(y) * w + x] && x + offset < w && y + offset < h)
          result->SetPixel(x + offset, y + offset, colour);
  }
  return result;
}

std::unique_ptr<pellor::TBitmap> WithDisabledImage(const pellor::TBitmap& glyph) {
  const int w = glyph.Width();
  const int h = glyph.Height();
  const std::unique_ptr<pellor::TBitmap> disabled = DisabledImageOf(glyph);
  // The widened background takes the glyph's transparent colour; the left half copies the glyph
  // and the right half the greyed image.
  auto widened = std::make_unique<pellor::TBitmap>(2 * w, h, glyph.Pixel(0, h - 1));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      widened->SetPixel(x, y, glyph.Pixel(x, y));
      widened->SetPixel(w + x, y, disabled->Pixel(x, y));
    }
  }
  return widened;
}

void AddDisabledImages(pellor::TComponent& component) {
  // Only the first kind that matches is handled.
  if (auto* editor = dynamic_cast<TKvBtnDBEdit*>(&component)) {
    AddDisabledImage<pellor::TSpeedButton>(editor->F2Button());
  } else if (auto* speed = dynamic_cast<pellor::TSpeedButton*>(&component)) {
    AddDisabledImage(speed);
  } else if (auto* bit = dynamic_cast<pellor::TBitBtn*>(&component)) {
    AddDisabledImage(bit);
  } else if (auto* panel = dynamic_cast<TSelectPanel*>(&component)) {
    AddDisabledImage<pellor::TSpeedButton>(panel->FromButton());
    AddDisabledImage<pellor::TSpeedButton>(panel->ToButton());
    AddDisabledImage<pellor::TSpeedButton>(panel->ListButton());
  }
}

}  // namespace pevf
