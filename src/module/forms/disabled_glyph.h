// The image a button shows while it is disabled, made from its glyph: the
// dark pixels and the light pixels on the glyph's edge, embossed in the
// shadow colour with a highlight one pixel below and right, on the button
// face. A glyph of one image becomes a glyph of two: as it was, then greyed.
#ifndef PEVF_FORMS_DISABLED_GLYPH_H_
#define PEVF_FORMS_DISABLED_GLYPH_H_

#include <memory>

#include "platform/ui/canvas.h"

namespace pellor {
class TComponent;
}

namespace pevf {

// The greyed image of `glyph` (same size); its transparent colour is that of
// its bottom-left pixel.
std::unique_ptr<pellor::TBitmap> DisabledImageOf(const pellor::TBitmap& glyph);

// `glyph` widened to two images, the greyed one on the right.
std::unique_ptr<pellor::TBitmap> WithDisabledImage(const pellor::TBitmap& glyph);

// Gives the buttons of `component` a disabled image: the embedded button of
// a labelled look-up editor, a speed or bitmap button itself, the three
// buttons of a select panel. Only a glyph of one image changes, so a glyph
// is never widened twice.
void AddDisabledImages(pellor::TComponent& component);

}  // namespace pevf

#endif  // PEVF_FORMS_DISABLED_GLYPH_H_
