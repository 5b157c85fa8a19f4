// TExtPageControl: a page control that draws its own tabs, the active one in
// the window-caption colours (pgHead of the program forms, pgMain of the
// options dialog, the query form's page control).
#ifndef PEVF_CONTROLS_EXT_PAGE_CONTROL_H_
#define PEVF_CONTROLS_EXT_PAGE_CONTROL_H_

#include <functional>

#include "platform/ui/comctrls_pages.h"

namespace pevf {

// Draws visible tab `tabIndex` in `rect` on the control's Canvas().
using TDrawTabEvent =
    std::function<void(pellor::TObject* sender, int tabIndex, bool active, const pellor::TRect& rect)>;

class TExtPageControl : public pellor::TPageControl {
  PELLOR_CLASS(TExtPageControl);

 public:
  // Created with owner-drawn tabs.
  explicit TExtPageControl(pellor::TComponent* owner);

  // The active tab inset by 2 pixels, bold, in the active-caption colours;
  // the others in the inactive-caption colours, their text 2 pixels lower;
  // the caption of the page shown on that tab (hidden tabs not counted) on
  // one line, centred. A tab index without a page draws nothing.
  void DrawTabDefault(pellor::TCanvas& canvas, int tabIndex, const pellor::TRect& rect, bool active);

  TDrawTabEvent OnDrawTab;

 protected:
  // OnDrawTab when assigned, else DrawTabDefault.
  void DrawTab(pellor::TCanvas& canvas, int tabIndex, const pellor::TRect& rect, bool active) override;

 private:
  static void DefineProperties(pellor::PropertyBuilder<TExtPageControl>& p);
};

}  // namespace pevf

#endif  // PEVF_CONTROLS_EXT_PAGE_CONTROL_H_
