/*
 * Page control whose tabs are owner-drawn. Each tab goes either to the OnDrawTab handler or to the
 * built-in drawing, which colours active and inactive tabs differently and centres the page
 * caption.
 */
#include "module/controls/ext_page_control.h"

namespace pevf {

using pellor::TCanvas;
using pellor::TRect;

PELLOR_DEFINE_CLASS(TExtPageControl, pellor::TPageControl);

void TExtPageControl::DefineProperties(pellor::PropertyBuilder<TExtPageControl>& p) {
  p.Event("OnDrawTab", &TExtPageControl::OnDrawTab);
}

TExtPageControl::TExtPageControl(pellor::TComponent* owner) : TPageControl(owner) { SetOwnerDraw(true); }

void TExtPageControl::DrawTab(TCanvas& canvas, int tabIndex, const TRect& rect, bool active) {
  if (OnDrawTab) {
    OnDrawTab(this, tabIndex, active, rect);
    return;
  }
  DrawTabDefault(canvas, tabIndex, rect, active);
}

void TExtPageControl::DrawTabDefault(TCanvas& canvas, int tabIndex, const TRect& rect, bool active) {
  const pellor::TTabSheet* page = PageForTab(tabIndex);
  if (page == nullptr) return;
  TRect area = rect;
  // Starts from the canvas's current font style, so only bold is switched and any other styles are
  // kept.
  pellor::TFontStyles style = canvas.Font().Style();
  if (active) {
    // Inflating by -2 shrinks the rectangle by 2 on every side, so 0,0,80,20 becomes 2,2,78,18.
    area = rect.Inflated(-2, -2);
    canvas.Font().SetColor(pellor::clCaptionText);
    style.Include(pellor::fsBold);
    canvas.Brush().SetColor(pellor::clActiveCaption);
  } else {
    canvas.Font().SetColor(pellor::clInactiveCaptionText);
    style.Exclude(pellor::fsBold);
    canvas.Brush().SetColor(pellor::clInactiveCaption);
  }
  canvas.Font().SetStyle(style);
  canvas.Brush().SetStyle(pellor::bsSolid);
  canvas.FillRect(area);
  TRect text = area;
  if (!active) text.Top += 2;
  canvas.DrawText(text, page->Caption(), pellor::dtCenter, pellor::dtVCenter);
}

}  // namespace pevf
